/*
 * Checks CodePage, which converts UTF-16 text into bytes of a named character set and back,
 * against fixed byte tables and against iconv itself. Encoding writes '?' for each character the
 * set cannot hold, and decoding writes U+FFFD for each byte that does not make a character. Both
 * directions can append to a string the caller already holds. The ASCII fast path is compared with
 * iconv one value at a time and as one whole run, and CodePage::system() is a single shared object
 * for the locale's character set.
 */
#include "textio/code_page.h"
#include "textio/errors.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <string>

namespace chisq {
namespace {

struct Conversion {
    const char* name;
    std::u16string text;
    std::string bytes;
};

// Each case is checked in both directions, so every text here must be one CP932 can hold exactly,
// and every byte string must decode back to that same text.
const Conversion cp932Conversions[] = {
    {"ascii", u"Chi square = 12.5\r\n", "Chi square = 12.5\r\n"},
    {"Japanese", u"入力データ", "\x93\xfc\x97\xcd\x83\x66\x81\x5b\x83\x5e"},
    {"mixed", u"行カテゴリー 1", "\x8d\x73\x83\x4a\x83\x65\x83\x53\x83\x8a\x81\x5b 1"},
    {"half-width katakana", u"ｱ", "\xb1"},
    {"backslash and tilde stay ASCII", u"\\~", "\\~"},
    {"full-width digits", u"１２", "\x82\x50\x82\x51"},
    {"empty", u"", ""},
};

TEST(CodePage, Cp932ConvertsBothWays) {
    const CodePage cp932("CP932");
    for (const Conversion& c : cp932Conversions) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp932.encode(c.text), c.bytes);
        EXPECT_EQ(cp932.decode(c.bytes), c.text);
    }
}

const Conversion utf8Conversions[] = {
    {"ascii", u"df = 4", "df = 4"},
    {"Japanese", u"入力データ", "\xe5\x85\xa5\xe5\x8a\x9b\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf"},
    {"surrogate pair", u"a\U0001F600b",
     "a\xf0\x9f\x98\x80"
     "b"},
    {"euro sign", u"€", "\xe2\x82\xac"},
};

TEST(CodePage, Utf8ConvertsBothWays) {
    const CodePage utf8("UTF-8");
    for (const Conversion& c : utf8Conversions) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8.encode(c.text), c.bytes);
        EXPECT_EQ(utf8.decode(c.bytes), c.text);
    }
}

TEST(CodePage, UnrepresentableCharactersBecomeQuestionMarks) {
    const CodePage cp932("CP932");
    EXPECT_EQ(cp932.encode(u"a€b"), "a?b");
    EXPECT_EQ(cp932.encode(u"\U0001F600入"), "?\x93\xfc"); // a pair is one character
    EXPECT_EQ(cp932.encode(u"x\xD800y"), "x?y");           // a lone surrogate
    EXPECT_EQ(cp932.encode(u"end\xD800"), "end?");         // cut at the end
    EXPECT_EQ(cp932.encode(u"한국어"), "???");
    const CodePage utf8("UTF-8");
    EXPECT_EQ(utf8.encode(u"a\xDC00z"), "a?z");
}

TEST(CodePage, InvalidBytesBecomeReplacementCharacters) {
    const CodePage cp932("CP932");
    EXPECT_EQ(cp932.decode("a\x80z"), u"a\uFFFDz");
    EXPECT_EQ(cp932.decode("ab\x93"), u"ab\uFFFD"); // a lead byte cut at the end
    EXPECT_EQ(cp932.decode("\xa0\x93\xfc"), u"\uFFFD入");
    const CodePage utf8("UTF-8");
    // Bytes that are valid in CP932 are not valid UTF-8, so each of these four bytes becomes its
    // own U+FFFD.
    EXPECT_EQ(utf8.decode("\x93\xfc\x97\xcd"), u"\uFFFD\uFFFD\uFFFD\uFFFD");
    // A UTF-8 sequence cut short here gives one U+FFFD for each leftover byte: two bytes, two
    // replacements.
    EXPECT_EQ(utf8.decode("ok\xe5\x85"), u"ok\uFFFD\uFFFD");
}

// Calls that take an output string add to its end, so successive calls build one result in the
// order they are made.
TEST(CodePage, AppendsToWhatIsThere) {
    const CodePage cp932("CP932");
    std::string bytes = "x";
    cp932.encode(u"入", bytes);
    cp932.encode(u"y", bytes);
    EXPECT_EQ(bytes, "x\x93\xfcy");
    std::u16string text = u"x";
    cp932.decode("\x93\xfc", text);
    cp932.decode("y", text);
    EXPECT_EQ(text, u"x入y");
}

