// The bytes the save command writes.

#include "files/table_file.h"
#include "support/expected_error.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/os_call_log.h"
#include "support/scratch_files.h"
#include "table/grid.h"
#include "textio/io_errors.h"

#include <gtest/gtest.h>

namespace chisq {
namespace {

using test::PrintTo;

// Each test saves to table.tbl in its own scratch folder and compares the raw bytes read back.
class SaveTable : public testing::Test {
  protected:
    std::string saved(const Grid& grid, const CodePage& codePage) {
        saveTable(grid, test::u16path(dir / "table.tbl"), codePage);
        return test::readBytes(dir / "table.tbl");
    }
    // UTF-8 unless a test names another code page.
    std::string saved(const Grid& grid) { return saved(grid, utf8); }

    test::ScratchDir dir;
    const CodePage utf8{"UTF-8"};
};

TEST_F(SaveTable, CountsThenCellsColumnByColumn) {
    const Grid grid = test::gridWithRows({{u"10", u"20", u"30"}, {u"40", u"50", u"60"}});
    // Two rows of three cells give the counts 3 and 2, then column 1 (10, 40), column 2 (20, 50)
    // and column 3 (30, 60).
    EXPECT_EQ(saved(grid), "3\r\n2\r\n10\r\n40\r\n20\r\n50\r\n30\r\n60\r\n");
}

struct TrimCase {
    const char* name;
    std::u16string text;
    std::string line;
};

// Blanks and control characters are dropped only at the ends of a cell; those inside stay, and
// U+3000 and other text are written as they are.
const TrimCase trimCases[] = {
    {"BlankCellGivesEmptyLine", u" ", ""},
    {"EmptyStaysEmpty", u"", ""},
    {"SpacesAndTabsAroundNumber", u" \t 12\t ", "12"},
    {"ControlCharactersAtBothEnds", std::u16string(u"\x01\x1f") + u"7" + u"\r\n", "7"},
    {"NulIsTrimmed", std::u16string(u"8\0", 2), "8"},
    {"BlanksInsideStay", u"  1 \t 2  ", "1 \t 2"},
    {"IdeographicSpaceIsText", u"12\u3000", "12\xe3\x80\x80"},
    {"LeadingIdeographicSpaceStays", u"\u3000 5", "\xe3\x80\x80 5"},
    {"ExclamationMarkIsText", u"!", "!"},
    {"NonCountTextIsSavedAsIs", u"abc", "abc"},
};

class SaveTrimmed : public SaveTable, public testing::WithParamInterface<TrimCase> {};

TEST_P(SaveTrimmed, CellLine) {
    const Grid grid = test::gridWithRows({{GetParam().text}});
    EXPECT_EQ(saved(grid), "1\r\n1\r\n" + GetParam().line + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(TableFile, SaveTrimmed, testing::ValuesIn(trimCases), test::CaseName());

TEST_F(SaveTable, TextInTheCodePage) {
    const Grid grid = test::gridWithRows({{u"カテ", u"aäb"}});
    // ä has no CP932 code and is written as ?. The \x62 spells b because "\xa4b" would be read as
    // one longer hex escape.
    EXPECT_EQ(saved(grid, CodePage("CP932")), "2\r\n1\r\n\x83\x4a\x83\x65\r\na?b\r\n");
    EXPECT_EQ(saved(grid, utf8), "2\r\n1\r\n\xe3\x82\xab\xe3\x83\x86\r\na\xc3\xa4\x62\r\n");
}

TEST_F(SaveTable, NoDataColumnsWritesZeroAndNoCells) {
    Grid grid = test::gridWithRows({{u"1"}, {u"2"}});
    // Leaving one column removes every data column, so the file gives 0 columns but still the 2
    // rows, and no cell lines.
    grid.setColCount(1);
    EXPECT_EQ(saved(grid), "0\r\n2\r\n");
}

// Cells hidden by a smaller count are not part of the table.
TEST_F(SaveTable, HiddenCellsAreNotSaved) {
    Grid grid = test::gridWithRows({{u"1", u"2"}, {u"3", u"4"}});
    // A row count of 2 leaves one data row, so only 1 and 2 are saved and the counts read 2 and 1.
    grid.setRowCount(2);
    EXPECT_EQ(saved(grid), "2\r\n1\r\n1\r\n2\r\n");
}

TEST_F(SaveTable, ReplacesALongerFileWhole) {
    test::writeBytes(dir / "table.tbl", std::string(500, 'z'));
    // The result is exactly the new bytes, so none of the 500 old ones remain at the end.
    EXPECT_EQ(saved(test::gridWithRows({{u"9"}})), "1\r\n1\r\n9\r\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"table.tbl"});
}

TEST_F(SaveTable, ManyBuffersOfOutputArriveInOrder) {
    test::Rows rows(50, std::vector<std::u16string>(20));
    std::string expected = "20\r\n50\r\n";
    for (int c = 0; c < 20; ++c) {
        for (int r = 0; r < 50; ++r) {
            // c * 1000 + r makes each of the 1000 cells distinct, so a block written out of order
            // or twice shows in the comparison.
            rows[size_t(r)][size_t(c)] = test::ascii16(std::to_string(c * 1000 + r));
        }
    }
    for (int c = 0; c < 20; ++c) {
        for (int r = 0; r < 50; ++r) {
            expected += std::to_string(c * 1000 + r) + "\r\n";
        }
    }
    EXPECT_EQ(saved(test::gridWithRows(rows)), expected);
}

// A full disk part-way, or a failed replacement at the end, costs the user no saved table.
TEST_F(SaveTable, FailureKeepsTheSavedTable) {
    // 90,000 bytes: more than the first block of the new file.
    const Grid grid = test::gridWithRows(test::Rows(6000, {u"123", u"456", u"789"}));
    // The second block written, or the one replacement.
    for (const auto& [call, skip] : {std::pair{"write", 1}, std::pair{"renameat", 0}}) {
        // The saved table is rewritten on each pass, so each failure point starts from it.
        test::writeBytes(dir / "table.tbl", "1\r\n1\r\nsaved\r\n");
        test::OsCallLog log;
        log.fail(call, ENOSPC, skip);
        EXPECT_TRUE(test::raises<EInOutError>(
            [&] { saveTable(grid, test::u16path(dir / "table.tbl"), utf8); },
            {.code = io_code::diskFullOs}))
            << call;
        EXPECT_EQ(test::readBytes(dir / "table.tbl"), "1\r\n1\r\nsaved\r\n") << call;
        // The failed save leaves no new file beside the old one.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"table.tbl"}) << call;
    }
}

TEST_F(SaveTable, MissingFolderIsCode3AndLeavesNothing) {
    const Grid grid = test::gridWithRows({{u"1"}});
    EXPECT_TRUE(test::raises<EInOutError>(
        [&] { saveTable(grid, test::u16path(dir / "no" / "table.tbl"), utf8); },
        {.code = io_code::pathNotFound}));
    // The folder is not created either, so the scratch folder stays empty.
    EXPECT_TRUE(dir.entries().empty());
}

} // namespace
} // namespace chisq
