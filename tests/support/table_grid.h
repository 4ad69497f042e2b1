#pragma once

// Grids filled from a table written row by row, as a reader of the tests sees it.

#include "table/grid.h"
#include "table/row_column_editing.h"

#include <string>
#include <vector>

namespace chisq::test {

using Rows = std::vector<std::vector<std::u16string>>;

// A grid with one data row per entry of rows and one data column per text in them, labelled as
// the commands label it.
inline Grid gridWithRows(const Rows& rows, int32_t labelWidth = 64) {
    Grid grid;
    const int32_t rowCount = int32_t(rows.size());
    const int32_t colCount = rows.empty() ? 0 : int32_t(rows.front().size());
    grid.setColCount(colCount + 1);
    grid.setRowCount(rowCount + 1);
    for (int32_t c = 0; c <= colCount; ++c) {
        grid.setColWidth(c, labelWidth);
    }
    for (int32_t r = 1; r <= rowCount; ++r) {
        grid.setCell(0, r, rowLabel(r));
        for (int32_t c = 1; c <= colCount; ++c) {
            grid.setCell(c, r, rows[size_t(r - 1)][size_t(c - 1)]);
        }
    }
    for (int32_t c = 1; c <= colCount; ++c) {
        grid.setCell(c, 0, columnLabel(c));
    }
    return grid;
}

} // namespace chisq::test
