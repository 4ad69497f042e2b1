/*
 * Tests countOf, which reads a cell's text as a 32-bit count or gives nullopt, and the message
 * EConvertError builds for a refused text. The accepted list covers signs, leading spaces, leading
 * zeros, hexadecimal after $, x or 0x, and a text cut at its first NUL. The refused list covers
 * trailing blanks, doubled signs, empty digits, tabs, non-ASCII digits and spaces, fractions, and
 * values out of range.
 */
#include "support/expected_error.h"
#include "support/grid_text.h"
#include "table/count_rule.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace chisq {
namespace {

using test::utf16;
using test::utf8;

struct ValidCount {
    std::u16string text;
    int32_t count;
};

// In hexadecimal, up to 32 bits are kept and read as two's complement: "$FFFFFFFF" gives -1, and
// "-$FFFFFFFF" negates that to 1. In decimal, only the int32 range is accepted.
const ValidCount validCounts[] = {
    {u"0", 0},
    {u"-0", 0},
    {u"+7", 7},
    {u"   42", 42},
    {u"  +5", 5},
    {u"007", 7},
    {u"0000000002147483647", INT32_MAX},
    {u"2147483647", INT32_MAX},
    {u"-2147483648", INT32_MIN},
    {u"$1F", 31},
    {u"$aBc", 2748},
    {u"x10", 16},
    {u"X10", 16},
    {u"0x10", 16},
    {u"0X10", 16},
    {u"-$10", -16},
    {u"+$10", 16},
    {u"$0000000001", 1},
    {u"$7FFFFFFF", INT32_MAX},
    {u"$FFFFFFFF", -1},
    {u"$000FFFFFFFF", -1},
    {u"$80000000", INT32_MIN},
    {u"-$FFFFFFFF", 1},
    {u"-$80000000", INT32_MIN},
    {u"0x0FFFFFFF", 0x0FFFFFFF},
    // The text ends at its first NUL.
    {std::u16string(u"12\0abc", 6), 12},
    {std::u16string(u" 5\0\0", 4), 5},
};

TEST(CountRule, ReadsEveryValidForm) {
    for (const ValidCount& valid : validCounts) {
        SCOPED_TRACE(utf8(valid.text));
        EXPECT_EQ(countOf(valid.text), valid.count);
    }
}

// The NUL cut applies here too: a NUL first leaves an empty text, and a space before it leaves a
// blank one, and both are refused.
const std::u16string invalidCounts[] = {
    u"",
    u" ",
    u"   ",
    u"42 ",
    u"- 5",
    u"+ 5",
    u"--5",
    u"+-5",
    u"-+5",
    u"-",
    u"+",
    u"$",
    u"x",
    u"X",
    u"0x",
    u"0X",
    u"-$",
    u"0xG",
    u"$G",
    u"0$10",
    u"00x10",
    u"$-5",
    u"0x-1",
    u"$100000000",
    u"$FFFFFFFF0",
    u"2147483648",
    u"-2147483649",
    u"99999999999999999999",
    u"1.0",
    u"1e3",
    u"12a",
    u"1 2",
    u"１２",
    u"\u0663",
    u"\t5",
    u"\u30005",
    u"5\u3000",
    std::u16string(u"\0"
                   u"5",
                   2),
    std::u16string(u" \0"
                   u"5",
                   3),
};

TEST(CountRule, RefusesEveryInvalidFormQuotingTheTextAsTheCellHoldsIt) {
    for (const std::u16string& text : invalidCounts) {
        SCOPED_TRACE(utf8(text));
        EXPECT_EQ(countOf(text), std::nullopt) << "read as a count";
        // The message quotes the whole text between doubled apostrophes, the NULs and whatever
        // follows them included.
        EXPECT_EQ(EConvertError(text).message(), u"''" + text + u"'' は整数ではありません");
    }
}

TEST(CountRule, MessagesOfTheEmptyAndTheBlankCell) {
    const struct {
        std::u16string text;
        std::string message;
    } cases[] = {
        {u"", "'''' は整数ではありません"},
        {u" ", "'' '' は整数ではありません"},
        {u"abc", "''abc'' は整数ではありません"},
        {u"  1x", "''  1x'' は整数ではありません"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(countOf(c.text), std::nullopt) << "read as a count: " << utf8(c.text);
        const EConvertError e(c.text);
        // what() gives the message as UTF-8 bytes, and message() gives the same text as UTF-16.
        EXPECT_EQ(std::string(e.what()), c.message);
        EXPECT_EQ(e.message(), utf16(c.message));
    }
}

} // namespace
} // namespace chisq
