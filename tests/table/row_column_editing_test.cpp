/*
 * Checks the four row and column commands on grids built with gridFromLines: which texts move,
 * which labels are written again, where the current cell ends, what happens to widths, that a
 * refused command leaves the grid as it was, and that each command gives the observer one "reset".
 * The run helper maps a Command to its call and gives addColumn the width labelWidth. The last
 * tests cover applyStartupState: the 2 x 2 grid it leaves, its one empty data cell, and the width
 * of columns shown again later.
 */
#include "support/expected_error.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "support/recording_observer.h"
#include "table/count_rule.h"
#include "table/grid.h"
#include "table/row_column_editing.h"

#include <climits>
#include <gtest/gtest.h>

namespace chisq {
namespace {

using test::gridFromLines;
using test::gridLines;
using Lines = std::vector<std::string>;
using test::utf8;

// Width handed to addColumn; only the column it appends receives it.
constexpr int32_t labelWidth = 150;

enum class Command { AddRow, AddColumn, DeleteRow, DeleteColumn };

// Runs the chosen command on the grid, so the parameterized cases can name commands as data.
void run(Command command, Grid& grid) {
    switch (command) {
    case Command::AddRow:
        addRow(grid);
        break;
    case Command::AddColumn:
        addColumn(grid, labelWidth);
        break;
    case Command::DeleteRow:
        deleteRow(grid);
        break;
    case Command::DeleteColumn:
        deleteColumn(grid);
        break;
    }
}

// A grid before and after one command, in gridFromLines shorthand, with the current cell before
// and after. A blank cell written by a command reads back as " ".
struct EditCase {
    const char* name;
    Command command;
    Lines before;
    CellPos selected;
    Lines after;
    CellPos selectedAfter;
    // After a load of a table with no data column (row) the label line is an ordinary one.
    bool labelColumnFixed = true;
    bool labelRowFixed = true;
};

// Add row inserts a blank row below the current row and writes the labels of the rows after it;
// add column does the same to the right. With the label row or label column selected, an add
// appends at the end and a delete only writes the labels again. Deleting the last row or column
// moves the current cell back by one, as {1, 3} goes to {1, 2}. With the label column not fixed,
// add row moves only the data cells: "typed" stays on row 2, and the row that takes its 22 is
// labelled R3.
const EditCase editCases[] = {
    // Adding a row.
    {"add row below the first",
     Command::AddRow,
     {"|C1", "R1|11", "R2|22", "R3|33"},
     {1, 1},
     {"|C1", "R1|11", "R2| ", "R3|22", "R4|33"},
     {1, 1}},
    {"add row below the middle of two columns",
     Command::AddRow,
     {"|C1|C2", "R1|11|12", "R2|21|22", "R3|31|32"},
     {2, 2},
     {"|C1|C2", "R1|11|12", "R2|21|22", "R3| | ", "R4|31|32"},
     {2, 2}},
    {"add row below the last",
     Command::AddRow,
     {"|C1", "R1|11", "R2|22", "R3|33"},
     {1, 3},
     {"|C1", "R1|11", "R2|22", "R3|33", "R4| "},
     {1, 3}},
    {"add row to the start-up grid",
     Command::AddRow,
     {"|C1", "R1|"},
     {1, 1},
     {"|C1", "R1|", "R2| "},
     {1, 1}},
    {"add row moves non-counts like counts",
     Command::AddRow,
     {"|C1|C2", "R1|a|", "R2| |x y", "R3|3|4"},
     {1, 1},
     {"|C1|C2", "R1|a|", "R2| | ", "R3| |x y", "R4|3|4"},
     {1, 1}},
    {"add row leaves a typed-over row label in place",
     Command::AddRow,
     {"|C1", "R1|11", "typed|22"},
     {0, 1},
     {"|C1", "R1|11", "typed| ", "R3|22"},
     {0, 1},
     false},
    {"add row with the label row selected appends",
     Command::AddRow,
     {"|C1", "R1|11", "R2|22"},
     {1, 0},
     {"|C1", "R1|11", "R2|22", "R3| "},
     {1, 0},
     true,
     false},

    // Adding a column.
    {"add column right of the first",
     Command::AddColumn,
     {"|C1|C2|C3", "R1|11|12|13"},
     {1, 1},
     {"|C1|C2|C3|C4", "R1|11| |12|13"},
     {1, 1}},
    {"add column right of the middle of two rows",
     Command::AddColumn,
     {"|C1|C2|C3", "R1|11|12|13", "R2|21|22|23"},
     {2, 2},
     {"|C1|C2|C3|C4", "R1|11|12| |13", "R2|21|22| |23"},
     {2, 2}},
    {"add column right of the last",
     Command::AddColumn,
     {"|C1|C2", "R1|11|12"},
     {2, 1},
     {"|C1|C2|C3", "R1|11|12| "},
     {2, 1}},
    {"add column writes every column label again",
     Command::AddColumn,
     {"|C1|typed|C3", "R1|11|12|13"},
     {3, 0},
     {"|C1|C2|C3|C4", "R1|11|12|13| "},
     {3, 0},
     true,
     false},
    {"add column with the label column selected appends",
     Command::AddColumn,
     {"|C1|C2", "R1|11|12"},
     {0, 1},
     {"|C1|C2|C3", "R1|11|12| "},
     {0, 1},
     false},

    // Deleting a row.
    {"delete the middle row",
     Command::DeleteRow,
     {"|C1", "R1|11", "R2|22", "R3|33"},
     {1, 2},
     {"|C1", "R1|11", "R2|33"},
     {1, 2}},
    {"delete the first row of two columns",
     Command::DeleteRow,
     {"|C1|C2", "R1|11|12", "R2|21|22", "R3|31|32"},
     {2, 1},
     {"|C1|C2", "R1|21|22", "R2|31|32"},
     {2, 1}},
    {"delete the last row",
     Command::DeleteRow,
     {"|C1", "R1|11", "R2|22", "R3|33"},
     {1, 3},
     {"|C1", "R1|11", "R2|22"},
     {1, 2}},
    {"delete the only row only relabels",
     Command::DeleteRow,
     {"|C1|C2", "typed|11|12"},
     {0, 1},
     {"|C1|C2", "R1|11|12"},
     {0, 1},
     false},
    {"delete row with the label row selected only relabels",
     Command::DeleteRow,
     {"|C1", "R1|11", "typed|22"},
     {1, 0},
     {"|C1", "R1|11", "R2|22"},
     {1, 0},
     true,
     false},

    // Deleting a column.
    {"delete the middle column",
     Command::DeleteColumn,
     {"|C1|C2|C3", "R1|11|12|13", "R2|21|22|23"},
     {2, 2},
     {"|C1|C2", "R1|11|13", "R2|21|23"},
     {2, 2}},
    {"delete the last column",
     Command::DeleteColumn,
     {"|C1|C2|C3", "R1|11|12|13"},
     {3, 1},
     {"|C1|C2", "R1|11|12"},
     {2, 1}},
    {"delete the only column only relabels",
     Command::DeleteColumn,
     {"|typed", "R1|11", "R2|21"},
     {1, 0},
     {"|C1", "R1|11", "R2|21"},
     {1, 0},
     true,
     false},
    {"delete column with the label column selected only relabels",
     Command::DeleteColumn,
     {"|C1|typed", "R1|11|12"},
     {0, 1},
     {"|C1|C2", "R1|11|12"},
     {0, 1},
     false},
};

// Lets gtest name a failing case by its name field.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

class RowColumnEditing : public testing::TestWithParam<EditCase> {};

// The label lines are unfixed before setCurrent because every case that unfixes one selects a cell
// on that line. The ASSERT stops a case whose selection the grid refused, which would otherwise
// run the command from another cell.
TEST_P(RowColumnEditing, MovesTextsAndRelabels) {
    const EditCase& c = GetParam();
    Grid grid = gridFromLines(c.before);
    if (!c.labelColumnFixed) {
        test::unfixLabelColumn(grid);
    }
    if (!c.labelRowFixed) {
        test::unfixLabelRow(grid);
    }
    grid.setCurrent(c.selected);
    ASSERT_EQ(grid.current(), c.selected);

    run(c.command, grid);

    EXPECT_EQ(gridLines(grid), c.after);
    EXPECT_EQ(grid.current(), c.selectedAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowColumnEditing, testing::ValuesIn(editCases), test::CaseName());

TEST(RowColumnEditing, AddColumnGivesOnlyTheNewLastColumnTheLabelWidth) {
    // Widths set before the add must stay with their columns: 99 and 77 are kept, column 1 keeps
    // the default, and only the appended column 3 gets labelWidth.
    Grid grid = gridFromLines({"|C1|C2", "R1|11|12"});
    grid.setColWidth(0, 99);
    grid.setColWidth(2, 77);
    addColumn(grid, labelWidth);
    EXPECT_EQ(grid.colWidth(0), 99);
    EXPECT_EQ(grid.colWidth(1), Grid::defaultColWidth);
    EXPECT_EQ(grid.colWidth(2), 77);
    EXPECT_EQ(grid.colWidth(3), labelWidth);
}

TEST(RowColumnEditing, DeleteLeavesNoWidthChange) {
    // Column 1 is deleted, yet columns 1 and 2 keep widths 10 and 20: widths stay with positions,
    // not with the texts that move.
    Grid grid = gridFromLines({"|C1|C2|C3", "R1|11|12|13"});
    grid.setColWidth(1, 10);
    grid.setColWidth(2, 20);
    grid.setCurrent({1, 1});
    deleteColumn(grid);
    EXPECT_EQ(grid.colWidth(1), 10);
    EXPECT_EQ(grid.colWidth(2), 20);
}

// A deleted line's texts stay out of sight; an add command blanks every cell it brings back.
TEST(RowColumnEditing, TextsOfADeletedLineNeverShowAgain) {
    Grid grid = gridFromLines({"|C1|C2", "R1|11|12", "R2|21|22"});
    // With {2, 2} current, the last row and the last column go, taking 12, 21 and 22 out of sight.
    // The adds that bring them back must show " " in every returned cell instead of the old texts.
    grid.setCurrent({2, 2});
    deleteRow(grid);
    deleteColumn(grid);
    ASSERT_EQ(gridLines(grid), (Lines{"|C1", "R1|11"}));

    addRow(grid);
    addColumn(grid, labelWidth);
    EXPECT_EQ(gridLines(grid), (Lines{"|C1|C2", "R1|11| ", "R2| | "}));
}

TEST(RowColumnEditing, RefusedColumnCountRaisesBeforeAnyCellIsWritten) {
    Grid grid;
    // At maxColCount, with a typed label and data in place, addColumn must throw with the given
    // message before writing anything. The counts, cells, last width and current cell are all
    // checked afterwards, and the observer still sees one "reset".
    grid.setColCount(Grid::maxColCount);
    grid.setCell(1, 0, u"typed");
    grid.setCell(3, 1, u"data");
    grid.setCurrent({1, 1});
    test::RecordingObserver observer;
    grid.setObserver(&observer);

    EXPECT_TRUE(test::raises<EInvalidGridOperation>([&] { addColumn(grid, labelWidth); },
                                                    {.message = u"グリッドが大きすぎます"}))
        << "a column beyond the limit was added";

    EXPECT_EQ(grid.colCount(), Grid::maxColCount);
    EXPECT_EQ(grid.cell(1, 0), u"typed");
    EXPECT_EQ(grid.cell(2, 0), u"");
    EXPECT_EQ(grid.cell(3, 1), u"data");
    EXPECT_EQ(grid.colWidth(Grid::maxColCount - 1), Grid::defaultColWidth);
    EXPECT_EQ(grid.current(), (CellPos{1, 1}));
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"reset"}));
}

