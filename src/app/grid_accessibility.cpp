/*
 * Installs a Qt accessibility factory that gives the grid view a table interface of its own and
 * the main window a plain window role. The table hands out one cell object per place, registering
 * each with QAccessible and keeping its id under a key packed from row and column, while a second
 * map orders the kept cells by when they were last asked for. Once more than keptCells are kept, a
 * zero-delay timer deletes the least recently asked for down to half that number. A model change
 * other than changed data, and the table's own end, delete every kept cell.
 * announceCurrentCellFocus reaches the current cell through that same table, so the events it
 * sends name the cell objects a reader already holds.
 */
#include "app/grid_accessibility.h"

#include "app/grid_view.h"
#include "app/t_form1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

namespace chisq {

namespace {

// Qt's own table interface keeps every cell a reader has asked for, each holding a persistent
// index of the model, until the view goes or the model is reset. Qt hashes an index by little
// more than its row and column, so many kept cells of one table crowd together in that hash, and
// dropping them one by one when the window closes takes time that grows with their square. The
// grid's cells here know their place by row and column alone (the model only ever resets, which
// drops them all), and no more are kept than this: the least recently asked for go first.
constexpr size_t keptCells = 4096;

// A place in the grid as the reader sees it: row -1 is the label row, column -1 the label column.
struct Place {
    // Defaults to the first body cell; -1 in either field marks a label.
    int row = 0;
    int column = 0;
};

// Moves each coordinate up by one so the label index -1 becomes 0, then puts the row in the high
// 32 bits and the column in the low; e.g. row 2, column -1 gives (3 << 32) | 0 = 12884901888, so
// places from -1 upward never share a key.
int64_t keyOf(Place place) {
    return int64_t(place.row + 1) << 32 | uint32_t(place.column + 1);
}

// The label row is the view's horizontal header and the label column its vertical one; each counts
// only while its header is not hidden, which shifts the child numbering.
bool labelRowShown(const QTableView& view) {
    return !view.horizontalHeader()->isHidden();
}

bool labelColumnShown(const QTableView& view) {
    return !view.verticalHeader()->isHidden();
}

// On the screen, in global coordinates.
QRect globalRect(const QWidget& widget, const QRect& rect) {
    // E.g. a widget whose origin is at (100, 50) on screen turns (10, 10, 20, 20) into (110, 60,
    // 20, 20).
    return rect.translated(widget.mapToGlobal(QPoint(0, 0)));
}

// One cell, label or the corner where the labels meet.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    // The view is held through a QPointer, so once the view is destroyed view_ reads null and
    // isValid() turns false instead of reaching a deleted widget.
    CellAccessible(QTableView& view, Place place) : view_(&view), place_(place) {}

    Place place() const { return place_; }
    const QTableView* view() const { return view_; }

    // Only upper bounds are checked: the labels and corner sit below zero and stay valid while the
    // view lives, but a body place beyond the model's current row or column count turns invalid
    // once rows or columns go.
    bool isValid() const override {
        return view_ != nullptr && place_.row < view_->model()->rowCount() &&
               place_.column < view_->model()->columnCount();
    }
    // A cell has no QObject of its own; it reaches its grid through parent().
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

