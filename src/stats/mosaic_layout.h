#pragma once

#include "stats/cell_statistics.h"
#include "stats/cell_tests.h"

#include <cstdint>
#include <vector>

namespace chisq {

// One cell of a mosaic plot: a rectangle of the unit square whose area is the cell's share of the
// counts drawn, shaded by the cell's adjusted residual.
struct MosaicTile {
    int32_t row = 0; // of the table, from 1
    int32_t col = 0;
    int64_t count = 0;
    double x = 0; // left edge; the square runs from 0 to 1 rightwards and downwards
    double y = 0; // top edge
    double width = 0;
    double height = 0;
    ResidualShade shade = ResidualShade::None;
};

// A mosaic plot of a table in the unit square: a column of tiles for each column drawn, as wide
// as its share of the total, split from the top down by the rows' counts in it.
struct MosaicLayout {
    int32_t tableRows = 0;
    int32_t tableCols = 0;
    std::vector<int32_t> rows; // the table's rows drawn, in the table's order
    std::vector<int32_t> cols;
    std::vector<MosaicTile> tiles; // column by column, each from the top down

    // Some rows or columns of the table are left out.
    bool reduced() const {
        return int32_t(rows.size()) < tableRows || int32_t(cols.size()) < tableCols;
    }
};

// How many rows and how many columns a plot draws at most.
inline constexpr int32_t mostMosaicLines = 100;

// The mosaic of a table. Where it has more than mostMosaicLines rows (columns), those drawn are the
// ones holding the largest |adjusted residual|s, the first in the table's order among equal ones,
// and the plot is that of the smaller table they make. Without residuals (a single row or column)
// nothing is shaded. A column (or the whole drawing) with no count in it has no width (height).
MosaicLayout mosaicLayout(const CellStatistics& cells, int32_t mostLines = mostMosaicLines);

} // namespace chisq
