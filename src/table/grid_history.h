#pragma once

#include "table/grid.h"
#include "table/grid_changes.h"

#include <cstddef>
#include <deque>
#include <functional>

namespace chisq {

// Undo and redo for a grid. Every change the grid makes is kept, as what it replaced, until it is
// taken back or the budget pushes it out; commands and the cell editor cut the changes into
// steps. Undo takes back the last step, redo makes the last step undone again; any other change
// ends what redo could make again. All steps together hold at most `budget` bytes: past it the
// oldest go, and a step that alone needs more is not kept, nor anything before it.
class GridHistory : private GridRecorder {
  public:
    // Enough for a paste of about two million counts, or a load that replaces a table of eight
    // million counts (or 1.6 million other short texts).
    static constexpr size_t defaultBudget = size_t(32) << 20;

    // Becomes the grid's recorder for its lifetime.
    explicit GridHistory(Grid& grid, size_t budget = defaultBudget);
    ~GridHistory() override;
    GridHistory(const GridHistory&) = delete;
    GridHistory& operator=(const GridHistory&) = delete;

    // The changes since the last cut become a step (none when there were none).
    void endStep();
    // Runs a command and keeps its changes as a step of their own. A command the user cancelled
    // (ECancelled) is taken back whole, as far as the history holds it, and leaves no step.
    void recordCommand(const std::function<void()>& command);

    bool canUndo() const { return !undo_.empty() || !pending_.empty(); }
    bool canRedo() const { return !redo_.empty() && pending_.empty(); }
    void undo();
    void redo();

    // Forgets every step: the grid as it is now is where undo stops.
    void clear();

    // What the steps hold now, about.
    size_t bytes() const { return bytes_ + pending_.bytes(); }

  private:
    void cellReplaced(CellPos cell, std::u16string_view old) override;
    void widthReplaced(int32_t col, int32_t old) override;
    void shapeReplaced(const GridShape& old, std::span<const int32_t> droppedWidths) override;
    void columnReplaced(int32_t col, CellColumn&& old) override;

    template <typename Change> void record(Change change);
    GridChanges revert(GridChanges&& step);
    void takeBackPending();
    void keepWithinBudget();

    Grid& grid_;
    size_t budget_;
    GridChanges pending_;          // the changes since the last cut
    GridChanges* recording_;       // pending_, the changes an undo or redo makes, or none
    std::deque<GridChanges> undo_; // the oldest first
    std::deque<GridChanges> redo_; // the next to make again last
    size_t bytes_ = 0;             // of undo_ and redo_
};

} // namespace chisq
