/*
 * Tests how a Grid's column and row counts behave. A new grid is 5 x 5 with one fixed column and
 * one fixed row. A table-driven test sets one count and checks the counts, fixed lines and current
 * cell afterwards. A count of zero or below counts as one, and one line drops the fixed line on
 * that axis. Further tests show that dropped fixed lines never come back, that too many columns
 * are refused with the grid unchanged, and that huge counts allocate nothing until cells are
 * written.
 */
#include "support/expected_error.h"
#include "support/grid_text.h"
#include "support/named_cases.h"
#include "table/grid.h"

#include <climits>
#include <gtest/gtest.h>
#include <malloc.h>

namespace chisq {
namespace {

TEST(GridCounts, StartsAsThePlatformGridDefaults) {
    const Grid grid;
    EXPECT_EQ(grid.colCount(), 5);
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(grid.fixedCols(), 1);
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.current(), (CellPos{1, 1}));
    for (int32_t col = 0; col < 5; ++col) {
        EXPECT_EQ(grid.colWidth(col), 64);
        for (int32_t row = 0; row < 5; ++row) {
            EXPECT_EQ(grid.cell(col, row), u"");
        }
    }
}

enum class Axis { Cols, Rows };

// One row of the table: the current cell before the change, the axis, the count passed, and the
// counts, fixed lines and current cell expected afterwards.
struct CountCase {
    const char* name;
    CellPos currentBefore;
    Axis axis;
    int32_t count;
    int32_t colsAfter;
    int32_t rowsAfter;
    int32_t fixedColsAfter;
    int32_t fixedRowsAfter;
    CellPos currentAfter;
};

// Every case starts from the 5 x 5 grid with one fixed column and row.
const CountCase countCases[] = {
    {"more columns", {3, 2}, Axis::Cols, 9, 9, 5, 1, 1, {3, 2}},
    {"more rows", {3, 2}, Axis::Rows, 9, 5, 9, 1, 1, {3, 2}},
    {"fewer columns, current cell inside", {2, 4}, Axis::Cols, 3, 3, 5, 1, 1, {2, 4}},
    {"fewer columns, current cell beyond", {4, 4}, Axis::Cols, 3, 3, 5, 1, 1, {2, 4}},
    {"fewer rows, current cell beyond", {4, 4}, Axis::Rows, 3, 5, 3, 1, 1, {4, 2}},
    {"fewer rows, current cell on the new last", {4, 2}, Axis::Rows, 3, 5, 3, 1, 1, {4, 2}},
    {"two columns keep the fixed one", {3, 3}, Axis::Cols, 2, 2, 5, 1, 1, {1, 3}},
    {"one column drops the fixed one", {3, 3}, Axis::Cols, 1, 1, 5, 0, 1, {0, 1}},
    {"one row drops the fixed one", {3, 3}, Axis::Rows, 1, 5, 1, 1, 0, {1, 0}},
    {"zero columns count as one", {3, 3}, Axis::Cols, 0, 1, 5, 0, 1, {0, 1}},
    {"negative rows count as one", {3, 3}, Axis::Rows, -7, 5, 1, 1, 0, {1, 0}},
    {"lowest integer counts as one", {2, 2}, Axis::Cols, INT32_MIN, 1, 5, 0, 1, {0, 1}},
    {"the same count changes nothing", {4, 4}, Axis::Rows, 5, 5, 5, 1, 1, {4, 4}},
    {"largest column count",
     {2, 2},
     Axis::Cols,
     Grid::maxColCount,
     Grid::maxColCount,
     5,
     1,
     1,
     {2, 2}},
    {"rows have no such limit", {2, 2}, Axis::Rows, INT32_MAX, 5, INT32_MAX, 1, 1, {2, 2}},
};

// Lets GoogleTest show a failing case by its name instead of its bytes.
void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.name;
}

class GridCountRule : public testing::TestWithParam<CountCase> {};

