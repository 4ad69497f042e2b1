/*
 * Lets the row and column commands share code by turning a line and a position into the grid's
 * column-first cell address. On the row axis a line is a row and its positions run across the
 * columns; on the column axis it is the other way round.
 */
#include "table/grid_axis.h"

#include "table/grid.h"
#include "table/labels.h"

namespace chisq {

int32_t GridAxis::lineCount() const {
    return rows_ ? grid_.rowCount() : grid_.colCount();
}

int32_t GridAxis::positionCount() const {
    return rows_ ? grid_.colCount() : grid_.rowCount();
}

void GridAxis::setLineCount(int32_t count) {
    if (rows_) {
        grid_.setRowCount(count);
    } else {
        grid_.setColCount(count);
    }
}

int32_t GridAxis::selectedLine() const {
    return rows_ ? grid_.current().row : grid_.current().col;
}

CellRead GridAxis::cell(int32_t line, int32_t position) const {
    // Grid cells are addressed column first, so on the row axis the position is passed as the
    // column.
    return rows_ ? grid_.cell(position, line) : grid_.cell(line, position);
}

void GridAxis::setCell(int32_t line, int32_t position, std::u16string_view text) {
    if (rows_) {
        grid_.setCell(position, line, text);
    } else {
        grid_.setCell(line, position, text);
    }
}

std::u16string GridAxis::label(int32_t line) const {
    return rows_ ? rowLabel(line) : columnLabel(line);
}

} // namespace chisq
