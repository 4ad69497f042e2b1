#include "table/grid.h"

#include <algorithm>

namespace chisq {

EInvalidGridOperation::EInvalidGridOperation() : Exception(u"グリッドが大きすぎます") {}

EInvalidGridOperation::EInvalidGridOperation(std::u16string message)
    : Exception(std::move(message)) {}

Grid::Grid() = default;

void Grid::setColCount(int32_t count) {
    count = std::max(count, 1);
    if (count > maxColCount) {
        throw EInvalidGridOperation();
    }
    // Widths are not kept like texts: a column that comes back starts at the default width.
    if (widths_.size() > size_t(count)) {
        widths_.resize(count);
    }
    changeCount(colCount_, fixedCols_, &CellPos::col, count);
}

void Grid::setRowCount(int32_t count) {
    changeCount(rowCount_, fixedRows_, &CellPos::row, std::max(count, 1));
}

void Grid::changeCount(int32_t& lineCount, int32_t& fixedLines, int32_t CellPos::*axis,
                       int32_t count) {
    if (count == lineCount) {
        return;
    }
    const CellPos before = current_;
    if (count <= fixedLines) {
        fixedLines = count - 1;
        current_ = {fixedCols_, fixedRows_};
    }
    lineCount = count;
    if (current_.*axis >= count) {
        current_.*axis = count - 1;
    }
    if (notifying()) {
        observer_->countsChanged();
        if (current_ != before) {
            observer_->currentCellChanged();
        }
    }
}

CellRead Grid::cell(int32_t col, int32_t row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_ ||
        size_t(col) >= columns_.size() || size_t(row) >= columns_[col].size()) {
        return {};
    }
    return columns_[col].at(size_t(row));
}

void Grid::setCell(int32_t col, int32_t row, std::u16string_view text) {
    checkInside(col, row);
    if (cell(col, row) == text) {
        return;
    }
    column(col, row + 1).set(size_t(row), text);
    if (notifying()) {
        observer_->cellChanged(col, row);
    }
}

void Grid::replaceColumn(int32_t col, CellColumn&& cells) {
    checkInside(col, int32_t(std::max<size_t>(cells.size(), 1) - 1));
    CellColumn& target = column(col, 0);
    // Rows the counts hide keep their texts, as they would through setCell.
    for (size_t row = cells.size(); row < target.size(); ++row) {
        cells.append(target.at(row).view());
    }
    target = std::move(cells);
    if (notifying()) {
        observer_->cellsReset();
    }
}

int32_t Grid::colWidth(int32_t col) const {
    return col >= 0 && size_t(col) < widths_.size() ? widths_[col] : defaultColWidth;
}

void Grid::setColWidth(int32_t col, int32_t width) {
    checkInside(col, 0);
    if (colWidth(col) == width) {
        return;
    }
    growTo(widths_, size_t(col) + 1, size_t(colCount_), defaultColWidth);
    widths_[col] = width;
    if (notifying()) {
        observer_->columnWidthChanged(col);
    }
}

void Grid::setCurrent(CellPos pos) {
    const bool selectable = pos.col >= fixedCols_ && pos.row >= fixedRows_ && pos.col < colCount_ &&
                            pos.row < rowCount_;
    if (!selectable || pos == current_) {
        return;
    }
    current_ = pos;
    if (notifying()) {
        observer_->currentCellChanged();
    }
}

void Grid::beginBulkUpdate() {
    ++bulkDepth_;
}

void Grid::endBulkUpdate() {
    if (bulkDepth_ == 0) {
        return;
    }
    --bulkDepth_;
    if (notifying()) {
        observer_->cellsReset();
    }
}

void Grid::checkInside(int32_t col, int32_t row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) {
        throw EInvalidGridOperation(u"グリッドの範囲外のセルです");
    }
}

CellColumn& Grid::column(int32_t col, int32_t rows) {
    growTo(columns_, size_t(col) + 1, size_t(colCount_));
    CellColumn& cells = columns_[col];
    cells.growTo(size_t(rows), size_t(rowCount_));
    return cells;
}

} // namespace chisq