    // Only the name is answered: a body cell gives the model's display text, a column label the
    // horizontal header text, a row label the vertical header text, and the corner nothing.
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !isValid()) {
            return {};
        }
        const QAbstractItemModel& model = *view_->model();
        if (isBodyCell()) {
            return model.data(modelIndex(), Qt::DisplayRole).toString();
        }
        if (place_.row < 0 && place_.column >= 0) {
            return model.headerData(place_.column, Qt::Horizontal, Qt::DisplayRole).toString();
        }
        if (place_.column < 0 && place_.row >= 0) {
            return model.headerData(place_.row, Qt::Vertical, Qt::DisplayRole).toString();
        }
        return {};
    }

    // A label is measured from its header section's position and size inside that header's
    // viewport; the corner spans from inside the view's frame as wide as the row labels and as
    // tall as the column labels, e.g. frame 1, labels 40 wide and 24 tall give (1, 1, 40, 24)
    // before moving on screen.
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        if (isBodyCell()) {
            return globalRect(*view_->viewport(), view_->visualRect(modelIndex()));
        }
        const QHeaderView* columns = view_->horizontalHeader();
        const QHeaderView* rows = view_->verticalHeader();
        if (place_.row < 0 && place_.column >= 0) {
            return globalRect(*columns->viewport(),
                              QRect(columns->sectionViewportPosition(place_.column), 0,
                                    columns->sectionSize(place_.column), columns->height()));
        }
        if (place_.column < 0 && place_.row >= 0) {
            return globalRect(*rows->viewport(),
                              QRect(0, rows->sectionViewportPosition(place_.row), rows->width(),
                                    rows->sectionSize(place_.row)));
        }
        return globalRect(*view_, QRect(view_->frameWidth(), view_->frameWidth(), rows->width(),
                                        columns->height()));
    }

    // The corner where the labels meet is the one place that is neither cell nor header, so it is
    // a plain pane.
    QAccessible::Role role() const override {
        if (isBodyCell()) {
            return QAccessible::Cell;
        }
        if (place_.row < 0 && place_.column >= 0) {
            return QAccessible::ColumnHeader;
        }
        if (place_.column < 0 && place_.row >= 0) {
            return QAccessible::RowHeader;
        }
        return QAccessible::Pane;
    }

    // Focused only while the grid itself has the keyboard focus: once Tab has moved it on, the
    // current cell is no longer where the user is.
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // A cell scrolled out of the view reports itself invisible; labels and the corner get no
        // other flags.
        const QRect shown = globalRect(*view_, view_->rect());
        state.invisible = !shown.intersects(rect());
        if (isBodyCell()) {
            state.selectable = true;
            state.focusable = true;
            state.selected = isSelected();
            state.focused = view_->hasFocus() && view_->currentIndex() == modelIndex();
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Only body cells offer the table cell interface; labels and the corner answer as plain
        // interfaces, which also keeps the negative indices below out of a reader's reach.
        if (type == QAccessible::TableCellInterface && isBodyCell()) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        return nullptr;
    }

    bool isSelected() const override {
        return isValid() && view_->selectionModel()->isSelected(modelIndex());
    }
    // No spans: each cell covers exactly one row and one column.
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    int columnIndex() const override { return place_.column; }
    int rowIndex() const override { return place_.row; }
    // The label above this cell is the label row's entry at the same column, and none while the
    // label row is hidden.
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        return labelOf(labelRowShown(*view_), Place{-1, place_.column});
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        return labelOf(labelColumnShown(*view_), Place{place_.row, -1});
    }
    QAccessibleInterface* table() const override { return parent(); }

  private:
    bool isBodyCell() const { return place_.row >= 0 && place_.column >= 0; }
    QModelIndex modelIndex() const { return view_->model()->index(place_.row, place_.column); }

    // Finds the label through the grid's child numbering rather than making one here, so the
    // reader gets the same registered object child() hands out; with both labels shown and 3 model
    // columns the width is 4, and the label of column 2, place (-1, 2), is child (-1 + 1) * 4 + 2
    // + 1 = 3.
    QList<QAccessibleInterface*> labelOf(bool shown, Place label) const {
        QAccessibleInterface* grid = parent();
        if (!shown || grid == nullptr) {
            return {};
        }
        const int labelColumns = labelColumnShown(*view_) ? 1 : 0;
        const int labelRows = labelRowShown(*view_) ? 1 : 0;
        const int width = view_->model()->columnCount() + labelColumns;
        return {grid->child((label.row + labelRows) * width + label.column + labelColumns)};
    }

    QPointer<QTableView> view_;
    Place place_;
};

