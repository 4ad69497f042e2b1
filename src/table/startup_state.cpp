/*
 * Builds the startup grid: the fixed label row and column around one selected data cell.
 */
#include "table/startup_state.h"

#include "table/grid.h"
#include "table/labels.h"

namespace chisq {

void applyStartupState(Grid& grid, int32_t labelWidth) {
    grid.setColCount(2);
    grid.setRowCount(2);
    grid.setColWidth(0, labelWidth);
    grid.setColWidth(1, labelWidth);
    // Column first, then row.
    grid.setCell(0, 1, rowLabel(1));
    grid.setCell(1, 0, columnLabel(1));
    grid.setCurrent({1, 1});
}

} // namespace chisq
