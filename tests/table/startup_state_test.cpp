/*
 * Checks what applyStartupState leaves in a fresh Grid: one header row and one header column
 * around a single empty data cell, both shown columns at the width passed in, and the cursor on
 * that data cell.
 */
#include "support/expected_error.h"
#include "support/grid_text.h"
#include "table/count_rule.h"
#include "table/grid.h"
#include "table/row_column_editing.h"

#include <gtest/gtest.h>

namespace chisq {
namespace {

TEST(StartupState, TurnsTheDefaultGridIntoOneEmptyDataCell) {
    Grid grid;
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
    EXPECT_TRUE(test::raises<EConvertError>([&] { parseCount(grid.cell(1, 1)); },
                                            {.message = u"'''' は整数ではありません"}))
        << "the empty data cell read as a count";
}

TEST(StartupState, HiddenColumnsComeBackAtTheDefaultWidth) {
    Grid grid;
    applyStartupState(grid, 100);
    // Growing from two columns to three: column 1 already existed and keeps its width of 100, and
    // only the new column 2 gets Grid::defaultColWidth.
    grid.setColCount(3);
    EXPECT_EQ(grid.colWidth(1), 100);
    EXPECT_EQ(grid.colWidth(2), Grid::defaultColWidth);
}

} // namespace
} // namespace chisq
