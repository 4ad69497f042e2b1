#pragma once

#include "table/grid.h"

namespace chisq {

// Holds a grid in a bulk update for one scope, so that a command that stops at an exception
// still ends it and the view still hears of what the command had changed.
class GridBulkUpdate {
  public:
    explicit GridBulkUpdate(Grid& grid) : grid_(grid) { grid_.beginBulkUpdate(); }
    ~GridBulkUpdate() { grid_.endBulkUpdate(); }
    GridBulkUpdate(const GridBulkUpdate&) = delete;
    GridBulkUpdate& operator=(const GridBulkUpdate&) = delete;

  private:
    Grid& grid_;
};

} // namespace chisq
