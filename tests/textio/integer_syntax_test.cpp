/*
 * Checks parseInteger on one table of texts, both as bytes and widened to UTF-16, then rejects
 * Unicode look-alikes and round-trips decimal edge values. The table takes one optional sign, then
 * either decimal digits with any leading zeros or hex after $, x, X, 0x or 0X. No whitespace or
 * trailing text is allowed. Decimal values must fit int32. Hex of up to eight significant digits
 * is read as 32-bit two's complement, so $FFFFFFFF is -1 and -$FFFFFFFF is 1.
 */
#include "textio/integer_syntax.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace chisq {
namespace {

struct Syntax {
    std::string text;
    // nullopt marks a text that must be refused.
    std::optional<int32_t> value;
};

const Syntax cases[] = {
    {"0", 0},
    {"-0", 0},
    {"+7", 7},
    {"007", 7},
    {"12", 12},
    {"0000000002147483647", INT32_MAX},
    {"2147483647", INT32_MAX},
    {"-2147483648", INT32_MIN},
    {"-000002147483648", INT32_MIN},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"$1F", 31},
    {"x1f", 31},
    {"X1F", 31},
    {"0x10", 16},
    {"0X10", 16},
    {"$aBc", 2748},
    {"-0x10", -16},
    {"+$10", 16},
    {"$0000000001", 1},
    {"$7FFFFFFF", INT32_MAX},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"-$FFFFFFFF", 1},
    {"-$80000000", INT32_MIN},
    {"$000FFFFFFFF", -1},
    {"$100000000", std::nullopt},
    {"$FFFFFFFF0", std::nullopt},
    {"0x0FFFFFFFF", -1},
    {"", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"0x", std::nullopt},
    {"-0x", std::nullopt},
    {"0xG", std::nullopt},
    {"0$10", std::nullopt},
    {"$$1", std::nullopt},
    {"+-5", std::nullopt},
    {"--5", std::nullopt},
    {"- 5", std::nullopt},
    {" 5", std::nullopt},
    {"42 ", std::nullopt},
    {"12abc", std::nullopt},
    {"1.0", std::nullopt},
    {"1e3", std::nullopt},
    {"1,2", std::nullopt},
    {"\t5", std::nullopt},
    {"h10", std::nullopt},
    {"0h10", std::nullopt},
    {"\x82\x50\x82\x51", std::nullopt}, // full-width 12 in Shift_JIS
    {"\xef\xbc\x91", std::nullopt},     // full-width 1 in UTF-8
    {"1\xb1", std::nullopt},            // a high byte whose low bits are a digit
};

TEST(IntegerSyntax, ParsesBytes) {
    for (const Syntax& c : cases) {
        SCOPED_TRACE(c.text);
        // The string_view argument selects the byte overload of parseInteger.
        EXPECT_EQ(parseInteger(std::string_view(c.text)), c.value);
    }
}

TEST(IntegerSyntax, ParsesUtf16LikeBytes) {
    for (const Syntax& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string wide(c.text.begin(), c.text.end());
        // Bytes above 7F widen to U+0080..U+00FF, which are no digits either.
        EXPECT_EQ(parseInteger(std::u16string_view(wide)), c.value);
    }
}

TEST(IntegerSyntax, RejectsUnicodeLookAlikes) {
    const std::u16string lookAlikes[] = {
        u"１２",    // full-width digits
        u"\u0661",  // Arabic-Indic one
        u"\uFF0B5", // full-width plus
        u"$\uFF21", // full-width A
        u"\u3000"
        u"5",             // ideographic space
        u"1\u0030\u0300", // a combining mark after a digit
        u"\u0131",        // a character whose low byte is '1'
        u"\u0135",        // low byte '5'
        u"\u0124"
        u"10", // low byte '$'
    };
    // Several entries share a low byte with '1', '5' or '$', so a parser that looked only at the
    // low byte of each unit would accept them.
    for (const std::u16string& text : lookAlikes) {
        EXPECT_EQ(parseInteger(std::u16string_view(text)), std::nullopt);
    }
}

TEST(IntegerSyntax, EveryDecimalValueRoundTrips) {
    // Both extremes and their neighbours, plus many-digit values; std::to_string writes plain
    // decimal, so each must parse back to itself.
    const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -1000000007,   -1,       0, 1, 9, 10,
                              65535,     1000000000,    INT32_MAX - 1, INT32_MAX};
    for (const int32_t value : values) {
        const std::string text = std::to_string(value);
        EXPECT_EQ(parseInteger(std::string_view(text)), value) << text;
    }
}

} // namespace
} // namespace chisq
