/*
 * Checks that integers are written in decimal, right-aligned with spaces to at least the width and
 * never cut. Zero or negative widths give the bare digits. It also checks that integerField
 * returns the padding as a count rather than as spaces in its text.
 */
#include "support/field_text.h"
#include "textio/number_fields.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace chisq {
namespace {

struct IntegerCase {
    int32_t value;
    int32_t width;
    std::string text;
};

const IntegerCase integerCases[] = {
    {3, 0, "3"},
    {0, 0, "0"},
    {0, 3, "  0"},
    {42, 5, "   42"},
    {-7, 5, "   -7"},
    {123456, 5, "123456"},
    {12345, 5, "12345"},
    {-1234, 5, "-1234"},
    {-12345, 5, "-12345"},
    {987654321, 0, "987654321"},
    {-42, 0, "-42"},
    {-42, -10, "-42"},
    {42, INT32_MIN, "42"},
    {INT32_MIN, 5, "-2147483648"},
    {INT32_MIN, 0, "-2147483648"},
    {INT32_MAX, 12, "  2147483647"},
    {100, 10, "       100"},
};

TEST(IntegerField, WritesRightAlignedDecimal) {
    for (const IntegerCase& c : integerCases) {
        SCOPED_TRACE(std::to_string(c.value) + " in width " + std::to_string(c.width));
        // The leading "<" shows the field is appended after what the string already holds, not
        // written over it.
        std::string out = "<";
        test::appendIntegerField(out, c.value, c.width);
        EXPECT_EQ(out, "<" + c.text);
    }
}

TEST(IntegerField, KeepsPaddingApartFromTheText) {
    // With width 1000000 the field reports a padding of 1000000 minus the two characters of "-7",
    // without building a million-character text.
    const FieldText field = integerField(-7, 1000000);
    EXPECT_EQ(std::string(field.text, field.length), "-7");
    EXPECT_EQ(field.padding, 999998u);
}

} // namespace
} // namespace chisq
