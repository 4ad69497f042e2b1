/*
 * Tests a Grid's cells, column widths and current cell. Texts are written with setCell(col, row)
 * and read with cell or as lines from gridLines, with cells joined by "|". Texts beyond the counts
 * stay hidden and come back when the counts grow. Reads outside the counts are empty, and writes
 * outside them throw. The current cell moves only onto a non-fixed cell inside the counts.
 */
#include "support/grid_text.h"
#include "table/grid.h"

#include <gtest/gtest.h>

namespace chisq {
namespace {

using test::gridFromLines;
using test::gridLines;
using Lines = std::vector<std::string>;

TEST(GridCells, WrittenTextsReadBackAndOthersAreEmpty) {
    Grid grid;
    grid.setCell(4, 4, u"corner");
    grid.setCell(0, 2, u"a much longer text than seven units");
    grid.setCell(2, 0, u"");
    // Row 2's first cell holds the long text, and (4, 4) ends the last line. The empty text
    // written at (2, 0) leaves row 0 looking as if it were never written.
    EXPECT_EQ(gridLines(grid), (Lines{"||||", "||||", "a much longer text than seven units||||",
                                      "||||", "||||corner"}));
}

TEST(GridCells, RewritingACellReplacesItsText) {
    Grid grid;
    for (const char16_t* text : {u"1", u"a text on the heap", u"2", u""}) {
        grid.setCell(2, 3, text);
        EXPECT_EQ(grid.cell(2, 3), text);
    }
}

TEST(GridCells, HiddenTextsComeBackWhenTheCountsGrowAgain) {
    Grid grid = gridFromLines({"|C1|C2|C3", "R1|11|12|13", "R2|21|22|23", "R3|31|32|33"});
    grid.setColCount(2);
    grid.setRowCount(2);
    EXPECT_EQ(gridLines(grid), (Lines{"|C1", "R1|11"}));
    // A read beyond the shrunk counts is empty even though the text is still kept.
    EXPECT_EQ(grid.cell(3, 3), u"");

    grid.setColCount(5);
    grid.setRowCount(4);
    // The new column 4 was never written, so each line gains one empty cell at its end.
    EXPECT_EQ(gridLines(grid),
              (Lines{"|C1|C2|C3|", "R1|11|12|13|", "R2|21|22|23|", "R3|31|32|33|"}));
}

TEST(GridCells, TextsSurviveDroppingTheFixedLines) {
    Grid grid = gridFromLines({"|C1|C2", "R1|11|12", "R2|21|22"});
    // One column and one row drop the fixed lines, and the texts must still survive that.
    grid.setColCount(1);
    grid.setRowCount(1);
    grid.setColCount(3);
    grid.setRowCount(3);
    EXPECT_EQ(gridLines(grid), (Lines{"|C1|C2", "R1|11|12", "R2|21|22"}));
}

TEST(GridCells, ReadsOutsideTheCountsAreEmpty) {
    Grid grid = gridFromLines({"a|b", "c|d"});
    for (CellPos pos : {CellPos{-1, 0}, CellPos{0, -1}, CellPos{2, 0}, CellPos{0, 2},
                        CellPos{INT32_MIN, INT32_MAX}}) {
        // Every position outside, up to the integer limits, reads empty and does not throw.
        EXPECT_EQ(grid.cell(pos.col, pos.row), u"");
    }
}

TEST(GridCells, WritesOutsideTheCountsAreRefused) {
    Grid grid = gridFromLines({"a|b", "c|d"});
    for (CellPos pos : {CellPos{-1, 0}, CellPos{0, -1}, CellPos{2, 0}, CellPos{0, 2}}) {
        EXPECT_THROW(grid.setCell(pos.col, pos.row, u"x"), EInvalidGridOperation);
    }
    for (int32_t col : {-1, 2, INT32_MAX}) {
        // Widths follow the same bounds as cells, INT32_MAX included.
        EXPECT_THROW(grid.setColWidth(col, 10), EInvalidGridOperation);
    }
    grid.setColCount(5);
    EXPECT_EQ(gridLines(grid), (Lines{"a|b|||", "c|d|||"}));
    // Column 2 shows the default width, so the refused call at -1 or 2 left nothing behind once
    // the column exists.
    EXPECT_EQ(grid.colWidth(2), Grid::defaultColWidth);
}

TEST(GridCells, ACellCanBeWrittenFromAViewOfAnotherAsTheStorageGrows) {
    Grid grid;
    grid.setRowCount(100'000);
    grid.setCell(1, 1, u"a text long enough for the heap");
    // The source views row 1 while the write to row 99,999 may grow the storage, both for a long
    // text and for a short one.
    grid.setCell(1, 99'999, grid.cell(1, 1));
    grid.setCell(3, 1, u"short");
    grid.setCell(3, 99'999, grid.cell(3, 1));
    EXPECT_EQ(grid.cell(1, 99'999), u"a text long enough for the heap");
    EXPECT_EQ(grid.cell(3, 99'999), u"short");
}

TEST(GridColumnWidths, DefaultSetAndForgottenWhenTheColumnIsRemoved) {
    Grid grid;
    grid.setColWidth(0, 120);
    grid.setColWidth(3, 90);
    EXPECT_EQ(grid.colWidth(0), 120);
    EXPECT_EQ(grid.colWidth(1), 64);
    EXPECT_EQ(grid.colWidth(3), 90);
    EXPECT_EQ(grid.colWidth(4), 64);

    grid.setColCount(3);
    // Shrinking to three columns forgets column 3's width, so it comes back at 64 while column 0
    // keeps 120.
    grid.setColCount(5);
    EXPECT_EQ(grid.colWidth(0), 120);
    EXPECT_EQ(grid.colWidth(3), 64);
}

TEST(GridCurrentCell, MovesOnlyToSelectableCells) {
    Grid grid;
    grid.setCurrent({4, 4});
    EXPECT_EQ(grid.current(), (CellPos{4, 4}));
    for (CellPos refused :
         {CellPos{0, 2}, CellPos{2, 0}, CellPos{5, 2}, CellPos{2, 5}, CellPos{-1, -1}}) {
        // A refused position, in a fixed line or beyond the 5 x 5 counts, leaves the current cell
        // where it was and throws nothing.
        grid.setCurrent(refused);
        EXPECT_EQ(grid.current(), (CellPos{4, 4}));
    }
    grid.setColCount(1);
    // Column 0 stops being fixed once the count drops to one, so the current cell may now go
    // there.
    grid.setCurrent({0, 3});
    EXPECT_EQ(grid.current(), (CellPos{0, 3}));
}

} // namespace
} // namespace chisq
