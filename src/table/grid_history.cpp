#include "table/grid_history.h"

#include "table/progress.h"

#include <new>
#include <utility>

namespace chisq {

GridHistory::GridHistory(Grid& grid, size_t budget)
    : grid_(grid), budget_(budget), recording_(&pending_) {
    grid_.setRecorder(this);
}

GridHistory::~GridHistory() {
    grid_.setRecorder(nullptr);
}

// While an undo or redo is under way, the view it makes redraw may end an editor: that is no cut.
void GridHistory::endStep() {
    if (recording_ == nullptr) {
        recording_ = &pending_;
    } else if (recording_ == &pending_ && !pending_.empty()) {
        bytes_ += pending_.bytes();
        undo_.push_back(std::exchange(pending_, GridChanges()));
    }
}

void GridHistory::recordCommand(const std::function<void()>& command) {
    endStep();
    try {
        command();
    } catch (const ECancelled&) {
        takeBackPending();
        throw;
    } catch (...) {
        endStep();
        throw;
    }
    endStep();
}

void GridHistory::undo() {
    endStep();
    if (undo_.empty()) {
        return;
    }
    GridChanges step = std::move(undo_.back());
    undo_.pop_back();
    bytes_ -= step.bytes();
    GridChanges again = revert(std::move(step));
    if (!again.empty()) {
        bytes_ += again.bytes();
        redo_.push_back(std::move(again));
        keepWithinBudget();
    }
}

void GridHistory::redo() {
    if (!canRedo()) {
        return;
    }
    GridChanges step = std::move(redo_.back());
    redo_.pop_back();
    bytes_ -= step.bytes();
    GridChanges back = revert(std::move(step));
    if (!back.empty()) {
        bytes_ += back.bytes();
        undo_.push_back(std::move(back));
        keepWithinBudget();
    }
}

void GridHistory::clear() {
    undo_.clear();
    redo_.clear();
    pending_ = GridChanges();
    bytes_ = 0;
    recording_ = &pending_;
}

void GridHistory::cellReplaced(CellPos cell, std::u16string_view old) {
    record([&](GridChanges& changes) { changes.addCell(cell, old); });
}

void GridHistory::widthReplaced(int32_t col, int32_t old) {
    record([&](GridChanges& changes) { changes.addWidth(col, old); });
}

void GridHistory::shapeReplaced(const GridShape& old, std::span<const int32_t> droppedWidths) {
    record([&](GridChanges& changes) { changes.addShape(old, droppedWidths); });
}

void GridHistory::columnReplaced(int32_t col, CellColumn&& old) {
    record([&](GridChanges& changes) { changes.addColumn(col, std::move(old)); });
}

// The grid's change goes ahead whatever becomes of its record: a history that cannot hold it is
// given up rather than the user's command.
template <typename Change> void GridHistory::record(Change change) {
    if (recording_ == nullptr) {
        return;
    }
    try {
        if (recording_ != &pending_) {
            change(*recording_);
            return;
        }
        if (!redo_.empty()) {
            for (const GridChanges& step : redo_) {
                bytes_ -= step.bytes();
            }
            redo_.clear();
        }
        if (pending_.empty()) {
            pending_.place = grid_.current();
        }
        change(pending_);
        keepWithinBudget();
    } catch (const std::bad_alloc&) {
        clear();
        recording_ = nullptr;
    }
}

// The changes that taking a step back makes are recorded in turn: they are the step that makes
// it again. The view hears of a single cell alone and of anything more as one reset.
GridChanges GridHistory::revert(GridChanges&& step) {
    GridChanges inverse;
    inverse.place = step.place;
    recording_ = &inverse;
    try {
        if (step.singleCell()) {
            step.revert(grid_);
        } else {
            const GridBulkUpdate bulk(grid_);
            step.revert(grid_);
        }
    } catch (...) {
        clear();
        throw;
    }
    const bool kept = recording_ == &inverse;
    recording_ = &pending_;
    grid_.setCurrent(step.place);
    return kept ? std::move(inverse) : GridChanges();
}

void GridHistory::takeBackPending() {
    if (recording_ == &pending_ && !pending_.empty()) {
        revert(std::exchange(pending_, GridChanges()));
    }
    recording_ = &pending_;
}

// The oldest steps go first, those to undo before those to redo; the changes of a step still
// being made are given up whole once they alone are too many, and with them the rest of the step.
void GridHistory::keepWithinBudget() {
    while (bytes() > budget_ && !undo_.empty()) {
        bytes_ -= undo_.front().bytes();
        undo_.pop_front();
    }
    while (bytes() > budget_ && !redo_.empty()) {
        bytes_ -= redo_.front().bytes();
        redo_.pop_front();
    }
    if (pending_.bytes() > budget_) {
        pending_ = GridChanges();
        recording_ = nullptr;
    }
}

} // namespace chisq
