#include "textio/code_page.h"
#include "textio/exception.h"

#include <gtest/gtest.h>
#include <string>

namespace chisq {
namespace {

struct Conversion {
    const char* name;
    std::u16string text;
    std::string bytes;
};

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
    EXPECT_EQ(utf8.decode("\x93\xfc\x97\xcd"), u"\uFFFD\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(utf8.decode("ok\xe5\x85"), u"ok\uFFFD\uFFFD");
}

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
    for (int i = 0; i < 20000; ++i) {
        text += i % 7 == 0 ? u"€" : u"データ";
        bytes += i % 7 == 0 ? "?" : "\x83\x66\x81\x5b\x83\x5e";
    }
    EXPECT_EQ(cp932.encode(text), bytes);
    const std::u16string back = cp932.decode(bytes);
    EXPECT_EQ(back.size(), 20000u / 7 + 1 + (20000u - (20000u / 7 + 1)) * 3);
}

TEST(CodePage, UnknownNamesAreRefused) {
    EXPECT_THROW(CodePage("NO-SUCH-CODE-PAGE"), Exception);
}

TEST(CodePage, SystemIsTheLocaleCharacterSetWithAsciiAsUtf8) {
    // The test program runs in the C locale, whose ASCII counts as UTF-8.
    EXPECT_EQ(CodePage::system().name(), "UTF-8");
    EXPECT_EQ(&CodePage::system(), &CodePage::system());
}

} // namespace
} // namespace chisq