// The grid as a table. Its children are numbered as Qt's item views number them in their focus
// and selection events: the label row first, the label column first in each row, each only
// while it is shown.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit GridAccessible(QTableView* view)
        : QAccessibleWidget(view, QAccessible::Table), trimTimer_(std::make_unique<QObject>()) {}
    // The kept cells are registered with QAccessible and point at this view, so they are deleted
    // before the table goes.
    ~GridAccessible() override { dropCells(); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override {
        // E.g. 10 rows and 3 columns with both labels shown make 11 * 4 = 44 children.
        return (rowCount() + labelRows()) * (columnCount() + labelColumns());
    }

    // Inverts the numbering of indexOfChild(); with width 4 and both labels shown, index 5 gives
    // row 5 / 4 - 1 = 0 and column 5 % 4 - 1 = 0, the first body cell. The zero-width test guards
    // the division.
    QAccessibleInterface* child(int index) const override {
        const int width = columnCount() + labelColumns();
        if (index < 0 || index >= childCount() || width == 0) {
            return nullptr;
        }
        return cell(Place{index / width - labelRows(), index % width - labelColumns()});
    }

    // Only a cell object made for this same view has a place among the children; any other
    // interface is answered with -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cell = dynamic_cast<const CellAccessible*>(child);
        if (cell == nullptr || cell->view() != view()) {
            return -1;
        }
        const Place place = cell->place();
        return (place.row + labelRows()) * (columnCount() + labelColumns()) + place.column +
               labelColumns();
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // The point arrives in global coordinates and is mapped into the viewport, so only body
        // cells are found; a point over a label or outside the cells gives null.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }

    // Null while another widget has the keyboard focus, matching the cells' own focused state.
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = view()->currentIndex();
        if (!view()->hasFocus() || !current.isValid()) {
            return nullptr;
        }
        return cellAt(current.row(), current.column());
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    int columnCount() const override { return view()->model()->columnCount(); }
    int rowCount() const override { return view()->model()->rowCount(); }
    QString columnDescription(int column) const override {
        return view()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int row) const override {
        return view()->model()->headerData(row, Qt::Vertical).toString();
    }

    // Body cells only: labels and places outside the model give null.
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
            return nullptr;
        }
        return cell(Place{row, column});
    }

    int selectedCellCount() const override {
        // Counts every selected index, one per selected cell.
        return int(view()->selectionModel()->selectedIndexes().size());
    }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : view()->selectionModel()->selectedIndexes()) {
            cells.append(cellAt(index.row(), index.column()));
        }
        return cells;
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    // Holds only columns whose every row is selected, as QItemSelectionModel::selectedColumns
    // reports them; selectedRows works the same way for rows.
    QList<int> selectedColumns() const override {
        QList<int> columns;
        for (const QModelIndex& index : view()->selectionModel()->selectedColumns()) {
            columns.append(index.column());
        }
        return columns;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const QModelIndex& index : view()->selectionModel()->selectedRows()) {
            rows.append(index.row());
        }
        return rows;
    }
    bool isColumnSelected(int column) const override {
        return view()->selectionModel()->isColumnSelected(column, QModelIndex());
    }
    bool isRowSelected(int row) const override {
        return view()->selectionModel()->isRowSelected(row, QModelIndex());
    }
    // The user selects in the grid itself, where the selection follows the grid's own rules.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    // A changed text keeps every cell where it is; anything else moves them.
    void modelChange(QAccessibleTableModelChangeEvent* event) override {
        // Dropping deletes the cell objects; a reader that asks again gets new ones at the places
        // that now hold.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) {
            dropCells();
        }
    }

  private:
    // id is the registration of the cell with QAccessible; age is the value of lastAge_ at its
    // last request and is also its key in byAge_.
    struct Kept {
        QAccessible::Id id;
        uint64_t age;
    };

    // The widget is the QTableView passed at construction.
    QTableView* view() const { return static_cast<QTableView*>(widget()); }
    int labelRows() const { return labelRowShown(*view()) ? 1 : 0; }
    int labelColumns() const { return labelColumnShown(*view()) ? 1 : 0; }

    // A place asked for before is found by its key; a new one is made and registered. Either way
    // it gets a fresh age, so a second request for a kept cell erases its old entry in byAge_ and
    // moves it to the newest end.
    QAccessibleInterface* cell(Place place) const {
        const int64_t key = keyOf(place);
        auto found = kept_.find(key);
        if (found == kept_.end()) {
            const QAccessible::Id id =
                QAccessible::registerAccessibleInterface(new CellAccessible(*view(), place));
            found = kept_.emplace(key, Kept{id, 0}).first;
        } else {
            byAge_.erase(found->second.age);
        }
        found->second.age = ++lastAge_;
        byAge_.emplace(lastAge_, key);
        trimLater();
        return QAccessible::accessibleInterface(found->second.id);
    }

    // A reader holds a cell it was just given until its next request, so cells are let go only
    // once the event loop runs again.
    void trimLater() const {
        // Schedules at most one trim at a time, and only once more than keptCells are kept.
        if (kept_.size() <= keptCells || trimPending_) {
            return;
        }
        trimPending_ = true;
        QTimer::singleShot(0, trimTimer_.get(), [this] { trim(); });
    }

    // byAge_ is ordered by age, so its first entry is the cell asked for least recently; e.g. with
    // 4097 kept, 2049 are deleted and 2048 remain.
    void trim() const {
        trimPending_ = false;
        while (kept_.size() > keptCells / 2) {
            const auto oldest = byAge_.begin();
            const auto found = kept_.find(oldest->second);
            QAccessible::deleteAccessibleInterface(found->second.id);
            kept_.erase(found);
            byAge_.erase(oldest);
        }
    }

    // lastAge_ is left as it is, so ages keep rising across drops.
    void dropCells() const {
        for (const auto& [key, kept] : kept_) {
            QAccessible::deleteAccessibleInterface(kept.id);
        }
        kept_.clear();
        byAge_.clear();
    }

    // kept_ and byAge_ always hold the same cells, one by key and one by age; they are mutable
    // because cells are made inside the const accessors the reader calls.
    mutable std::unordered_map<int64_t, Kept> kept_;
    mutable std::map<uint64_t, int64_t> byAge_;
    mutable uint64_t lastAge_ = 0;
    mutable bool trimPending_ = false;
    // A trim still to come ends with the table.
    std::unique_ptr<QObject> trimTimer_;
};

