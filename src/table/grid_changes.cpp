/*
 * Keeps one entry for each grid change, holding what that change replaced. Old texts are packed
 * into one column, and old shapes and old columns go into side vectors indexed by the entry's
 * value. revert replays the entries newest first through the grid's own setters, and bytes_
 * estimates the memory the history checks against its budget.
 */
#include "table/grid_changes.h"

namespace chisq {

void GridChanges::addCell(CellPos cell, std::u16string_view old) {
    if (!entries_.empty()) {
        const Entry& last = entries_.back();
        // Only the previous entry is checked: repeated edits of one cell keep its first old text,
        // but edits to A, then B, then A again record A twice.
        if (last.kind == Kind::Cell && last.col == cell.col && last.value == cell.row) {
            return;
        }
    }
    texts_.append(old);
    add(Kind::Cell, cell.col, cell.row, CellColumn::bytesFor(old));
}

void GridChanges::addWidth(int32_t col, int32_t old) {
    add(Kind::Width, col, old, 0);
}

void GridChanges::addShape(const GridShape& old, std::span<const int32_t> droppedWidths) {
    shapes_.push_back({old, {droppedWidths.begin(), droppedWidths.end()}});
    add(Kind::Shape, 0, int32_t(shapes_.size() - 1), sizeof(OldShape) + droppedWidths.size_bytes());
}

void GridChanges::addColumn(int32_t col, CellColumn&& old) {
    const size_t bytes = sizeof(CellColumn) + old.bytes();
    columns_.push_back(std::move(old));
    add(Kind::Column, col, int32_t(columns_.size() - 1), bytes);
}

void GridChanges::add(Kind kind, int32_t col, int32_t value, size_t bytes) {
    entries_.push_back({kind, col, value});
    bytes_ += sizeof(Entry) + bytes;
}

void GridChanges::revert(Grid& grid) {
    size_t text = texts_.size();
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        switch (entry->kind) {
        case Kind::Cell:
            // Old texts were appended in entry order, so walking the entries backwards takes
            // texts_ from its end.
            grid.setCell(entry->col, entry->value, texts_.at(--text));
            break;
        case Kind::Width:
            grid.setColWidth(entry->col, entry->value);
            break;
        case Kind::Shape: {
            const OldShape& old = shapes_[size_t(entry->value)];
            grid.restoreShape(old.shape, old.droppedWidths);
            break;
        }
        case Kind::Column:
            grid.restoreColumn(entry->col, std::move(columns_[size_t(entry->value)]));
            break;
        }
    }
}

} // namespace chisq
