/*
 * Lays out a mosaic plot of a table. When the table has more rows or columns than the limit, each
 * row and column is ranked by its largest |adjusted residual| and only the top ones are kept,
 * still in table order. The kept cells then tile the unit square column by column. Column widths
 * come from column totals over the kept rows only, and tile heights come from each cell's share of
 * its column. Residuals reads undefined residuals as 0 with no shade, so ranking and shading work
 * even without residuals.
 */
#include "stats/mosaic_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace chisq {

namespace {

// Each cell's adjusted residual, 0 where they are undefined, so that every line ranks alike.
class Residuals {
  public:
    // When residuals are undefined, residuals_ stays empty, so at() returns 0 and shade() returns
    // None for every cell.
    explicit Residuals(const CellStatistics& cells) : cells_(cells) {
        if (cells.residualsDefined()) {
            residuals_.emplace(cells);
        }
    }

    double at(int32_t r, int32_t c) const {
        return residuals_ ? double(residuals_->at(cells_.deviation(r, c), r, c)) : 0.0;
    }
    ResidualShade shade(int32_t r, int32_t c) const {
        return residuals_ ? residualShade(at(r, c)) : ResidualShade::None;
    }

  private:
    const CellStatistics& cells_;
    std::optional<AdjustedResiduals> residuals_;
};

// The `most` lines of largest size (all of them when there are no more), in their own order;
// among equal sizes the first.
std::vector<int32_t> largestLines(const std::vector<double>& sizes, int32_t most) {
    std::vector<int32_t> lines(sizes.size());
    // Lines are numbered from 1 like the table's rows and columns, so sizes is indexed at line -
    // 1.
    std::iota(lines.begin(), lines.end(), 1);
    if (int32_t(lines.size()) > most) {
        // stable_sort keeps tied lines in ascending order, so the first of equal sizes survives
        // the cut; the later sort restores table order. Example: sizes {1,3,3,2} with most 2 sort
        // to 2,3,4,1 and keep {2,3}.
        std::stable_sort(lines.begin(), lines.end(), [&](int32_t a, int32_t b) {
            return sizes[size_t(a - 1)] > sizes[size_t(b - 1)];
        });
        lines.resize(size_t(most));
        std::sort(lines.begin(), lines.end());
    }
    return lines;
}

// The largest |residual| of each row and of each column, in one pass over the cells.
void largestResiduals(const CountTable& table, const Residuals& residuals,
                      std::vector<double>& ofRows, std::vector<double>& ofCols) {
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            const double size = std::fabs(residuals.at(r, c));
            ofRows[size_t(r - 1)] = std::max(ofRows[size_t(r - 1)], size);
            ofCols[size_t(c - 1)] = std::max(ofCols[size_t(c - 1)], size);
        }
    }
}

} // namespace

MosaicLayout mosaicLayout(const CellStatistics& cells, int32_t mostLines) {
    const CountTable& table = cells.table();
    const Residuals residuals(cells);
    MosaicLayout layout;
    layout.tableRows = table.rows;
    layout.tableCols = table.cols;
    // Only a table too large to draw needs its lines ranked.
    std::vector<double> ofRows(size_t(table.rows));
    std::vector<double> ofCols(size_t(table.cols));
    if (table.rows > mostLines || table.cols > mostLines) {
        largestResiduals(table, residuals, ofRows, ofCols);
    }
    layout.rows = largestLines(ofRows, mostLines);
    layout.cols = largestLines(ofCols, mostLines);

    // Totals count the drawn rows only, so the drawn columns' widths add up to 1 whenever total is
    // positive.
    std::vector<int64_t> colTotals;
    int64_t total = 0;
    for (const int32_t c : layout.cols) {
        int64_t colTotal = 0;
        for (const int32_t r : layout.rows) {
            colTotal += table.at(r, c);
        }
        colTotals.push_back(colTotal);
        total += colTotal;
    }

    layout.tiles.reserve(layout.rows.size() * layout.cols.size());
    int64_t colsBefore = 0;
    for (size_t i = 0; i < layout.cols.size(); ++i) {
        const int32_t c = layout.cols[i];
        // With total 0, every column has x and width 0.
        const double x = total > 0 ? double(colsBefore) / double(total) : 0.0;
        const double width = total > 0 ? double(colTotals[i]) / double(total) : 0.0;
        int64_t rowsAbove = 0;
        for (const int32_t r : layout.rows) {
            MosaicTile tile;
            tile.row = r;
            tile.col = c;
            tile.count = table.at(r, c);
            tile.x = x;
            tile.width = width;
            // A column with no count leaves its tiles' y and height at 0.
            if (colTotals[i] > 0) {
                tile.y = double(rowsAbove) / double(colTotals[i]);
                tile.height = double(tile.count) / double(colTotals[i]);
            }
            tile.shade = residuals.shade(r, c);
            layout.tiles.push_back(tile);
            // The running count stacks each tile directly below the previous one in its column.
            rowsAbove += tile.count;
        }
        colsBefore += colTotals[i];
    }
    return layout;
}

} // namespace chisq
