/*
 * Checks the fixed-point field writer against a table of values, widths and decimal counts, each
 * paired with the exact text expected. It then probes the clamp on decimals, the length of the
 * exponent form, and every power of ten from 10^37 up. The table expects rounding half away from
 * zero, right alignment with spaces, a kept sign on negative zero, and exponent form for 10^37 and
 * above. Special values are written as "Nan", "+Inf" and "-Inf".
 */
#include "support/field_text.h"
#include "textio/number_fields.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace chisq {
namespace {

// One table row: name only labels the trace, width is the least field length, and text is the
// whole output expected.
struct FixedCase {
    const char* name;
    long double value;
    int32_t width;
    int32_t decimals;
    std::string text;
};

// Named so table rows can use the special values directly.
constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
constexpr long double inf = std::numeric_limits<long double>::infinity();

// Fixed text is padded on the left and never cut, so a value wider than width is written whole. In
// exponent form these cases show the decimals argument playing no part: clamp(width - 8, 2, 18)
// mantissa digits are kept. For example, width 8 gives 2 digits, " 1.0E+0040", which is ten
// characters: a sign space, 3 mantissa characters and 6 for the exponent.
const FixedCase fixedCases[] = {
    // Written out by hand from the rules.
    {"12.25 rounds half away", 12.25L, 7, 1, "   12.3"},
    {"0.25 rounds half away", 0.25L, 7, 1, "    0.3"},
    {"0.125 with two decimals", 0.125L, 8, 2, "    0.13"},
    {"small negative keeps its sign", -0.04L, 7, 1, "   -0.0"},
    {"negative zero keeps its sign", -0.0L, 7, 1, "   -0.0"},
    {"positive zero", 0.0L, 7, 1, "    0.0"},
    {"carry into a new digit", 9.96L, 7, 1, "   10.0"},
    {"wider than the width", 1234567.891L, 7, 1, "1234567.9"},
    {"exactly the width", 25000.0L, 7, 1, "25000.0"},
    {"no decimals rounds half away", 2.5L, 0, 0, "3"},
    {"negative half away", -2.5L, 0, 0, "-3"},
    {"half below one", 0.5L, 0, 0, "1"},
    {"one and a half", 1.5L, 0, 0, "2"},
    {"zero without decimals", 0.0L, 0, 0, "0"},
    {"exponent form", 1e40L, 8, 2, " 1.0E+0040"},
    {"exponent form carries", 9.99e40L, 10, 2, " 1.0E+0041"},
    {"exponent form negative", -1.5e300L, 12, 2, "-1.500E+0300"},
    {"exponent form from a mantissa of ten", 1e37L, 0, 2, " 1.0E+0037"},
    {"10^36 scales to ten and stays fixed", 1e36L, 0, 1, "1" + std::string(36, '0') + ".0"},
    {"eighteen mantissa digits", 2e37L, 30, 2, "     2.00000000000000000E+0037"},
    {"mantissa of at most eighteen", 2e37L, 27, 2, "  2.00000000000000000E+0037"},
    {"largest value", LDBL_MAX, 14, 0, " 1.18973E+4932"},
    {"scaled mantissa of 10 or more truncates", 1.29e38L, 10, 0, " 1.2E+0038"},
    {"just below 10^36", 9e35L, 0, 0, "9" + std::string(35, '0')},
    {"NaN", nan, 7, 1, "    Nan"},
    {"NaN wider than its width", nan, 0, 3, "Nan"},
    {"negative infinity", -inf, 3, 1, "-Inf"},
    {"positive infinity", inf, 6, 1, "  +Inf"},
    {"third to seventeen places", 1.0L / 3.0L, 0, 20, "0.33333333333333333000"},
    {"two thirds rounds the 17th place", 2.0L / 3.0L, 0, 17, "0.66666666666666667"},
    {"18 significant digits above ten", 123.456L, 0, 18, "123.456000000000000000"},
    {"from ten to sixteen keeps 19 digits", 15.5L, 0, 0, "16"},
    {"tiny positive", 1e-30L, 5, 2, " 0.00"},
    {"smallest subnormal", std::numeric_limits<long double>::denorm_min(), 0, 3, "0.000"},
    {"negative subnormal", -std::numeric_limits<long double>::denorm_min(), 0, 1, "-0.0"},
    {"rounded up to one at the 17th place", 0.999999999999999999L, 0, 2, "1.00"},
    {"a carry through every kept digit", 9.999L, 0, 2, "10.00"},
    {"whole number with decimals", 1e20L, 0, 1, "100000000000000000000.0"},
    {"negative width writes it bare", 1.25L, -4, 1, "1.3"},
    {"smallest width", 1.25L, INT32_MIN, 1, "1.3"},
    {"decimals below zero count as zero", 7.6L, 0, -3, "8"},
};

TEST(FixedField, WritesTheDescribedText) {
    for (const FixedCase& c : fixedCases) {
        SCOPED_TRACE(c.name);
        std::string out;
        // Output is appended, so an empty start makes the comparison cover the whole field.
        test::appendFixedField(out, c.value, c.width, c.decimals);
        EXPECT_EQ(out, c.text);
    }
}

// Decimals above 216 are held at 216, so asking for 1000 gives the same text as asking for 216.
TEST(FixedField, ClampsDecimalsAt216) {
    std::string atMost;
    test::appendFixedField(atMost, 0.5L, 0, 216);
    std::string beyond;
    test::appendFixedField(beyond, 0.5L, 0, 1000);
    EXPECT_EQ(atMost, "0.5" + std::string(215, '0'));
    EXPECT_EQ(beyond, atMost);
    std::string largest;
    // -9.9e35 is just below the exponent threshold, so this is about the longest fixed text. It
    // has a sign, 36 integer digits, a point and 216 decimals, 254 characters, and it must fit
    // within maxFieldText.
    test::appendFixedField(largest, -9.9e35L, 0, INT32_MAX);
    EXPECT_EQ(largest, "-99" + std::string(34, '0') + "." + std::string(216, '0'));
    EXPECT_LE(largest.size(), maxFieldText);
}

TEST(FixedField, ExponentFormIsWidthPlusEightLong) {
    for (int32_t width = 0; width <= 30; ++width) {
        std::string out;
        test::appendFixedField(out, -3.25e100L, width, 2);
        // k is the mantissa digit count. At width 30, k is 18 and the 26 characters are padded to
        // 30; at width 5, k is 2 and the text is 10 long.
        const size_t k = std::clamp(width - 8, 2, 18);
        EXPECT_EQ(out.size(), std::max<size_t>(k + 8, width)) << width;
        EXPECT_EQ(out.substr(out.size() - 6), "E+0100") << width;
    }
}

TEST(FixedField, EveryPowerOfTenKeepsItsExponent) {
    // 10^k scales to a mantissa of one or of ten whatever the path through the three divisors.
    for (int k = 37; k <= 4932; ++k) {
        const std::string text = "1e" + std::to_string(k);
        std::string out;
        // Width 26 gives clamp(18, 2, 18) = 18 mantissa digits, which is the 1 and 17 zeros
        // expected.
        test::appendFixedField(out, std::strtold(text.c_str(), nullptr), 26, 0);
        // Adding 10000 and dropping the first digit writes the exponent as four digits: 37 becomes
        // 10037, then "0037".
        const std::string exponent = std::to_string(k + 10000).substr(1);
        EXPECT_EQ(out, " 1.00000000000000000E+" + exponent) << k;
    }
}

} // namespace
} // namespace chisq
