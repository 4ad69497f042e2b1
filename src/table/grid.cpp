#include "table/grid.h"

#include "table/grid_observer.h"

#include <algorithm>

namespace chisq {
namespace {

// Grows a vector to hold index size - 1. A vector filled from empty doubles its capacity but
// stops at the count the grid can show, so a column filled to the row count holds exactly that
// many cells; past that it grows by an eighth, so that adding row after row still copies each
// column only now and then.
template <typename T>
void growTo(std::vector<T>& items, size_t size, size_t limit, const T& fill = T()) {
    if (items.size() >= size) {
        return;
    }
    const size_t capacity = items.capacity();
    if (capacity < size) {
        items.reserve(std::max({size, std::min(2 * capacity, limit), capacity + capacity / 8}));
    }
    items.resize(size, fill);
}

} // namespace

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

std::u16string_view Grid::cell(int32_t col, int32_t row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_ ||
        size_t(col) >= columns_.size()) {
        return {};
    }
    const std::vector<CellText>& column = columns_[col];
    return size_t(row) < column.size() ? column[row].view() : std::u16string_view();
}

void Grid::setCell(int32_t col, int32_t row, std::u16string_view text) {
    checkInside(col, row);
    if (cell(col, row) == text) {
        return;
    }
    // Copied before the storage grows: the text may be a view of another cell of this grid.
    store(col, row, CellText(text));
}

void Grid::setCell(int32_t col, int32_t row, CellText&& text) {
    checkInside(col, row);
    if (cell(col, row) == text.view()) {
        return;
    }
    store(col, row, std::move(text));
}

void Grid::store(int32_t col, int32_t row, CellText&& text) {
    slot(col, row) = std::move(text);
    if (notifying()) {
        observer_->cellChanged(col, row);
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

CellText& Grid::slot(int32_t col, int32_t row) {
    growTo(columns_, size_t(col) + 1, size_t(colCount_));
    std::vector<CellText>& column = columns_[col];
    growTo(column, size_t(row) + 1, size_t(rowCount_));
    return column[row];
}

} // namespace chisq
