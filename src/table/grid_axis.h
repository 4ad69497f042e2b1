#pragma once

#include "table/cell_column.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace chisq {

class Grid;

// One direction of the grid, so that the row and the column commands share their algorithms.
// A line is a row (or a column); a position is a place along it. Line 0 holds the labels,
// position 0 of every line its label.
class GridAxis {
  public:
    static GridAxis rows(Grid& grid) { return GridAxis(grid, true); }
    static GridAxis columns(Grid& grid) { return GridAxis(grid, false); }

    int32_t lineCount() const;     // RowCount (ColCount)
    int32_t positionCount() const; // ColCount (RowCount)
    void setLineCount(int32_t count);
    int32_t selectedLine() const; // the current cell's row (column)

    CellRead cell(int32_t line, int32_t position) const;
    void setCell(int32_t line, int32_t position, std::u16string_view text);
    std::u16string label(int32_t line) const; // the row (column) category label

  private:
    GridAxis(Grid& grid, bool rows) : grid_(grid), rows_(rows) {}

    Grid& grid_;
    bool rows_;
};

} // namespace chisq