// A row count cannot grow past the largest integer; wrapping round would make it 1 and hide the
// whole table.
TEST(RowColumnEditing, AddRowRefusesToGrowPastTheLargestRowCount) {
    Grid grid;
    grid.setCell(1, 1, u"11");
    // The grid grows straight to INT32_MAX rows, so one more row would overflow int32_t.
    grid.setRowCount(INT32_MAX);
    EXPECT_THROW(addRow(grid), EInvalidGridOperation);
    EXPECT_EQ(grid.rowCount(), INT32_MAX);
    EXPECT_EQ(grid.cell(1, 1), u"11");
}

TEST(RowColumnEditing, EachCommandReportsOneResetToTheView) {
    for (Command command :
         {Command::AddRow, Command::AddColumn, Command::DeleteRow, Command::DeleteColumn}) {
        // A fresh table with three data rows and three data columns for each command, current at
        // the first data cell.
        Grid grid = gridFromLines({"|C1|C2|C3", "R1|11|12|13", "R2|21|22|23", "R3|31|32|33"});
        grid.setCurrent({1, 1});
        test::RecordingObserver observer;
        grid.setObserver(&observer);
        run(command, grid);
        EXPECT_EQ(observer.calls, (std::vector<std::string>{"reset"}));
    }
}

// Appending to a large table moves nothing, so it must leave every other cell as it was.
TEST(RowColumnEditing, AppendingToALargeTableKeepsItsData) {
    // A 300 x 300 block of data under a label row and a label column. Cell (col, row) holds col *
    // 1000 + row, so (3, 7) holds "3007" and any shifted text would show.
    const int32_t size = 300;
    Grid grid;
    grid.setColCount(size + 1);
    grid.setRowCount(size + 1);
    for (int32_t col = 1; col <= size; ++col) {
        for (int32_t row = 1; row <= size; ++row) {
            grid.setCell(col, row, test::utf16(std::to_string(col * 1000 + row)));
        }
    }
    // The last data cell is current, so both adds append after it.
    grid.setCurrent({size, size});
    addRow(grid);
    addColumn(grid, labelWidth);
    ASSERT_EQ(grid.colCount(), size + 2);
    ASSERT_EQ(grid.rowCount(), size + 2);
    for (int32_t col = 1; col <= size + 1; ++col) {
        for (int32_t row = 1; row <= size + 1; ++row) {
            const std::u16string expected =
                col > size || row > size ? u" " : test::utf16(std::to_string(col * 1000 + row));
            ASSERT_EQ(grid.cell(col, row), expected) << col << "," << row;
        }
    }
}

