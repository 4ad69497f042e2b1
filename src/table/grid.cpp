/*
 * Stores cell texts in `CellColumn`s that grow only as cells are written. The counts, the fixed
 * lines and the current cell are plain integers, so changing a count touches no stored text. Each
 * mutator checks the position, tells the recorder what it replaces before changing anything, makes
 * the change, and then tells the observer. The observer is skipped while `bulkDepth_` is above
 * zero; the outermost `endBulkUpdate` sends one `cellsReset` instead.
 */
#include "table/grid.h"

#include <algorithm>

namespace chisq {

EInvalidGridOperation::EInvalidGridOperation() : Exception(u"グリッドが大きすぎます") {}

EInvalidGridOperation::EInvalidGridOperation(std::u16string message)
    : Exception(std::move(message)) {}

Grid::Grid() = default;

void Grid::setColCount(int32_t count) {
    // The count is clamped before the limit test and the no-change test, so 0 and 1 behave alike.
    count = std::max(count, 1);
    if (count > maxColCount) {
        throw EInvalidGridOperation();
    }
    if (count == colCount_) {
        return;
    }
    // Widths from index `count` on are the ones dropped. For example, with 6 widths kept and a
    // count of 4, the recorder receives the widths of columns 4 and 5.
    recordShape(size_t(count));
    // Widths are not kept like texts: a column that comes back starts at the default width.
    if (widths_.size() > size_t(count)) {
        widths_.resize(count);
    }
    changeCount(colCount_, fixedCols_, &CellPos::col, count);
}

void Grid::setRowCount(int32_t count) {
    count = std::max(count, 1);
    if (count == rowCount_) {
        return;
    }
    // A row count drops no width, so the recorder gets an empty span.
    recordShape(widths_.size());
    changeCount(rowCount_, fixedRows_, &CellPos::row, count);
}

void Grid::recordShape(size_t keptWidths) {
    if (recorder_ != nullptr) {
        const std::span<const int32_t> widths(widths_);
        recorder_->shapeReplaced(shape(), widths.subspan(std::min(keptWidths, widths.size())));
    }
}

void Grid::changeCount(int32_t& lineCount, int32_t& fixedLines, int32_t CellPos::*axis,
                       int32_t count) {
    const CellPos before = current_;
    // `fixedLines` refers to `fixedCols_` or `fixedRows_`, so `current_` reads the value just
    // lowered. For example, `setRowCount(1)` with one fixed row gives 0 fixed rows and a current
    // cell of (1, 0).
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
    // A cell inside the counts whose column or row was never written reads as empty instead of
    // indexing past the stored cells.
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_ ||
        size_t(col) >= columns_.size() || size_t(row) >= columns_[col].size()) {
        return {};
    }
    return columns_[col].at(size_t(row));
}

void Grid::setCell(int32_t col, int32_t row, std::u16string_view text) {
    checkInside(col, row);
    const CellRead old = cell(col, row);
    if (old == text) {
        return;
    }
    if (recorder_ != nullptr) {
        // `old` may view the column's own stored text, which `set` can free, so the recorder must
        // take it first.
        recorder_->cellReplaced({col, row}, old);
    }
    column(col, row + 1).set(size_t(row), text);
    if (notifying()) {
        observer_->cellChanged(col, row);
    }
}

void Grid::replaceColumn(int32_t col, CellColumn&& cells) {
    // The last incoming row must lie below RowCount; an empty column is checked as row 0.
    checkInside(col, int32_t(std::max<size_t>(cells.size(), 1) - 1));
    CellColumn& target = column(col, 0);
    // Rows the counts hide keep their texts, as they would through setCell.
    for (size_t row = cells.size(); row < target.size(); ++row) {
        // Hidden rows below the new cells are carried over, so the move that follows loses none of
        // them.
        cells.append(target.at(row).view());
    }
    storeColumn(target, std::move(cells));
}

void Grid::restoreColumn(int32_t col, CellColumn&& cells) {
    checkInside(col, 0);
    storeColumn(column(col, 0), std::move(cells));
}

void Grid::storeColumn(CellColumn& target, CellColumn&& cells) {
    if (recorder_ != nullptr) {
        // The column index comes from the target's address; the old store is moved to the recorder
        // before being overwritten.
        recorder_->columnReplaced(int32_t(&target - columns_.data()), std::move(target));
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
    if (recorder_ != nullptr) {
        recorder_->widthReplaced(col, colWidth(col));
    }
    // Columns between the last stored width and `col` are filled with the default width.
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

GridShape Grid::shape() const {
    return {colCount_, rowCount_, fixedCols_, fixedRows_, current_};
}

void Grid::restoreShape(const GridShape& shape, std::span<const int32_t> droppedWidths) {
    // The recorder hears which widths this restore drops, so the restore can itself be undone.
    const size_t kept = std::min(widths_.size(), size_t(std::max(shape.colCount, 0)));
    recordShape(kept);
    widths_.resize(kept);
    if (!droppedWidths.empty()) {
        // Padding to the present ColCount places `droppedWidths` at the columns they came from.
        widths_.resize(size_t(colCount_), defaultColWidth);
        widths_.insert(widths_.end(), droppedWidths.begin(), droppedWidths.end());
    }
    const GridShape before = this->shape();
    colCount_ = shape.colCount;
    rowCount_ = shape.rowCount;
    fixedCols_ = shape.fixedCols;
    fixedRows_ = shape.fixedRows;
    current_ = shape.current;
    if (notifying()) {
        observer_->countsChanged();
        if (current_ != before.current) {
            observer_->currentCellChanged();
        }
    }
}

void Grid::beginBulkUpdate() {
    ++bulkDepth_;
}

void Grid::endBulkUpdate() {
    // An unmatched end is ignored, so the depth never goes below zero.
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
    // Both growths are capped by the counts, so a column filled to RowCount holds exactly that
    // many cells.
    growTo(columns_, size_t(col) + 1, size_t(colCount_));
    CellColumn& cells = columns_[col];
    cells.growTo(size_t(rows), size_t(rowCount_));
    return cells;
}

} // namespace chisq
