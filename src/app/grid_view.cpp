#include "app/grid_view.h"

#include "app/cell_edit_delegate.h"
#include "app/handler_guard.h"

#include <QHeaderView>
#include <QTimer>

namespace chisq {

namespace {

// Fixed lines are shown by the headers: drawn like buttons, never selected, never resized by
// the user, text placed like the cells'.
void setUpHeader(QHeaderView* header) {
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(1);
}

} // namespace

GridView::GridView(QWidget* parent) : QTableView(parent), model_(new GridModel(this)) {
    setModel(model_);
    setItemDelegate(new CellEditDelegate(model_, this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setRangeSelect(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setUpHeader(horizontalHeader());
    setUpHeader(verticalHeader());
    verticalHeader()->setDefaultSectionSize(Grid::defaultRowHeight);
    horizontalHeader()->setFixedHeight(Grid::defaultRowHeight);

    connect(model_, &GridModel::gridLayoutChanged, this, &GridView::followGridLayout);
    connect(model_, &GridModel::gridColumnResized, this, &GridView::followColumnWidth);
    connect(model_, &GridModel::gridCurrentMoved, this, &GridView::followCurrentCell);
    connect(
        selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { runGuarded([&] { moveGridCurrentTo(current); }); });
    followGridLayout();
}

void GridView::setRangeSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                        : QAbstractItemView::SingleSelection);
}

void GridView::setEditing(bool on) {
    // Not SelectedClicked: its delayed editor swallows the keys typed right after a click on
    // the current cell.
    const EditTriggers editing =
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed;
    setEditTriggers(on ? editTriggers() | editing : editTriggers() & ~editing);
}

void GridView::setEditorMode(bool on) {
    setEditTriggers(on ? editTriggers() | QAbstractItemView::AnyKeyPressed
                       : editTriggers() & ~QAbstractItemView::AnyKeyPressed);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (hint != QAbstractItemDelegate::EditNextItem &&
        hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

void GridView::followGridLayout() {
    horizontalHeader()->setVisible(grid().fixedRows() > 0);
    verticalHeader()->setVisible(grid().fixedCols() > 0);
    followColumnWidths();
    followCurrentCell();
}

// The columns share one width almost always, so the header's default size carries it and only
// the exceptions are set one by one.
void GridView::followColumnWidths() {
    const Grid& g = grid();
    if (g.fixedCols() > 0) {
        verticalHeader()->setFixedWidth(g.colWidth(0));
    }
    horizontalHeader()->setDefaultSectionSize(g.colWidth(g.fixedCols()));
    for (int32_t col = g.fixedCols() + 1; col < g.colCount(); ++col) {
        followColumnWidth(col);
    }
}

void GridView::followColumnWidth(int32_t gridColumn) {
    const int section = model_->modelColumnOf(gridColumn);
    const int width = grid().colWidth(gridColumn);
    if (section < 0) {
        verticalHeader()->setFixedWidth(width);
    } else if (section < model_->columnCount() &&
               horizontalHeader()->sectionSize(section) != width) {
        resizeSectionQuietly(section, width);
    }
}

// With its updates off the header only records a new size; with them on it works out where the
// section stands on the screen each time, which over a load of many columns is quadratic. The
// header is drawn again once control is back in the event loop.
void GridView::resizeSectionQuietly(int section, int width) {
    QHeaderView* header = horizontalHeader();
    if (header->updatesEnabled()) {
        header->setUpdatesEnabled(false);
        QTimer::singleShot(0, header, [header] { header->setUpdatesEnabled(true); });
    }
    header->resizeSection(section, width);
}

void GridView::followCurrentCell() {
    const QModelIndex target = model_->indexOf(grid().current());
    if (target.isValid() && target != currentIndex()) {
        setCurrentIndex(target);
    }
}

void GridView::moveGridCurrentTo(const QModelIndex& current) {
    if (!current.isValid()) {
        return;
    }
    const CellPos cell = model_->cellOf(current);
    if (cell != grid().current()) {
        grid().setCurrent(cell);
    }
}

} // namespace chisq