TEST(Labels, NumberFollowsTheWordAndOneSpaceUnpadded) {
    const struct {
        int32_t n;
        std::string row;
        std::string column;
    } cases[] = {
        {1, "行カテゴリー 1", "列カテゴリー 1"},
        {10, "行カテゴリー 10", "列カテゴリー 10"},
        {123456789, "行カテゴリー 123456789", "列カテゴリー 123456789"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8(rowLabel(c.n)), c.row);
        EXPECT_EQ(utf8(columnLabel(c.n)), c.column);
    }
}

TEST(Labels, BlankCellIsOneSpace) {
    EXPECT_EQ(blankCell, std::u16string_view(u"\u0020"));
}

TEST(StartupState, TurnsTheDefaultGridIntoOneEmptyDataCell) {
    Grid grid;
    // applyStartupState leaves one fixed row, one fixed column and one data cell, with both
    // columns at the given width (here 137) and the data cell current.
    applyStartupState(grid, 137);

    EXPECT_EQ(test::gridLines(grid), (std::vector<std::string>{"|C1", "R1|"}));
    EXPECT_EQ(grid.fixedCols(), 1);
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.colWidth(0), 137);
    EXPECT_EQ(grid.colWidth(1), 137);
    EXPECT_EQ(grid.current(), (CellPos{1, 1}));
}

TEST(StartupState, TheOneDataCellIsNotACount) {
    Grid grid;
    applyStartupState(grid, 100);
    // countOf gives nullopt for the empty data cell, so it must not be read as a count.
    EXPECT_EQ(countOf(grid.cell(1, 1)), std::nullopt) << "the empty data cell read as a count";
}

TEST(StartupState, HiddenColumnsComeBackAtTheDefaultWidth) {
    Grid grid;
    applyStartupState(grid, 100);
    // Columns shown again after the start-up shrink come back at Grid::defaultColWidth, while
    // column 1 keeps its 100.
    grid.setColCount(3);
    EXPECT_EQ(grid.colWidth(1), 100);
    EXPECT_EQ(grid.colWidth(2), Grid::defaultColWidth);
}

} // namespace
} // namespace chisq