// Classes are matched by their exact class name; returning null leaves the object to Qt's other
// factories and its own interfaces.
QAccessibleInterface* windowAccessible(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    if (className == QLatin1String(GridView::staticMetaObject.className())) {
        return new GridAccessible(static_cast<QTableView*>(widget));
    }
    if (className == QLatin1String(TForm1::staticMetaObject.className())) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void installWindowAccessibility() {
    // The static is initialised only once, so the factory is installed once however often this
    // runs.
    static const bool installed = [] {
        QAccessible::installFactory(windowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceCurrentCellFocus(QTableView& view, bool focused) {
    // With no reader active nothing is sent, so no cell objects are made for nobody.
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(&view);
    QAccessibleTableInterface* table = grid == nullptr ? nullptr : grid->tableInterface();
    const QModelIndex current = view.currentIndex();
    if (table == nullptr || !current.isValid()) {
        return;
    }
    QAccessibleInterface* cell = table->cellAt(current.row(), current.column());
    // The focus event goes out only when the grid gains the keyboard focus; the state change goes
    // out both ways, and the cell's own state() then tells whether it is focused.
    if (focused) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessible::State changed;
    changed.focused = true;
    QAccessibleStateChangeEvent change(cell, changed);
    QAccessible::updateAccessibility(&change);
}

} // namespace chisq
