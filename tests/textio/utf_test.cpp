/*
 * Checks utf16ToUtf8 and utf8ToUtf16 on table-driven cases. Well-formed text must convert both
 * ways unchanged, including the edges of each UTF-8 length, a surrogate pair and an embedded NUL.
 * Lone surrogates and each kind of malformed UTF-8 must instead become U+FFFD.
 */
#include "textio/utf.h"

#include <gtest/gtest.h>
#include <string>

namespace chisq {
namespace {

struct RoundTrip {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

const RoundTrip roundTrips[] = {
    {"empty", u"", ""},
    {"ascii", u"abc 123\r\n", "abc 123\r\n"},
    {"two bytes", u"\u00e9\u07ff", "\xc3\xa9\xdf\xbf"},
    {"three bytes", u"入力データ", "\xe5\x85\xa5\xe5\x8a\x9b\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf"},
    {"edges of three bytes", u"\u0800\uffff", "\xe0\xa0\x80\xef\xbf\xbf"},
    {"surrogate pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
    {"largest code point", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
    {"nul kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
};

TEST(Utf, ConvertsWellFormedTextBothWays) {
    for (const RoundTrip& c : roundTrips) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
    }
}

TEST(Utf, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(utf16ToUtf8(u"a\xD800"), "a\xef\xbf\xbd");
    EXPECT_EQ(utf16ToUtf8(u"\xDC00x"), "\xef\xbf\xbdx");
    // Two high surrogates in a row: the first is lone and replaced, and the second pairs with the
    // low one into a four-byte sequence.
    EXPECT_EQ(utf16ToUtf8(u"\xD800\xD800\xDC00"), "\xef\xbf\xbd\xf0\x90\x80\x80");
}

struct InvalidUtf8 {
    const char* name;
    std::string bytes;
    std::u16string expected;
};

// The number of U+FFFD varies by case: a lead byte such as C0 stands alone and its follower gets
// its own, while an overlong, surrogate or too-large sequence becomes one replacement for the
// whole.
const InvalidUtf8 invalidUtf8[] = {
    {"stray continuation", "a\x80z", u"a\uFFFDz"},
    {"lead byte C0", "\xc0\xaf", u"\uFFFD\uFFFD"},
    {"cut at the end", "ab\xe3\x81", u"ab\uFFFD"},
    {"cut before ascii", "\xe3\x81x", u"\uFFFDx"},
    {"overlong three bytes", "\xe0\x80\xaf", u"\uFFFD"},
    {"encoded surrogate", "\xed\xa0\x80", u"\uFFFD"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD"},
    {"lead byte F5", "\xf5", u"\uFFFD"},
    {"Shift_JIS bytes", "\x93\xfc", u"\uFFFD\uFFFD"},
};

TEST(Utf, InvalidUtf8BecomesReplacementCharacters) {
    for (const InvalidUtf8& c : invalidUtf8) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8ToUtf16(c.bytes), c.expected);
    }
}

} // namespace
} // namespace chisq
