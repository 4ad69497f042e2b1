// A saved table loads back as the grid that was saved, for every character a cell can hold; a
// text the file cannot carry is refused before the target changes.

#include "files/table_file.h"
#include "support/expected_error.h"
#include "support/grid_snapshot.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/scratch_files.h"
#include "table/grid.h"
#include "textio/utf.h"

#include <gtest/gtest.h>

namespace chisq {
namespace {

using test::GridSnapshot;
using test::PrintTo;

constexpr int32_t labelWidth = 64;

std::u16string utf16(char32_t ch) {
    if (ch < 0x10000) {
        return std::u16string(1, char16_t(ch));
    }
    const char32_t bits = ch - 0x10000;
    return {char16_t(0xD800 + (bits >> 10)), char16_t(0xDC00 + (bits & 0x3FF))};
}

// One data column whose cells hold the texts, top to bottom.
Grid columnOf(const std::vector<std::u16string>& texts) {
    test::Rows rows;
    for (const std::u16string& text : texts) {
        rows.push_back({text});
    }
    return test::gridWithRows(rows, labelWidth);
}

class TableRoundTrip : public testing::Test {
  protected:
    Grid savedAndLoaded(const Grid& grid, const CodePage& codePage) {
        saveTable(grid, path(), codePage);
        Grid loaded;
        loadTable(loaded, path(), labelWidth, codePage);
        return loaded;
    }
    std::u16string path() const { return test::u16path(dir / "table.tbl"); }

    test::ScratchDir dir;
    const CodePage utf8{"UTF-8"};
};

bool breaksLine(char32_t ch) {
    return ch == U'\n' || ch == U'\r' || ch == U'\x1a';
}

// Every code point but the three that end or break a line, in runs of 256 between two digits.
TEST_F(TableRoundTrip, EveryCharacterInsideAText) {
    std::vector<std::u16string> runs;
    for (char32_t first = 0; first <= 0x10FFFF; first += 256) {
        std::u16string run = u"1";
        for (char32_t ch = first; ch < first + 256; ++ch) {
            if (!isSurrogate(ch) && !breaksLine(ch)) {
                run += utf16(ch);
            }
        }
        runs.push_back(run + u"2");
    }
    const Grid grid = columnOf(runs);
    EXPECT_EQ(GridSnapshot(savedAndLoaded(grid, utf8)), GridSnapshot(grid));
}

// Alone in a cell, the space and the control characters are trimmed away, as the file defines;
// every other character of the typed plane comes back.
TEST_F(TableRoundTrip, EveryCharacterAloneInACell) {
    std::vector<std::u16string> alone;
    std::vector<std::u16string> loaded;
    for (char32_t ch = 0; ch <= 0xFFFF; ++ch) {
        if (!isSurrogate(ch) && !breaksLine(ch)) {
            alone.push_back(utf16(ch));
            loaded.push_back(ch <= U' ' ? std::u16string() : utf16(ch));
        }
    }
    EXPECT_EQ(GridSnapshot(savedAndLoaded(columnOf(alone), utf8)), GridSnapshot(columnOf(loaded)));
}

// What the code page cannot hold comes back as "?": a lone surrogate in UTF-8, a character
// outside Shift_JIS in CP932.
TEST_F(TableRoundTrip, UnrepresentableCharacterComesBackAsQuestionMark) {
    const std::u16string loneHigh{u'1', char16_t(0xD800), u'2'};
    const std::u16string loneLow{u'1', char16_t(0xDC00)};
    EXPECT_EQ(GridSnapshot(savedAndLoaded(columnOf({loneHigh, loneLow}), utf8)),
              GridSnapshot(columnOf({u"1?2", u"1?"})));
    EXPECT_EQ(GridSnapshot(savedAndLoaded(columnOf({u"カイ二乗①", u"ä😀"}), CodePage("CP932"))),
              GridSnapshot(columnOf({u"カイ二乗①", u"??"})));
}

struct BrokenCase {
    const char* name;
    std::u16string text;
};

const BrokenCase brokenCases[] = {
    {"LineFeedInside", u"1\n2"},
    {"CarriageReturnInside", u"1\r2"},
    {"LineEndInside", u"12\r\n34"},
    {"CtrlZInside", u"1\x1a"
                    u"2"},
};

class SaveRefused : public TableRoundTrip, public testing::WithParamInterface<BrokenCase> {};

// The whole save is refused, naming the cell, and the file that was there keeps its bytes.
TEST_P(SaveRefused, NamesTheCellAndKeepsTheFile) {
    const Grid grid = test::gridWithRows({{u"1", u"2"}, {u"3", GetParam().text}}, labelWidth);
    test::writeBytes(dir / "table.tbl", "1\r\n1\r\nsaved\r\n");
    EXPECT_TRUE(test::raises<ECellNotSavable>(
        [&] { saveTable(grid, path(), utf8); },
        {.message = u"Cells[2,2] の文字列に改行または Ctrl-Z があり、表を保存できません"}));
    EXPECT_EQ(test::readBytes(dir / "table.tbl"), "1\r\n1\r\nsaved\r\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"table.tbl"});
}

INSTANTIATE_TEST_SUITE_P(TableFile, SaveRefused, testing::ValuesIn(brokenCases), test::CaseName());

// Line ends among the blanks at either end are trimmed like them and do not stop the save.
TEST_F(TableRoundTrip, LineEndsAtTheEndsAreTrimmed) {
    EXPECT_EQ(GridSnapshot(savedAndLoaded(columnOf({u"\r\n12\n", u"\x1a 3 \x1a"}), utf8)),
              GridSnapshot(columnOf({u"12", u"3"})));
}

} // namespace
} // namespace chisq
