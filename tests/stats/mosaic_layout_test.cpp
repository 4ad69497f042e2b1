// The mosaic plot's geometry: every tile's area is its cell's share of the counts drawn, the tiles
// fill the unit square column by column without gap or overlap, each is shaded by its cell's
// adjusted residual, and a table too large to draw keeps the rows and columns of the largest
// residuals.

#include "stats/mosaic_layout.h"
#include "support/named_cases.h"
#include "support/worked_example.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <numeric>

namespace chisq {
namespace {

using test::PrintTo;

constexpr double tolerance = 1e-9;

struct MosaicCase {
    const char* name;
    CountTable table;
};

const MosaicCase mosaicCases[] = {
    {"WorkedExample", {test::workedRowCount, test::workedColCount, test::workedCounts}},
    {"StronglyDependent", {3, 3, {90, 2, 1, 3, 80, 2, 1, 4, 70}}},
    {"ZeroCells", {2, 3, {0, 7, 3, 5, 0, 9}}},
    {"SingleRow", {1, 4, {4, 6, 9, 1}}},
    {"SingleColumn", {3, 1, {2, 3, 4}}},
    {"CountsNearTheLargest", {2, 2, {2147483647, 1, 2147483646, 3}}},
};

class MosaicGeometry : public testing::TestWithParam<MosaicCase> {};

// The tiles of one column of the layout, from the top down.
std::vector<MosaicTile> tilesOfColumn(const MosaicLayout& layout, int32_t col) {
    std::vector<MosaicTile> tiles;
    std::copy_if(layout.tiles.begin(), layout.tiles.end(), std::back_inserter(tiles),
                 [&](const MosaicTile& tile) { return tile.col == col; });
    return tiles;
}

TEST_P(MosaicGeometry, AreasAreTheCountsSharesAndTheTilesFillTheSquare) {
    const CountTable& table = GetParam().table;
    const CellStatistics cells(table);
    const CellTests tests(cells);
    const MosaicLayout layout = mosaicLayout(cells);
    ASSERT_FALSE(layout.reduced());
    ASSERT_EQ(layout.tiles.size(), table.cellCount());

    double columnsLeft = 0;
    for (int32_t c = 1; c <= table.cols; ++c) {
        const std::vector<MosaicTile> column = tilesOfColumn(layout, c);
        ASSERT_EQ(int32_t(column.size()), table.rows);
        double above = 0;
        for (int32_t r = 1; r <= table.rows; ++r) {
            const MosaicTile& tile = column[size_t(r - 1)];
            SCOPED_TRACE(testing::Message() << "cell (" << r << ", " << c << ")");
            EXPECT_EQ(tile.row, r);
            EXPECT_EQ(tile.count, table.at(r, c));
            EXPECT_NEAR(tile.width * tile.height, double(table.at(r, c)) / double(cells.total()),
                        tolerance);
            EXPECT_NEAR(tile.width, double(cells.colTotal(c)) / double(cells.total()), tolerance);
            EXPECT_NEAR(tile.x, columnsLeft, tolerance);
            EXPECT_NEAR(tile.y, above, tolerance);
            above += tile.height;
            const ResidualShade shade = cells.residualsDefined()
                                            ? residualShade(tests.at(r, c).residual)
                                            : ResidualShade::None;
            EXPECT_EQ(tile.shade, shade);
        }
        EXPECT_NEAR(above, 1.0, tolerance);
        columnsLeft += column.front().width;
    }
    EXPECT_NEAR(columnsLeft, 1.0, tolerance);
}

INSTANTIATE_TEST_SUITE_P(Tables, MosaicGeometry, testing::ValuesIn(mosaicCases), test::CaseName());

TEST(MosaicLayout, ShadesEveryStepOfTheScale) {
    const CountTable table{3, 3, {90, 2, 1, 3, 80, 2, 1, 4, 70}};
    const CellStatistics cells(table);
    const MosaicLayout layout = mosaicLayout(cells);
    std::vector<ResidualShade> shades;
    for (const MosaicTile& tile : layout.tiles) {
        shades.push_back(tile.shade);
    }
    // The diagonal lies far above independence, everything else far below.
    EXPECT_EQ(std::count(shades.begin(), shades.end(), ResidualShade::StronglyAbove), 3);
    EXPECT_EQ(std::count(shades.begin(), shades.end(), ResidualShade::StronglyBelow), 6);
}

// A table of `rows` x `cols` counts near independence, with a few lines far from it.
CountTable largeTable(int32_t rows, int32_t cols, const std::vector<int32_t>& strongRows,
                      const std::vector<int32_t>& strongCols) {
    CountTable table{rows, cols, std::vector<int32_t>(size_t(rows) * size_t(cols))};
    for (int32_t r = 1; r <= rows; ++r) {
        for (int32_t c = 1; c <= cols; ++c) {
            int32_t count = 20 + (r * 7 + c * 13) % 11;
            if (std::find(strongRows.begin(), strongRows.end(), r) != strongRows.end() ||
                std::find(strongCols.begin(), strongCols.end(), c) != strongCols.end()) {
                count = (r + c) % 2 == 0 ? 400 : 1;
            }
            table.counts[size_t(r - 1) * size_t(cols) + size_t(c - 1)] = count;
        }
    }
    return table;
}

// The lines a large table keeps, found from every cell's test: the `most` whose largest |residual|
// is largest, the first among equal ones, in the table's order.
std::vector<int32_t> expectedLines(const CellTests& tests, int32_t lines, int32_t across,
                                   bool ofRows, int32_t most) {
    std::vector<double> sizes(static_cast<size_t>(lines));
    for (int32_t i = 1; i <= lines; ++i) {
        for (int32_t j = 1; j <= across; ++j) {
            const CellTest test = ofRows ? tests.at(i, j) : tests.at(j, i);
            sizes[size_t(i - 1)] = std::max(sizes[size_t(i - 1)], std::fabs(test.residual));
        }
    }
    std::vector<int32_t> order(static_cast<size_t>(lines));
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return sizes[size_t(a - 1)] > sizes[size_t(b - 1)];
    });
    order.resize(size_t(std::min(lines, most)));
    std::sort(order.begin(), order.end());
    return order;
}

