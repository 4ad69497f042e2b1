#pragma once

#include "table/cell_column.h"
#include "table/grid.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace chisq {

// What one step did to a grid, as its recorder heard it: for every change, what it replaced, and
// nothing of what the step left alone. A cell edited many times in a row keeps only the text it
// had first, so an editor that writes every keystroke costs one old text.
class GridChanges {
  public:
    bool empty() const { return entries_.empty(); }
    // The memory it holds, about.
    size_t bytes() const { return bytes_; }
    // One text and nothing else: the view hears of it alone, without a redraw of everything.
    bool singleCell() const { return entries_.size() == 1 && entries_[0].kind == Kind::Cell; }

    // The current cell when the step began: where the user sees it taken back or made again.
    CellPos place;

    void addCell(CellPos cell, std::u16string_view old);
    void addWidth(int32_t col, int32_t old);
    void addShape(const GridShape& old, std::span<const int32_t> droppedWidths);
    void addColumn(int32_t col, CellColumn&& old);

    // Puts back what the changes replaced, the last first, which leaves the grid as it was before
    // the step. The old columns move back into the grid, so the changes are spent.
    void revert(Grid& grid);

  private:
    enum class Kind : uint8_t { Cell, Width, Shape, Column };
    // value: a Cell's row, a Width's old width, the index into shapes_ or columns_.
    struct Entry {
        Kind kind;
        int32_t col;
        int32_t value;
    };
    struct OldShape {
        GridShape shape;
        std::vector<int32_t> droppedWidths;
    };

    void add(Kind kind, int32_t col, int32_t value, size_t bytes);

    std::vector<Entry> entries_;
    CellColumn texts_; // the old texts of the Cell entries, in their order
    std::vector<OldShape> shapes_;
    std::vector<CellColumn> columns_;
    size_t bytes_ = 0;
};

} // namespace chisq
