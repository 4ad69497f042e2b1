// The system code page under a real ja_JP.SJIS locale: files are written and read in CP932, so
// the characters of Japanese Windows (the NEC and IBM rows, ～ and －) survive a save and a load,
// and 5C and 7E stay the backslash and the tilde.

#include "files/table_file.h"
#include "support/grid_text.h"
#include "support/scratch_files.h"
#include "table/grid.h"
#include "textio/code_page.h"

#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <langinfo.h>

namespace chisq {
namespace {

using test::readBytes;
using test::Rows;
using test::ScratchDir;
using test::u16path;
using test::writeBytes;

constexpr int32_t labelWidth = 64;

TEST(ShiftJisLocale, SystemCodePageIsCp932) {
    ASSERT_STREQ(nl_langinfo(CODESET), "SHIFT_JIS") << "the ja_JP.SJIS locale is missing";
    EXPECT_EQ(CodePage::system().name(), "CP932");
}

struct WindowsCharacter {
    const char* what;
    std::u16string text;
    std::string bytes;
};

const WindowsCharacter windowsCharacters[] = {
    {"circled digit, NEC row 13", u"①", "\x87\x40"},
    {"NEC row 13 unit", u"㍉", "\x87\x5f"},
    {"small roman numeral, IBM row", u"ⅰ", "\xfa\x40"},
    {"IBM kanji", u"纊", "\xfa\x5c"},
    {"full-width tilde", u"～", "\x81\x60"},
    {"full-width hyphen-minus", u"－", "\x81\x7c"},
    {"full-width not sign", u"￢", "\x81\xca"},
    {"backslash and tilde", u"\\~", "\\~"},
};

TEST(ShiftJisLocale, WindowsCharactersSurviveASaveAndALoad) {
    Rows rows;
    std::string expected = "1\r\n" + std::to_string(std::size(windowsCharacters)) + "\r\n";
    for (const WindowsCharacter& c : windowsCharacters) {
        rows.push_back({c.text});
        expected += c.bytes + "\r\n";
    }
    ScratchDir dir;
    saveTable(test::gridWithRows(rows), u16path(dir / "windows.tbl"));
    EXPECT_EQ(readBytes(dir / "windows.tbl"), expected);

    Grid loaded;
    loadTable(loaded, u16path(dir / "windows.tbl"), labelWidth);
    ASSERT_EQ(loaded.rowCount(), int32_t(std::size(windowsCharacters)) + 1);
    for (int32_t r = 1; r < loaded.rowCount(); ++r) {
        SCOPED_TRACE(windowsCharacters[r - 1].what);
        EXPECT_EQ(loaded.cell(1, r), windowsCharacters[r - 1].text);
    }
}

// Japanese Windows writes some characters under two codes; both read as the character.
TEST(ShiftJisLocale, DuplicateCodesReadAsTheirCharacters) {
    ScratchDir dir;
    writeBytes(dir / "duplicates.tbl", "1\r\n3\r\n\xed\x40\r\n\x87\x90\r\n\xee\xf9\r\n");
    Grid loaded;
    loadTable(loaded, u16path(dir / "duplicates.tbl"), labelWidth);
    ASSERT_EQ(loaded.rowCount(), 4);
    EXPECT_EQ(loaded.cell(1, 1), u"纊"); // NEC-selected IBM row
    EXPECT_EQ(loaded.cell(1, 2), u"≒");  // NEC row 13
    EXPECT_EQ(loaded.cell(1, 3), u"￢"); // NEC-selected IBM row
}

} // namespace
} // namespace chisq

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
