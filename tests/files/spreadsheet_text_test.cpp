// The table as a spreadsheet copies it, the texts spreadsheets put on the clipboard, and a
// pasted block placed in the grid.

#include "files/spreadsheet_text.h"
#include "files/table_file.h"
#include "support/expected_error.h"
#include "support/grid_snapshot.h"
#include "support/grid_text.h"
#include "support/progress_recorder.h"
#include "table/grid.h"

#include <gtest/gtest.h>

namespace chisq {
namespace {

using test::gridFromLines;
using test::gridLines;
using test::utf16;
using test::utf8;
using Lines = std::vector<std::string>;

constexpr int32_t labelWidth = 150;

std::vector<std::vector<std::string>> rowsOf(const TextBlock& block) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : block.rows) {
        rows.emplace_back();
        for (const std::u16string_view field : row) {
            rows.back().push_back(utf8(field));
        }
    }
    return rows;
}

class AnsweringHost : public PasteHost {
  public:
    explicit AnsweringHost(bool answer) : answer_(answer) {}
    bool confirmOverwrite(int64_t cells) override {
        asked.push_back(cells);
        return answer_;
    }
    std::vector<int64_t> asked;

  private:
    bool answer_;
};

TEST(SpreadsheetText, CopiesTheTableWithItsLabelsAsSpreadsheetsDo) {
    const Grid grid = gridFromLines({"|C1|C2", "R1|5|a\tb", "R2|x\"y|"});
    EXPECT_EQ(utf8(spreadsheetText(grid)), "\t列カテゴリー 1\t列カテゴリー 2\r\n"
                                           "行カテゴリー 1\t5\t\"a\tb\"\r\n"
                                           "行カテゴリー 2\t\"x\"\"y\"\t\r\n");
}

struct ReadCase {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> rows;
    int32_t width;
};

class ReadingSpreadsheetText : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadingSpreadsheetText, GivesTheRowsAndFields) {
    const std::u16string text = utf16(GetParam().text);
    const TextBlock block = readSpreadsheetText(text);
    EXPECT_EQ(rowsOf(block), GetParam().rows);
    EXPECT_EQ(block.width, GetParam().width);
}