TEST(CodePage, LongTextsConvertWhole) {
    const CodePage cp932("CP932");
    std::u16string text;
    std::string bytes;
    // Every seventh piece is a euro sign, which CP932 cannot hold and writes as a single '?'. Each
    // other piece is three characters.
    for (int i = 0; i < 20000; ++i) {
        text += i % 7 == 0 ? u"€" : u"データ";
        bytes += i % 7 == 0 ? "?" : "\x83\x66\x81\x5b\x83\x5e";
    }
    EXPECT_EQ(cp932.encode(text), bytes);
    const std::u16string back = cp932.decode(bytes);
    // Worked count: i = 0, 7, ..., 19999 gives 2858 euro pieces, and each '?' decodes to one
    // character. The other 17142 pieces give three characters each, so the total is 2858 + 51426 =
    // 54284.
    EXPECT_EQ(back.size(), 20000u / 7 + 1 + (20000u - (20000u / 7 + 1)) * 3);
}

// What iconv itself makes of one unit or one byte, with the code page's rules for failures: '?'
// for a character it cannot hold, U+FFFD for a byte that is not a character on its own.
std::string iconvEncode(const char* name, char16_t unit) {
    // The unit is fed as UTF-16LE, low byte first. The second iconv call, with null input, flushes
    // any pending shift state into out. If either call fails, for a character the set cannot hold
    // or for a lone surrogate, the result is '?'.
    const iconv_t converter = iconv_open(name, "UTF-16LE");
    char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char out[16];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    const bool ok = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) &&
                    iconv(converter, nullptr, nullptr, &outPtr, &outLeft) != size_t(-1);
    iconv_close(converter);
    return ok ? std::string(out, size_t(outPtr - out)) : std::string("?");
}

// A byte that iconv rejects on its own, whether invalid or only the start of a longer character,
// yields U+FFFD. Otherwise the output length is halved, from bytes to UTF-16 units.
std::u16string iconvDecode(const char* name, unsigned char byte) {
    const iconv_t converter = iconv_open("UTF-16LE", name);
    char in[1] = {static_cast<char>(byte)};
    char16_t out[8];
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    const bool ok = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1);
    iconv_close(converter);
    return ok ? std::u16string(out, size_t(outPtr - reinterpret_cast<char*>(out)) / 2)
              : std::u16string(u"\uFFFD");
}

// The ASCII fast path must not give other bytes or characters than iconv would: glibc's
// SHIFT_JIS writes the backslash as 5C but reads 5C as the yen sign.
TEST(CodePage, EveryByteAndLatinCharacterConvertsAsIconvDoes) {
    // Each of the 256 values is converted alone, both as a unit and as a byte, for five sets that
    // treat the low bytes differently.
    for (const char* name : {"CP932", "SHIFT_JIS", "UTF-8", "EUC-JP", "ISO-8859-1"}) {
        SCOPED_TRACE(name);
        const CodePage page(name);
        std::u16string allUnits;
        std::string allEncoded;
        std::string allBytes;
        std::u16string allDecoded;
        for (int value = 0; value <= 0xFF; ++value) {
            SCOPED_TRACE(value);
            const auto unit = static_cast<char16_t>(value);
            const auto byte = static_cast<unsigned char>(value);
            EXPECT_EQ(page.encode(std::u16string(1, unit)), iconvEncode(name, unit));
            EXPECT_EQ(page.decode(std::string(1, static_cast<char>(byte))),
                      iconvDecode(name, byte));
            // Only values below 0x80 are gathered for the combined check, because that is the
            // range the fast path takes in one go.
            if (value < 0x80) {
                allUnits += unit;
                allEncoded += iconvEncode(name, unit);
                allBytes += static_cast<char>(byte);
                allDecoded += iconvDecode(name, byte);
            }
        }
        // The whole of ASCII at once, as the fast path takes it.
        EXPECT_EQ(page.encode(allUnits), allEncoded);
        EXPECT_EQ(page.decode(allBytes), allDecoded);
    }
}

TEST(CodePage, ShiftJisAsNamedReadsYenAndOverline) {
    const CodePage shiftJis("SHIFT_JIS");
    // SHIFT_JIS reads backslash and tilde as yen and overline, while CP932 keeps them as ASCII, so
    // one name cannot stand in for the other.
    EXPECT_EQ(shiftJis.decode("a\\b~"), u"a\u00A5b\u203E");
    const CodePage cp932("CP932");
    EXPECT_EQ(cp932.decode("a\\b~"), u"a\\b~");
}

TEST(CodePage, UnknownNamesAreRefused) {
    EXPECT_THROW(CodePage("NO-SUCH-CODE-PAGE"), Exception);
}

TEST(CodePage, SystemIsTheLocaleCharacterSetWithAsciiAsUtf8) {
    // The test program runs in the C locale, whose ASCII counts as UTF-8.
    EXPECT_EQ(CodePage::system().name(), "UTF-8");
    // The same address twice: system() hands out one shared object rather than building a new one
    // on each call.
    EXPECT_EQ(&CodePage::system(), &CodePage::system());
}

} // namespace
} // namespace chisq
