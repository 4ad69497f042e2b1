#pragma once

#include "table/cell_column.h"
#include "textio/errors.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chisq {

// What a view needs to follow the grid. Every call comes after the change it reports, and only
// for a real change (writing a cell's own text again, or setting a count it already has, is
// silent).
class GridObserver {
  public:
    virtual ~GridObserver() = default;
    virtual void countsChanged() = 0; // ColCount, RowCount, FixedCols or FixedRows
    virtual void cellChanged(int32_t col, int32_t row) = 0;
    virtual void columnWidthChanged(int32_t col) = 0;
    virtual void currentCellChanged() = 0;
    // The end of a bulk update (a load, a row or column command): anything may have changed,
    // counts, fixed lines, widths, current cell and texts alike, and nothing else was reported
    // meanwhile. The view reads the grid afresh, what it shows rather than cell by cell.
    virtual void cellsReset() = 0;
};

// The grid refused a size ("グリッドが大きすぎます"), or a write outside its counts.
class EInvalidGridOperation : public Exception {
  public:
    EInvalidGridOperation();
    explicit EInvalidGridOperation(std::u16string message);
};

struct CellPos {
    int32_t col = 0;
    int32_t row = 0;
    bool operator==(const CellPos&) const = default;
};

// The counts, the fixed lines and the current cell: what a change of a count may change at once.
struct GridShape {
    int32_t colCount = 0;
    int32_t rowCount = 0;
    int32_t fixedCols = 0;
    int32_t fixedRows = 0;
    CellPos current;
    bool operator==(const GridShape&) const = default;
};

// Hears of every change of what the grid holds before it is made, with what the change replaces,
// so that it can be taken back. The user's moves of the current cell are not changes; a count
// that moves it is, as part of the shape.
class GridRecorder {
  public:
    virtual ~GridRecorder() = default;
    virtual void cellReplaced(CellPos cell, std::u16string_view old) = 0;
    virtual void widthReplaced(int32_t col, int32_t old) = 0;
    // droppedWidths: the widths of the columns from the new ColCount on, which the grid forgets.
    virtual void shapeReplaced(const GridShape& old, std::span<const int32_t> droppedWidths) = 0;
    // The column's whole store, texts that the counts hide included.
    virtual void columnReplaced(int32_t col, CellColumn&& old) = 0;
};

// The table's only store: cell texts by (column, row), column first. ColCount and RowCount
// include the label column and row. Texts of cells that a smaller count hides are kept and come
// back when the count grows again; cells never written read as empty. Storage grows with what
// was written, not with the counts, and changing a count copies no cell.
class Grid {
  public:
    static constexpr int32_t defaultColWidth = 64;
    static constexpr int32_t defaultRowHeight = 24;
    static constexpr int32_t maxColCount = 134'217'725;

    // The platform grid's state before the window sets it up: 5 x 5, one fixed column and row,
    // current cell (1, 1).
    Grid();

    int32_t colCount() const { return colCount_; }
    int32_t rowCount() const { return rowCount_; }
    int32_t fixedCols() const { return fixedCols_; }
    int32_t fixedRows() const { return fixedRows_; }

    // A value below 1 is taken as 1; a count not above the fixed lines drops fixed lines and
    // moves the current cell to (FixedCols, FixedRows); a current cell beyond the new count moves
    // to the last column (row). A column count above maxColCount raises EInvalidGridOperation
    // and changes nothing. Columns that a count adds are defaultColWidth wide.
    void setColCount(int32_t count);
    void setRowCount(int32_t count);

    // Outside the counts every cell reads as empty (a hidden text shows again only when a count
    // brings its cell back). Writing outside the counts raises EInvalidGridOperation.
    CellRead cell(int32_t col, int32_t row) const;
    void setCell(int32_t col, int32_t row, std::u16string_view text);
    // Takes over a column of texts made elsewhere for rows 0 up to cells.size() - 1, without a
    // copy; texts that the counts hide below them are kept. Outside ColCount, or with more cells
    // than RowCount, raises EInvalidGridOperation.
    void replaceColumn(int32_t col, CellColumn&& cells);

    int32_t colWidth(int32_t col) const;
    void setColWidth(int32_t col, int32_t width); // EInvalidGridOperation outside ColCount

    CellPos current() const { return current_; }
    // A position outside the counts or inside the fixed lines is ignored, as the grid ignores a
    // click on a fixed cell.
    void setCurrent(CellPos pos);

    // Brackets a bulk change (GridBulkUpdate does it for a scope). Inside, observers hear
    // nothing; the outermost end sends one cellsReset().
    void beginBulkUpdate();
    void endBulkUpdate();

    void setObserver(GridObserver* observer) { observer_ = observer; }
    void setRecorder(GridRecorder* recorder) { recorder_ = recorder; }

    GridShape shape() const;
    // What a recorder was told, put back: the shape as it was, the widths of the columns from the
    // present ColCount on that the change dropped, and a column's whole store. Both are changes
    // the recorder hears of in turn.
    void restoreShape(const GridShape& shape, std::span<const int32_t> droppedWidths);
    void restoreColumn(int32_t col, CellColumn&& cells);

  private:
    void recordShape(size_t keptWidths);
    void storeColumn(CellColumn& target, CellColumn&& cells);
    void changeCount(int32_t& lineCount, int32_t& fixedLines, int32_t CellPos::*axis,
                     int32_t count);
    void checkInside(int32_t col, int32_t row) const;
    CellColumn& column(int32_t col, int32_t rows);
    bool notifying() const { return observer_ != nullptr && bulkDepth_ == 0; }

    int32_t colCount_ = 5;
    int32_t rowCount_ = 5;
    int32_t fixedCols_ = 1;
    int32_t fixedRows_ = 1;
    CellPos current_{1, 1};
    std::vector<CellColumn> columns_; // columns_[c] row by row; shorter than the counts allow
    std::vector<int32_t> widths_;     // widths_[c]; columns beyond it are 64 wide
    GridObserver* observer_ = nullptr;
    GridRecorder* recorder_ = nullptr;
    int bulkDepth_ = 0;
};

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