const ReadCase readCases[] = {
    {"calc_rows_with_a_final_line_end", "1\t2\r\n3\t4\r\n", {{"1", "2"}, {"3", "4"}}, 2},
    {"no_final_line_end", "1\t2\r\n3\t4", {{"1", "2"}, {"3", "4"}}, 2},
    {"lf_and_cr_line_ends", "1\n2\r3\n", {{"1"}, {"2"}, {"3"}}, 1},
    {"quoted_tab_and_line_ends", "\"a\tb\"\t\"c\r\nd\"\r\n", {{"a\tb", "c\r\nd"}}, 2},
    {"doubled_quotes", "\"say \"\"hi\"\"\"\r\n", {{"say \"hi\""}}, 1},
    {"text_after_the_closing_quote", "\"a\"b\tc\n", {{"ab", "c"}}, 2},
    {"quote_inside_a_field_is_text", "a\"b\"\n", {{"a\"b\""}}, 1},
    {"unclosed_quote_is_text", "\"a\tb\n", {{"\"a", "b"}}, 2},
    {"empty_fields_and_ragged_rows", "\t\t\r\nx\r\n", {{"", "", ""}, {"x"}}, 3},
    {"tab_at_the_very_end", "1\t", {{"1", ""}}, 2},
    {"empty_line_is_an_empty_row", "1\r\n\r\n2\r\n", {{"1"}, {""}, {"2"}}, 1},
    {"japanese_and_spaces_kept", " 12 \tカイ\r\n", {{" 12 ", "カイ"}}, 2},
    {"nothing", "", {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadingSpreadsheetText, testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the program copies reads back as the same texts, quotes, tabs and all.
TEST(SpreadsheetText, CopyReadsBackAsTheSameTexts) {
    const Grid grid = gridFromLines({"|C1|C2", "R1|\"q\"|a\tb", "R2| |"});
    const std::u16string text = spreadsheetText(grid);
    const TextBlock block = readSpreadsheetText(text);
    ASSERT_EQ(block.rows.size(), size_t(grid.rowCount()));
    for (int32_t row = 0; row < grid.rowCount(); ++row) {
        ASSERT_EQ(block.rows[row].size(), size_t(grid.colCount()));
        for (int32_t col = 0; col < grid.colCount(); ++col) {
            EXPECT_EQ(block.rows[row][col], grid.cell(col, row).view()) << col << "," << row;
        }
    }
}

// A text of many fields reports how many of its characters are read, at the first field end
// past each interval and at the end, and a cancel stops the reading.
TEST(SpreadsheetText, ReadingReportsTheCharactersAndStopsAtACancel) {
    std::u16string text;
    for (int row = 0; row < 200; ++row) {
        for (int col = 0; col < 10; ++col) {
            text += utf16(std::to_string(row * 10 + col)) + (col < 9 ? u"\t" : u"\r\n");
        }
    }
    const auto size = int64_t(text.size());
    test::ProgressRecorder progress;
    EXPECT_EQ(readSpreadsheetText(text, &progress).rows.size(), 200U);
    ASSERT_EQ(progress.calls.size(), size_t(size / ProgressMeter::interval + 1));
    for (size_t call = 0; call + 1 < progress.calls.size(); ++call) {
        const int64_t past =
            progress.calls[call].first - int64_t(call + 1) * ProgressMeter::interval;
        EXPECT_TRUE(past >= 0 && past < 6) << call << ": " << past; // a field and its separator
        EXPECT_EQ(progress.calls[call].second, size);
    }
    EXPECT_EQ(progress.calls.back(), std::make_pair(size, size));
    EXPECT_EQ(progress.endings, 1);

    test::ProgressRecorder cancelling(1);
    EXPECT_THROW(readSpreadsheetText(text, &cancelling), ECancelled);
    EXPECT_EQ(cancelling.endings, 1);
}

struct PasteCase {
    const char* name;
    Lines before;
    CellPos current;
    std::string clipboard;
    Lines after;
};

class PastingABlock : public testing::TestWithParam<PasteCase> {};

// The block goes to the current cell; the grid grows at its end as the add commands grow it.
TEST_P(PastingABlock, PlacesItAtTheCurrentCell) {
    Grid grid = gridFromLines(GetParam().before);
    grid.setCurrent(GetParam().current);
    const std::u16string text = utf16(GetParam().clipboard);
    AnsweringHost host(true);
    pasteBlock(grid, readSpreadsheetText(text), labelWidth, host);
    EXPECT_EQ(gridLines(grid), GetParam().after);
    EXPECT_EQ(grid.current(), GetParam().current);
}

const PasteCase pasteCases[] = {
    {"into_blank_cells",
     {"|C1|C2", "R1| | ", "R2| | "},
     {1, 1},
     "1\t2\r\n3\t4\r\n",
     {"|C1|C2", "R1|1|2", "R2|3|4"}},
    {"grows_columns_and_rows",
     {"|C1", "R1|"},
     {1, 1},
     "1\t2\r\n3\t4\r\n",
     {"|C1|C2", "R1|1|2", "R2|3|4"}},
    {"beyond_the_block_new_cells_are_blank",
     {"|C1|C2", "R1|a|b"},
     {2, 1},
     "7\t8\r\n9\r\n",
     {"|C1|C2|C3", "R1|a|7|8", "R2| |9| "}},
    {"texts_as_they_stand",
     {"|C1", "R1|"},
     {1, 1},
     " 12 \t\"x\"\"y\"\t\r\n",
     {"|C1|C2|C3", "R1| 12 |x\"y|"}},
    {"a_short_row_leaves_cells_alone",
     {"|C1|C2", "R1| | ", "R2|5|6"},
     {1, 1},
     "1\t2\r\n3\r\n",
     {"|C1|C2", "R1|1|2", "R2|3|6"}},
    {"nothing_on_the_clipboard", {"|C1", "R1|5"}, {1, 1}, "", {"|C1", "R1|5"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PastingABlock, testing::ValuesIn(pasteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PastingABlock, NewColumnsHaveTheLabelWidth) {
    Grid grid = gridFromLines({"|C1", "R1|"});
    grid.setCurrent({1, 1});
    const std::u16string text = u"1\t2\t3";
    AnsweringHost host(true);
    pasteBlock(grid, readSpreadsheetText(text), labelWidth, host);
    EXPECT_EQ(grid.colWidth(2), labelWidth);
    EXPECT_EQ(grid.colWidth(3), labelWidth);
}

// The question counts the cells that hold something other than spaces; a No changes nothing.
TEST(PastingABlock, AsksBeforeOverwritingAndNoChangesNothing) {
    for (const bool answer : {false, true}) {
        Grid grid = gridFromLines({"|C1|C2", "R1|5| ", "R2||x"});
        grid.setCurrent({1, 1});
        const test::GridSnapshot before(grid);
        const std::u16string text = u"1\t2\r\n3\t4\r\n5\r\n";
        AnsweringHost host(answer);
        pasteBlock(grid, readSpreadsheetText(text), labelWidth, host);
        EXPECT_EQ(host.asked, std::vector<int64_t>{2});
        if (answer) {
            EXPECT_EQ(gridLines(grid), (Lines{"|C1|C2", "R1|1|2", "R2|3|4", "R3|5| "}));
        } else {
            EXPECT_EQ(test::GridSnapshot(grid), before);
        }
    }
}

TEST(PastingABlock, BlankCellsAreNotAskedAbout) {
    Grid grid = gridFromLines({"|C1|C2", "R1| |  "});
    grid.setCurrent({1, 1});
    const std::u16string text = u"1\t2";
    AnsweringHost host(false);
    pasteBlock(grid, readSpreadsheetText(text), labelWidth, host);
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(gridLines(grid), (Lines{"|C1|C2", "R1|1|2"}));
}

// A field with a line end or Ctrl-Z is refused as the save refuses it, naming the cell it would
// have gone to, before anything changes or anything is asked.
TEST(PastingABlock, RefusesAFieldTheSaveWouldRefuse) {
    for (const std::u16string& text :
         {std::u16string(u"1\t2\r\n3\t\"4\r\n5\"\r\n"), std::u16string(u"1\t2\r\n3\t4\x1a")}) {
        Grid grid = gridFromLines({"|C1", "R1|9"});
        grid.setCurrent({1, 1});
        const test::GridSnapshot before(grid);
        AnsweringHost host(true);
        EXPECT_TRUE(test::raises<ECellNotSavable>(
            [&] { pasteBlock(grid, readSpreadsheetText(text), labelWidth, host); },
            {.message = u"Cells[2,2] の文字列に改行または Ctrl-Z があり、表を保存できません"}));
        EXPECT_TRUE(host.asked.empty());
        EXPECT_EQ(test::GridSnapshot(grid), before);
    }
}

TEST(PastingABlock, TooManyColumnsAreRefusedBeforeAnyChange) {
    Grid grid = gridFromLines({"|C1", "R1|9"});
    grid.setCurrent({1, 1});
    const test::GridSnapshot before(grid);
    TextBlock block;
    block.rows.push_back({u"1"});
    block.width = Grid::maxColCount;
    AnsweringHost host(true);
    EXPECT_TRUE(
        test::raises<EInvalidGridOperation>([&] { pasteBlock(grid, block, labelWidth, host); },
                                            {.message = u"グリッドが大きすぎます"}));
    EXPECT_EQ(test::GridSnapshot(grid), before);
}

// When the label column and row are ordinary ones, a block at the corner leaves the corner.
TEST(PastingABlock, NeverWritesTheCorner) {
    Grid grid = gridFromLines({"|C1", "R1|9"});
    test::unfixLabelColumn(grid);
    test::unfixLabelRow(grid);
    grid.setCurrent({0, 0});
    ASSERT_EQ(grid.current(), (CellPos{0, 0}));
    const std::u16string text = u"a\tb\r\nc\td\r\n";
    AnsweringHost host(true);
    pasteBlock(grid, readSpreadsheetText(text), labelWidth, host);
    EXPECT_EQ(grid.cell(0, 0).view(), u"");
    EXPECT_EQ(grid.cell(1, 0).view(), u"b");
    EXPECT_EQ(grid.cell(0, 1).view(), u"c");
    EXPECT_EQ(grid.cell(1, 1).view(), u"d");
}

std::u16string hundredByHundred() {
    std::u16string text;
    for (int row = 0; row < 100; ++row) {
        for (int col = 0; col < 100; ++col) {
            text += (col > 0 ? u"\t" : u"") + utf16(std::to_string(row * 100 + col));
        }
        text += u"\r\n";
    }
    return text;
}

// A paste cancelled in the last report before its end, with its cells all but written, leaves
// the grid as it was, its counts and overwritten texts too.
TEST(PastingABlock, CancelLeavesTheGridAsItWas) {
    Grid grid = gridFromLines({"|C1|C2", "R1|5|6", "R2|7|8"});
    grid.setCurrent({1, 1});
    const test::GridSnapshot before(grid);
    const std::u16string text = hundredByHundred();
    AnsweringHost host(true);
    test::ProgressRecorder uncancelled;
    Grid copy = grid;
    pasteBlock(copy, readSpreadsheetText(text), labelWidth, host, &uncancelled);
    test::ProgressRecorder progress(uncancelled.calls.size() - 1);
    EXPECT_THROW(pasteBlock(grid, readSpreadsheetText(text), labelWidth, host, &progress),
                 ECancelled);
    EXPECT_EQ(progress.endings, 2); // the check, then the writing
    EXPECT_EQ(test::GridSnapshot(grid), before);
}

// Every field is checked under progress before the question: a cancel there asks nothing and
// changes nothing.
TEST(PastingABlock, CancelWhileCheckingAsksNothing) {
    Grid grid = gridFromLines({"|C1|C2", "R1|5|6", "R2|7|8"});
    grid.setCurrent({1, 1});
    const test::GridSnapshot before(grid);
    const std::u16string text = hundredByHundred();
    AnsweringHost host(true);
    test::ProgressRecorder progress(1);
    EXPECT_THROW(pasteBlock(grid, readSpreadsheetText(text), labelWidth, host, &progress),
                 ECancelled);
    EXPECT_EQ(progress.calls,
              (std::vector<std::pair<int64_t, int64_t>>{{ProgressMeter::interval, 100 * 100}}));
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(test::GridSnapshot(grid), before);
}

// Three fields that grow a grid by two long lines: the writing reports as the grid grows, and
// counts every cell that the growth writes.
struct GrowthCase {
    const char* name;
    int32_t cols;
    int32_t rows;
    std::u16string_view block;
    int64_t writes; // by the growth and the fields
};

class PasteGrowth : public testing::TestWithParam<GrowthCase> {};

TEST_P(PasteGrowth, IsReportedAsItGoes) {
    Grid grid;
    grid.setColCount(GetParam().cols);
    grid.setRowCount(GetParam().rows);
    grid.setCurrent({1, 1});
    AnsweringHost host(true);
    test::ProgressRecorder progress;
    pasteBlock(grid, readSpreadsheetText(GetParam().block), labelWidth, host, &progress);
    const int64_t writes = GetParam().writes;
    EXPECT_EQ(progress.calls, (std::vector<std::pair<int64_t, int64_t>>{
                                  {3, 3}, {ProgressMeter::interval, writes}, {writes, writes}}));
}

const GrowthCase growthCases[] = {
    // Two rows of 3,000 cells (a label, then blanks), then the fields.
    {"rows", 3000, 2, u"1\r\n2\r\n3", 2 * 3000 + 3},
    // Every column label again, two columns of 2,999 blanks below them, then the fields.
    {"columns", 2, 3000, u"1\t2\t3", 3 + 2 * 2999 + 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, PasteGrowth, testing::ValuesIn(growthCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace chisq
