/*
 * Adapts the grid to Qt's table model, with each model index standing for a grid cell shifted past
 * the fixed columns and rows; headerData serves those fixed lines from grid column 0 and row 0
 * instead. The model keeps its own copies of the fixed and total counts, taken at construction and
 * again inside each reset, and registers itself as the grid's observer so that grid callbacks
 * become Qt signals. Cell text is read from the grid on every call, while background shades come
 * from a cache that is marked stale whenever the counts or any body cell change.
 */
#include "app/grid_model.h"

#include "app/message_boxes.h"
#include "app/residual_colours.h"

namespace chisq {

namespace {

QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Members start in the order they are declared, and grid_ is declared before the counts, so
// reading it here is valid; moving the count fields above grid_ would read an unbuilt grid.
GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent), fixedCols_(grid_.fixedCols()), fixedRows_(grid_.fixedRows()),
      colCount_(grid_.colCount()), rowCount_(grid_.rowCount()) {
    grid_.setObserver(this);
}

// Clears the observer before grid_ is destroyed, so the grid keeps no pointer to a model that is
// being torn down.
GridModel::~GridModel() {
    grid_.setObserver(nullptr);
}

QModelIndex GridModel::indexOf(CellPos cell) const {
    // With one fixed column and one fixed row, cell {col 3, row 2} maps to index(1, 2); a fixed
    // cell gives a negative row or column, which index() returns as invalid.
    return index(cell.row - fixedRows_, cell.col - fixedCols_);
}

CellPos GridModel::cellOf(const QModelIndex& index) const {
    return CellPos{index.column() + fixedCols_, index.row() + fixedRows_};
}

int GridModel::rowCount(const QModelIndex& parent) const {
    // The body leaves out the fixed lines: five grid rows with one fixed row give four model rows;
    // a valid parent gets 0 because the table is flat.
    return parent.isValid() ? 0 : rowCount_ - fixedRows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : colCount_ - fixedCols_;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const CellPos cell = cellOf(index);
    if (role == Qt::BackgroundRole) {
        // Worked out when first painted after a change, not at every keystroke of a burst.
        const ResidualShade shade = shading_.shadeAt(grid_, cell.col, cell.row);
        // An empty QVariant leaves the view's default background in place.
        return shade == ResidualShade::None ? QVariant() : QVariant(residualColour(shade, {}));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return {};
    }
    return toQString(grid_.cell(cell.col, cell.row));
}

void GridModel::setResidualShading(bool on) {
    shading_.setOn(on);
    reshadeAll();
}

// One count changes every expected count: every shade may change with it.
void GridModel::reshadeAll() {
    shading_.markStale();
    // In an empty body, index(-1, …) would be invalid, so no signal is sent.
    if (rowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole});
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) {
        return false;
    }
    // Called from Qt's own editor handling as well as from the cell editor: a failure must not
    // unwind through the event loop.
    const CellPos cell = cellOf(index);
    runGuarded([&] { grid_.setCell(cell.col, cell.row, value.toString().toStdU16String()); });
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Horizontal && fixedRows_ > 0) {
        return toQString(grid_.cell(section + fixedCols_, 0));
    }
    if (orientation == Qt::Vertical && fixedCols_ > 0) {
        return toQString(grid_.cell(0, section + fixedRows_));
    }
    return {};
}

void GridModel::countsChanged() {
    shading_.markStale();
    // The counts are copied between begin and end of the reset, so the view asks again only after
    // they hold the new values.
    beginResetModel();
    fixedCols_ = grid_.fixedCols();
    fixedRows_ = grid_.fixedRows();
    colCount_ = grid_.colCount();
    rowCount_ = grid_.rowCount();
    endResetModel();
    emit gridLayoutChanged();
}

void GridModel::cellChanged(int32_t col, int32_t row) {
    // Cells outside the counts the model last took are ignored.
    if (col >= colCount_ || row >= rowCount_) {
        return;
    }
    // A label-row cell updates a horizontal header section, a label-column cell updates a vertical
    // one, and a body cell updates its data; the corner cell, fixed both ways, signals nothing.
    if (row < fixedRows_ && col >= fixedCols_) {
        emit headerDataChanged(Qt::Horizontal, col - fixedCols_, col - fixedCols_);
    } else if (col < fixedCols_ && row >= fixedRows_) {
        emit headerDataChanged(Qt::Vertical, row - fixedRows_, row - fixedRows_);
    } else if (col >= fixedCols_ && row >= fixedRows_) {
        const QModelIndex changed = indexOf(CellPos{col, row});
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
        if (shading_.isOn()) {
            reshadeAll();
        }
    }
}

void GridModel::columnWidthChanged(int32_t col) {
    emit gridColumnResized(col);
}

void GridModel::currentCellChanged() {
    emit gridCurrentMoved();
}

// A bulk change may have touched anything, the counts and fixed lines included.
void GridModel::cellsReset() {
    countsChanged();
}

} // namespace chisq
