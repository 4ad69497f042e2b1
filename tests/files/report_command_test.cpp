// Reading the counts and the calculation command's conversation with its host.

#include "files/report.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/scratch_files.h"
#include "support/worked_example.h"
#include "table/count_rule.h"
#include "table/row_column_editing.h"

#include <gtest/gtest.h>

namespace chisq {
namespace {

using test::PrintTo;

using test::Rows;

TEST(ReadCounts, GivesCountsRowByRow) {
    const Grid grid = test::gridWithRows({{u"5", u"3", u"2"}, {u"1", u"-4", u"$10"}});
    CountTable table;
    ASSERT_EQ(readCounts(grid, table), std::nullopt);
    EXPECT_EQ(table.rows, 2);
    EXPECT_EQ(table.cols, 3);
    // The last cell, $10, is read as 16, so a leading dollar sign gives a hexadecimal count.
    EXPECT_EQ(table.counts, (std::vector<int32_t>{5, 3, 2, 1, -4, 16}));
    // at takes a 1-based row, then a column: (2, 3) is index (2-1) x 3 + (3-1) = 5 of the
    // row-major counts.
    EXPECT_EQ(table.at(2, 3), 16);
}

struct BadCellCase {
    const char* name;
    Rows rows;
    // The expected message names the cell by column, then row, followed by its text unchanged.
    std::u16string message;
};

// For example, abc at row 3, column 2 gives Cells[2,3], and 2147483648 is refused as one past the
// largest 32-bit count.
const BadCellCase badCellCases[] = {
    {"WordNamedWithItsText",
     {{u"1", u"2"}, {u"3", u"4"}, {u"5", u"abc"}},
     u"Error ===>  Cells[2,3] = abc"},
    // The separator's space, then the cell's own.
    {"BlankCellEndsInTwoSpaces", {{u"1", u" "}}, u"Error ===>  Cells[2,1] =  "},
    {"EmptyCellEndsAtSeparator", {{u"1"}, {u""}}, u"Error ===>  Cells[1,2] = "},
    {"EarlierRowWins",
     {{u"1", u"2", u"3"}, {u"x", u"4", u"5"}, {u"6", u"7", u"y"}},
     u"Error ===>  Cells[1,2] = x"},
    {"LeftCellWinsWithinARow",
     {{u"1", u"b", u"a"}, {u"z", u"4", u"5"}},
     u"Error ===>  Cells[2,1] = b"},
    {"OutOfRangeCount", {{u"2147483648"}}, u"Error ===>  Cells[1,1] = 2147483648"},
    {"TextKeptWhole", {{u" 12 \t"}}, u"Error ===>  Cells[1,1] =  12 \t"},
    {"TwoDigitPositions",
     {{u"1", u"1", u"1", u"1", u"1", u"1", u"1", u"1", u"1", u"1", u"1", u"？"}},
     u"Error ===>  Cells[12,1] = ？"},
};

class ReadBadCell : public testing::TestWithParam<BadCellCase> {};

// Reading order is row by row, left to right, so the first bad cell of the earliest row is the one
// reported, whatever follows it.
TEST_P(ReadBadCell, NamesTheFirstInReadingOrder) {
    CountTable table;
    const std::optional<BadCell> bad = readCounts(test::gridWithRows(GetParam().rows), table);
    ASSERT_TRUE(bad.has_value());
    EXPECT_EQ(bad->message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(ChiSquare, ReadBadCell, testing::ValuesIn(badCellCases), test::CaseName());

TEST(ReadCounts, StartupGridHasOneEmptyCell) {
    Grid grid;
    // The startup state leaves a grid whose one cell is empty, so reading it fails at column 1,
    // row 1 with empty text.
    applyStartupState(grid, 80);
    CountTable table;
    const std::optional<BadCell> bad = readCounts(grid, table);
    ASSERT_TRUE(bad.has_value());
    EXPECT_EQ(bad->col, 1);
    EXPECT_EQ(bad->row, 1);
    EXPECT_EQ(bad->text, u"");
}

// A host that records the conversation and answers with a fixed name (or declines).
class RecordingHost : public CalculationHost {
  public:
    // The name given here is returned by every chooseReportName call, and nullopt plays a user who
    // declines.
    explicit RecordingHost(std::optional<std::u16string> name) : name_(std::move(name)) {}

    // Each callback appends to calls, so tests compare the whole order of the conversation.
    void reportBadCell(const BadCell& cell) override { calls.push_back(cell.message()); }
    std::optional<FileName> chooseReportName() override {
        calls.push_back(u"choose");
        return name_;
    }
    void calculationFinished() override { calls.push_back(u"finished"); }

    std::vector<std::u16string> calls;

  private:
    std::optional<std::u16string> name_;
};

class RunCalculation : public testing::Test {
  protected:
    void run(const Rows& rows, RecordingHost& host) {
        // The grid is built from the rows, and the report is written in UTF-8.
        runCalculation(test::gridWithRows(rows), host, utf8);
    }
    std::u16string reportName() const { return test::u16path(dir / "report.txt"); }

    test::ScratchDir dir;
    const CodePage utf8{"UTF-8"};
};

TEST_F(RunCalculation, WritesTheReportThenFinishes) {
    RecordingHost host(reportName());
    run(test::workedRows, host);
    EXPECT_EQ(host.calls, (std::vector<std::u16string>{u"choose", u"finished"}));
    // The report starts with its heading line: five three-byte UTF-8 characters plus CR LF make
    // the 17 bytes.
    EXPECT_EQ(test::readBytes(dir / "report.txt").substr(0, 17), "入力データ\r\n");
}

TEST_F(RunCalculation, BadCellAsksForNoName) {
    RecordingHost host(reportName());
    run({{u"5", u"x"}}, host);
    // A bad cell is reported and the run ends there: no name is asked for and finished is never
    // called.
    EXPECT_EQ(host.calls, (std::vector<std::u16string>{u"Error ===>  Cells[2,1] = x"}));
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(RunCalculation, DeclinedNameWritesNothing) {
    RecordingHost host(std::nullopt);
    run({{u"5", u"3"}}, host);
    // Declining the name ends the run without calculationFinished.
    EXPECT_EQ(host.calls, (std::vector<std::u16string>{u"choose"}));
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(RunCalculation, FaultDoesNotFinish) {
    RecordingHost host(reportName());
    test::writeBytes(dir / "report.txt", "kept");
    // An all-zero table raises EInvalidOp out of runCalculation after the name is chosen, so
    // finished is skipped and the existing file keeps its bytes.
    EXPECT_THROW(run({{u"0", u"0"}}, host), EInvalidOp);
    EXPECT_EQ(host.calls, (std::vector<std::u16string>{u"choose"}));
    EXPECT_EQ(test::readBytes(dir / "report.txt"), "kept");
}

} // namespace
} // namespace chisq
