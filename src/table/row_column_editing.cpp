#include "table/row_column_editing.h"

#include "table/grid.h"
#include "table/progress.h"
#include "textio/utf.h"

#include <limits>
#include <string>

namespace chisq {
namespace {

// One direction of the grid, so that the row and the column commands share their algorithms.
// A line is a row (or a column); a position is a place along it. Line 0 holds the labels,
// position 0 of every line its label. Each cell written counts one unit on the meter, if any.
class GridAxis {
  public:
    static GridAxis rows(Grid& grid, ProgressMeter* meter = nullptr) {
        return GridAxis(grid, true, meter);
    }
    static GridAxis columns(Grid& grid, ProgressMeter* meter = nullptr) {
        return GridAxis(grid, false, meter);
    }

    // RowCount (ColCount)
    int32_t lineCount() const { return rows_ ? grid_.rowCount() : grid_.colCount(); }
    // ColCount (RowCount)
    int32_t positionCount() const { return rows_ ? grid_.colCount() : grid_.rowCount(); }

    void setLineCount(int32_t count) {
        if (rows_) {
            grid_.setRowCount(count);
        } else {
            grid_.setColCount(count);
        }
    }

    // The current cell's row (column).
    int32_t selectedLine() const { return rows_ ? grid_.current().row : grid_.current().col; }

    CellRead cell(int32_t line, int32_t position) const {
        return rows_ ? grid_.cell(position, line) : grid_.cell(line, position);
    }

    void setCell(int32_t line, int32_t position, std::u16string_view text) {
        if (rows_) {
            grid_.setCell(position, line, text);
        } else {
            grid_.setCell(line, position, text);
        }
        if (meter_ != nullptr) {
            meter_->advance();
        }
    }

    // The row (column) category label.
    std::u16string label(int32_t line) const { return rows_ ? rowLabel(line) : columnLabel(line); }

  private:
    GridAxis(Grid& grid, bool rows, ProgressMeter* meter)
        : grid_(grid), rows_(rows), meter_(meter) {}

    Grid& grid_;
    bool rows_;
    ProgressMeter* meter_;
};

// `more` lines at the end; returns the new count. A row count already at the largest integer
// cannot grow: the grid refuses it as it refuses too many columns, instead of wrapping round to a
// count below 1 and losing the table.
int32_t growBy(GridAxis axis, int32_t more) {
    if (axis.lineCount() > std::numeric_limits<int32_t>::max() - more) {
        throw EInvalidGridOperation();
    }
    axis.setLineCount(axis.lineCount() + more);
    return axis.lineCount();
}

void writeLabel(GridAxis axis, int32_t line) {
    axis.setCell(line, 0, axis.label(line));
}

void relabelAll(GridAxis axis) {
    for (int32_t line = 1; line < axis.lineCount(); ++line) {
        writeLabel(axis, line);
    }
}

void blankLine(GridAxis axis, int32_t line) {
    for (int32_t position = 1; position < axis.positionCount(); ++position) {
        axis.setCell(line, position, blankCell);
    }
}

// Lines first..last each move one step towards the end, the far end first so that no text is
// overwritten before it has been copied. Position 0 stays: labels belong to the positions.
void shiftTowardsEnd(GridAxis axis, int32_t first, int32_t last) {
    for (int32_t position = 1; position < axis.positionCount(); ++position) {
        for (int32_t line = last; line >= first; --line) {
            axis.setCell(line + 1, position, axis.cell(line, position));
        }
    }
}

// Lines first..last each move one step towards the start, the near end first.
void shiftTowardsStart(GridAxis axis, int32_t first, int32_t last) {
    for (int32_t position = 1; position < axis.positionCount(); ++position) {
        for (int32_t line = first; line <= last; ++line) {
            axis.setCell(line - 1, position, axis.cell(line, position));
        }
    }
}

// The line count has just grown by one, and the new last line has blank cells. Unless the
// selected line was the last data line (or no data line is selected), the lines below the
// selected one move on by one and the line directly after it becomes the blank one.
void insertBlankLineAfter(GridAxis axis, int32_t selected) {
    const int32_t count = axis.lineCount();
    if (selected <= 0 || selected >= count - 2) {
        return;
    }
    shiftTowardsEnd(axis, selected + 1, count - 2);
    blankLine(axis, selected + 1);
}

// The last line keeps its texts out of sight; the only data line is never removed.
void deleteSelectedLine(GridAxis axis) {
    const int32_t selected = axis.selectedLine();
    if (selected >= 1 && selected < axis.lineCount() - 1) {
        shiftTowardsStart(axis, selected + 1, axis.lineCount() - 1);
    }
    if (selected >= 1 && axis.lineCount() > 2) {
        axis.setLineCount(axis.lineCount() - 1);
    }
    relabelAll(axis);
}

} // namespace

std::u16string rowLabel(int32_t n) {
    return u"行カテゴリー " + decimalText(n);
}

std::u16string columnLabel(int32_t n) {
    return u"列カテゴリー " + decimalText(n);
}

void applyStartupState(Grid& grid, int32_t labelWidth) {
    grid.setColCount(2);
    grid.setRowCount(2);
    grid.setColWidth(0, labelWidth);
    grid.setColWidth(1, labelWidth);
    grid.setCell(0, 1, rowLabel(1));
    grid.setCell(1, 0, columnLabel(1));
    grid.setCurrent({1, 1});
}

void appendRows(Grid& grid, int32_t count, ProgressMeter* meter) {
    GridBulkUpdate bulk(grid);
    const GridAxis rows = GridAxis::rows(grid, meter);
    const int32_t end = growBy(rows, count);
    for (int32_t row = end - count; row < end; ++row) {
        writeLabel(rows, row);
        blankLine(rows, row);
    }
}

void appendColumns(Grid& grid, int32_t count, int32_t labelWidth, ProgressMeter* meter) {
    GridBulkUpdate bulk(grid);
    const GridAxis columns = GridAxis::columns(grid, meter);
    const int32_t end = growBy(columns, count);
    for (int32_t col = end - count; col < end; ++col) {
        grid.setColWidth(col, labelWidth);
    }
    relabelAll(columns);
    for (int32_t col = end - count; col < end; ++col) {
        blankLine(columns, col);
    }
}

void addRow(Grid& grid) {
    GridBulkUpdate bulk(grid);
    const int32_t selected = GridAxis::rows(grid).selectedLine();
    appendRows(grid, 1);
    insertBlankLineAfter(GridAxis::rows(grid), selected);
}

void addColumn(Grid& grid, int32_t labelWidth) {
    GridBulkUpdate bulk(grid);
    const int32_t selected = GridAxis::columns(grid).selectedLine();
    appendColumns(grid, 1, labelWidth);
    insertBlankLineAfter(GridAxis::columns(grid), selected);
}

void deleteRow(Grid& grid) {
    GridBulkUpdate bulk(grid);
    deleteSelectedLine(GridAxis::rows(grid));
}

void deleteColumn(Grid& grid) {
    GridBulkUpdate bulk(grid);
    deleteSelectedLine(GridAxis::columns(grid));
}

} // namespace chisq