TEST(MosaicLayout, LargeTableKeepsTheLinesOfTheLargestResiduals) {
    struct Size {
        int32_t rows;
        int32_t cols;
    };
    for (const Size size : {Size{230, 7}, Size{5, 140}, Size{150, 120}}) {
        SCOPED_TRACE(testing::Message() << size.rows << " x " << size.cols);
        const CountTable table = largeTable(size.rows, size.cols, {3, size.rows}, {size.cols - 1});
        const CellStatistics cells(table);
        const CellTests tests(cells);
        const MosaicLayout layout = mosaicLayout(cells);
        EXPECT_TRUE(layout.reduced());
        EXPECT_EQ(layout.tableRows, size.rows);
        EXPECT_EQ(layout.tableCols, size.cols);
        const std::vector<int32_t> rows =
            expectedLines(tests, size.rows, size.cols, true, mostMosaicLines);
        const std::vector<int32_t> cols =
            expectedLines(tests, size.cols, size.rows, false, mostMosaicLines);
        EXPECT_EQ(layout.rows, rows);
        EXPECT_EQ(layout.cols, cols);
        EXPECT_LE(layout.rows.size(), size_t(mostMosaicLines));
        EXPECT_LE(layout.cols.size(), size_t(mostMosaicLines));
        ASSERT_EQ(layout.tiles.size(), rows.size() * cols.size());

        // The plot is that of the smaller table: areas are shares of its counts; shades are the
        // whole table's residuals.
        int64_t drawn = 0;
        for (const MosaicTile& tile : layout.tiles) {
            drawn += tile.count;
        }
        double area = 0;
        for (const MosaicTile& tile : layout.tiles) {
            EXPECT_EQ(tile.count, table.at(tile.row, tile.col));
            EXPECT_NEAR(tile.width * tile.height, double(tile.count) / double(drawn), tolerance);
            EXPECT_EQ(tile.shade, residualShade(tests.at(tile.row, tile.col).residual));
            area += tile.width * tile.height;
        }
        EXPECT_NEAR(area, 1.0, tolerance);
    }
}

// Without residuals nothing ranks the lines: the first ones are kept, none shaded.
TEST(MosaicLayout, SingleLongRowKeepsItsFirstColumns) {
    CountTable table{1, 150, std::vector<int32_t>(150)};
    std::iota(table.counts.begin(), table.counts.end(), 1);
    const MosaicLayout layout = mosaicLayout(CellStatistics(table));
    ASSERT_EQ(layout.cols.size(), size_t(mostMosaicLines));
    EXPECT_EQ(layout.cols.front(), 1);
    EXPECT_EQ(layout.cols.back(), mostMosaicLines);
    EXPECT_TRUE(layout.reduced());
    for (const MosaicTile& tile : layout.tiles) {
        EXPECT_EQ(tile.shade, ResidualShade::None);
    }
}

// The lines kept may hold no count of a column: that column has no width, and nothing is undefined.
TEST(MosaicLayout, KeptColumnWithoutCountsHasNoWidth) {
    // Column 2's one count is in row 4, the row nearest independence, which a limit of three
    // lines leaves out; the three columns all stay.
    const CountTable table{4, 3, {100, 0, 1, 1, 0, 100, 100, 0, 1, 10, 1, 10}};
    const CellStatistics cells(table);
    const MosaicLayout layout = mosaicLayout(cells, 3);
    ASSERT_EQ(layout.rows, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(layout.cols, (std::vector<int32_t>{1, 2, 3}));
    const int64_t drawn = 303; // the counts of rows 1 to 3
    for (const MosaicTile& tile : layout.tiles) {
        SCOPED_TRACE(testing::Message() << "cell (" << tile.row << ", " << tile.col << ")");
        ASSERT_TRUE(std::isfinite(tile.x) && std::isfinite(tile.y));
        if (tile.col == 2) {
            EXPECT_EQ(tile.width, 0.0);
            EXPECT_EQ(tile.height, 0.0);
        }
        EXPECT_NEAR(tile.width * tile.height, double(tile.count) / double(drawn), tolerance);
    }
}

} // namespace
} // namespace chisq
