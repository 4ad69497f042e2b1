#pragma once

#include <cstdint>

namespace chisq {

// What a view needs to follow the grid. Every call comes after the change it reports.
class GridObserver {
public:
    virtual ~GridObserver() = default;
    virtual void countsChanged() = 0; // ColCount, RowCount, FixedCols or FixedRows
    virtual void cellChanged(int32_t col, int32_t row) = 0;
    virtual void columnWidthChanged(int32_t col) = 0;
    virtual void currentCellChanged() = 0;
    // Many cells at once (a load); the view redraws what it shows instead of cell by cell.
    virtual void cellsReset() = 0;
};

} // namespace chisq