// For example, with current (4, 4) and 3 columns, the column is clamped to the new last column 2
// and the row is kept, giving (2, 4). With 2 columns, (3, 3) becomes (1, 3). With 1 column, the
// fixed column goes and both coordinates reset, giving (0, 1).
TEST_P(GridCountRule, FollowsTheGridsRules) {
    const CountCase& c = GetParam();
    Grid grid;
    grid.setCurrent(c.currentBefore);
    // Confirms that the starting cell was accepted, so a difference afterwards comes from the
    // count.
    ASSERT_EQ(grid.current(), c.currentBefore);

    if (c.axis == Axis::Cols) {
        grid.setColCount(c.count);
    } else {
        grid.setRowCount(c.count);
    }

    EXPECT_EQ(grid.colCount(), c.colsAfter);
    EXPECT_EQ(grid.rowCount(), c.rowsAfter);
    EXPECT_EQ(grid.fixedCols(), c.fixedColsAfter);
    EXPECT_EQ(grid.fixedRows(), c.fixedRowsAfter);
    EXPECT_EQ(grid.current(), c.currentAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridCountRule, testing::ValuesIn(countCases), test::CaseName());

TEST(GridCounts, NothingRaisesDroppedFixedLinesAgain) {
    Grid grid;
    grid.setColCount(1);
    grid.setRowCount(1);
    // With both fixed lines gone, (0, 0) is selectable, and the current cell is reset there.
    EXPECT_EQ(grid.current(), (CellPos{0, 0}));
    grid.setColCount(4);
    grid.setRowCount(4);
    EXPECT_EQ(grid.fixedCols(), 0);
    EXPECT_EQ(grid.fixedRows(), 0);
    // Growing back keeps zero fixed lines and leaves the current cell at (0, 0).
    EXPECT_EQ(grid.current(), (CellPos{0, 0}));
}

TEST(GridCounts, DroppingAFixedLineResetsBothCoordinatesOfTheCurrentCell) {
    Grid grid;
    grid.setColCount(1);
    grid.setCurrent({0, 4});
    ASSERT_EQ(grid.current(), (CellPos{0, 4}));
    grid.setRowCount(1);
    // The current cell does not keep row 4: it resets to (0, 0), although (0, 4) would lie inside
    // the counts.
    EXPECT_EQ(grid.current(), (CellPos{0, 0}));
}

TEST(GridCounts, RefusesTooManyColumnsAndKeepsEverything) {
    for (int32_t count : {Grid::maxColCount + 1, INT32_MAX}) {
        Grid grid;
        grid.setColCount(7);
        grid.setCurrent({6, 3});
        grid.setCell(6, 3, u"42");
        // The refusal throws EInvalidGridOperation carrying this message, and the checks below
        // show that counts, fixed lines, current cell and texts all stay as they were.
        EXPECT_TRUE(test::raises<EInvalidGridOperation>([&] { grid.setColCount(count); },
                                                        {.message = u"グリッドが大きすぎます"}))
            << count << " columns";
        EXPECT_EQ(grid.colCount(), 7);
        EXPECT_EQ(grid.fixedCols(), 1);
        EXPECT_EQ(grid.current(), (CellPos{6, 3}));
        EXPECT_EQ(grid.cell(6, 3), u"42");
    }
}

// Large blocks are mapped on their own and counted apart from the arena.
size_t heapInUse() {
    // uordblks counts the bytes in use in glibc's arena, and hblkhd counts the bytes in separately
    // mapped blocks. The sum covers both.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Counts cost nothing until cells are written: a grid can be made as large as its counts allow.
TEST(GridCounts, HugeCountsAllocateNothing) {
    Grid grid;
    // The cell is written before the first measurement, so its own allocation is not counted
    // against the counts.
    grid.setCell(1, 1, u"1");
    const size_t before = heapInUse();
    grid.setRowCount(2'000'000'000);
    grid.setColCount(Grid::maxColCount);
    const size_t after = heapInUse();

    // Two billion rows and the largest column count must cost less than a page, and the far corner
    // must still read empty with the default width.
    EXPECT_LT(after, before + 4096);
    EXPECT_EQ(grid.cell(Grid::maxColCount - 1, 1'999'999'999), u"");
    EXPECT_EQ(grid.colWidth(Grid::maxColCount - 1), 64);
    EXPECT_EQ(grid.cell(1, 1), u"1");
}

} // namespace
} // namespace chisq
