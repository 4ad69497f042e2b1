#pragma once

#include <cstdint>

namespace chisq {

// What a view needs to follow the grid. Every call comes after the change it reports, and only
// for a real change (writing a cell's own text again, or setting a count it already has, is
// silent).
class GridObserver {
  public:
    virtual ~GridObserver() = default;
    virtual void countsChanged() = 0; // ColCount, RowCount, FixedCols or FixedRows
    virtual void cellChanged(int32_t col, int32_t row) = 0;
    virtual void columnWidthChanged(int32_t col) = 0;
    virtual void currentCellChanged() = 0;
    // The end of a bulk update (a load, a row or column command): anything may have changed,
    // counts, fixed lines, widths, current cell and texts alike, and nothing else was reported
    // meanwhile. The view reads the grid afresh, what it shows rather than cell by cell.
    virtual void cellsReset() = 0;
};

} // namespace chisq
