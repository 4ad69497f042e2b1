#pragma once

// Everything of a grid that a command could change, for checks that a failed command changed
// nothing.

#include "table/grid.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace chisq::test {

struct GridSnapshot {
    int32_t colCount = 0;
    int32_t rowCount = 0;
    int32_t fixedCols = 0;
    int32_t fixedRows = 0;
    CellPos current;
    std::vector<int32_t> widths;
    std::vector<std::u16string> cells; // column by column, labels included

    explicit GridSnapshot(const Grid& grid)
        : colCount(grid.colCount()), rowCount(grid.rowCount()), fixedCols(grid.fixedCols()),
          fixedRows(grid.fixedRows()), current(grid.current()) {
        for (int32_t c = 0; c < colCount; ++c) {
            widths.push_back(grid.colWidth(c));
            for (int32_t r = 0; r < rowCount; ++r) {
                cells.emplace_back(grid.cell(c, r));
            }
        }
    }
    bool operator==(const GridSnapshot&) const = default;
};

inline void PrintTo(const GridSnapshot& grid, std::ostream* os) {
    *os << grid.colCount << " x " << grid.rowCount << " grid, fixed " << grid.fixedCols << "/"
        << grid.fixedRows << ", current (" << grid.current.col << ", " << grid.current.row << ")";
}

} // namespace chisq::test
