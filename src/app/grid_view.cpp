#include "app/grid_view.h"

#include "app/cell_drawing.h"
#include "app/grid_accessibility.h"
#include "app/grid_commands.h"
#include "app/label_header.h"
#include "app/message_boxes.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

namespace chisq {

namespace {

// A column's width and a row's height leave out the grid line that follows them.
constexpr int gridLineWidth = 1;

// Puts the cell the scroll bar names first in view, whole. Returns whether that moved the view.
bool alignWithScrollBar(QHeaderView* header, const QScrollBar* bar) {
    if (header->count() == 0) {
        return false;
    }
    const int first = header->logicalIndex(std::min(bar->value(), header->count() - 1));
    const int offset = header->sectionPosition(first);
    if (first < 0 || header->offset() == offset) {
        return false;
    }
    header->setOffset(offset);
    return true;
}

} // namespace

// Fixed lines are shown by the headers, so they stay in view and cannot be selected.
void GridView::setResidualShading(bool on) {
    model_->setResidualShading(on);
    if (legend_ != nullptr) {
        legend_->refresh();
        legend_->setVisible(on);
    }
}

void GridView::placeShadingLegend(const QRect& geometry) {
    legend_ = new ResidualLegend(model_->residualShading(), model_->grid(), parentWidget());
    legend_->setGeometry(geometry);
    // The legend's reason follows the counts as the cells' shades do.
    const auto follow = [this] {
        if (legend_->isVisible()) {
            legend_->refresh();
        }
    };
    connect(model_, &QAbstractItemModel::dataChanged, legend_, follow);
    connect(model_, &QAbstractItemModel::modelReset, legend_, follow);
}

GridView::GridView(QWidget* parent)
    : QTableView(parent), model_(new GridModel(this)), commands_(new GridCommands(*this)) {
    // What a screen reader names the grid by.
    setAccessibleName(QStringLiteral("分割表"));
    setHorizontalHeader(new LabelHeader(Qt::Horizontal, this));
    setVerticalHeader(new LabelHeader(Qt::Vertical, this));
    setModel(model_);
    setItemDelegate(new CellDrawingDelegate(model_, this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setRangeSelect(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    watchCornerCell();
    addHistoryKeys();
    // The grid scrolls by whole cells, and only when a scroll bar's thumb is let go.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    horizontalScrollBar()->setTracking(false);
    verticalScrollBar()->setTracking(false);
    verticalHeader()->setDefaultSectionSize(Grid::defaultRowHeight + gridLineWidth);
    horizontalHeader()->setFixedHeight(Grid::defaultRowHeight + gridLineWidth);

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

// Undo and redo work wherever the focus is in the window, on a button just clicked as well. An open
// cell editor claims the keys it knows for its own undo and redo before they get here; any other
// reaching the grid while it edits is left alone.
void GridView::addHistoryKeys() {
    const auto addKey = [this](QKeyCombination keys, void (GridCommands::*command)()) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command] {
            if (state() != QAbstractItemView::EditingState) {
                (commands_->*command)();
            }
        });
    };
    addKey(Qt::CTRL | Qt::Key_Z, &GridCommands::undo);
    addKey(Qt::CTRL | Qt::Key_Y, &GridCommands::redo);
    addKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Z, &GridCommands::redo);
}

// The cut comes before the editor opens: the key that opens it is typed into it at once. The view
// also tries an edit at every move of the current cell, which opens nothing and cuts nothing.
bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (state() != QAbstractItemView::EditingState && (editTriggers() & trigger)) {
        history().endStep();
    }
    return QTableView::edit(index, trigger, event);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const bool tabbing = hint == QAbstractItemDelegate::EditNextItem ||
                         hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, tabbing ? QAbstractItemDelegate::NoHint : hint);
    history().endStep();
    if (tabbing) {
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
    }
}

// Delete and Backspace edit the current cell as every other key does: they open its editor and
// act in it. With no editor open, Ctrl+V pastes a block of cells and Shift+F10 opens the grid's
// menu (the Menu key comes as a context menu event of its own).
void GridView::keyPressEvent(QKeyEvent* event) {
    const bool editing = state() == QAbstractItemView::EditingState;
    if (!editing && event->matches(QKeySequence::Paste)) {
        commands_->paste();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        showMenuAtCurrentCell();
        return;
    }
    const bool erasing = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (erasing && modifiers == Qt::NoModifier && !editing &&
        edit(currentIndex(), QAbstractItemView::AnyKeyPressed, event)) {
        return;
    }
    QTableView::keyPressEvent(event);
}

// A screen reader follows the keyboard focus into and out of the grid at its current cell.
void GridView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    announceCurrentCellFocus(*this, true);
}

void GridView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    announceCurrentCellFocus(*this, false);
}

// Opened by the mouse, the menu comes up where it was clicked; by a key, at the current cell.
void GridView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        commands_->showMenu(event->globalPos());
    } else {
        showMenuAtCurrentCell();
    }
}

void GridView::showMenuAtCurrentCell() {
    const QRect cell = visualRect(currentIndex());
    const QPoint at = viewport()->rect().contains(cell.center()) ? cell.center() : QPoint(0, 0);
    commands_->showMenu(viewport()->mapToGlobal(at));
}

// The selection is the current cell and nothing else: a click beside the cells, or a Ctrl+click
// on the selected cell, leaves it as it is.
QItemSelectionModel::SelectionFlags GridView::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    if (selectionMode() == QAbstractItemView::SingleSelection &&
        (!index.isValid() ||
         command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))) {
        return QItemSelectionModel::NoUpdate;
    }
    return command;
}

void GridView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    keepFirstCellsWhole();
}

void GridView::updateGeometries() {
    QTableView::updateGeometries();
    keepFirstCellsWhole();
}

// At the end of its scroll bar Qt lines the last cell up with the far edge of the grid and cuts
// the first cell in view. The grid shows its first cells in view whole, always, and leaves room
// after the last one instead.
void GridView::keepFirstCellsWhole() {
    const bool columnsMoved = alignWithScrollBar(horizontalHeader(), horizontalScrollBar());
    const bool rowsMoved = alignWithScrollBar(verticalHeader(), verticalScrollBar());
    if (columnsMoved || rowsMoved) {
        viewport()->update();
        updateEditorGeometries();
    }
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cornerCell_ && event->type() == QEvent::Paint) {
        QPainter painter(cornerCell_);
        drawFixedCell(painter, cornerCell_->rect(), QString(), palette(), gridLineColour(this));
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

// The corner where the label row and column meet is a fixed cell too, drawn as the others.
void GridView::watchCornerCell() {
    cornerCell_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (cornerCell_ != nullptr) {
        cornerCell_->installEventFilter(this);
    }
}

// No command moves the view: it stays where the user scrolled it, also when the current cell
// is out of sight. Only fixed lines dropping take it back to the first cells.
void GridView::followGridLayout() {
    const bool fixedLinesDropped =
        grid().fixedCols() < shownFixedCols_ || grid().fixedRows() < shownFixedRows_;
    shownFixedCols_ = grid().fixedCols();
    shownFixedRows_ = grid().fixedRows();
    horizontalHeader()->setVisible(grid().fixedRows() > 0);
    verticalHeader()->setVisible(grid().fixedCols() > 0);
    followColumnWidths();
    followCurrentCell();
    if (fixedLinesDropped) {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
}

// The columns share one width almost always, so the header's default size carries it and only
// the exceptions are set one by one.
void GridView::followColumnWidths() {
    const Grid& g = grid();
    if (g.fixedCols() > 0) {
        verticalHeader()->setFixedWidth(g.colWidth(0) + gridLineWidth);
    }
    horizontalHeader()->setDefaultSectionSize(g.colWidth(g.fixedCols()) + gridLineWidth);
    for (int32_t col = g.fixedCols() + 1; col < g.colCount(); ++col) {
        followColumnWidth(col);
    }
}

void GridView::followColumnWidth(int32_t gridColumn) {
    const int section = model_->modelColumnOf(gridColumn);
    const int width = grid().colWidth(gridColumn) + gridLineWidth;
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

// The grid moves its current cell by itself only in a command, and no command scrolls.
void GridView::followCurrentCell() {
    const QModelIndex target = model_->indexOf(grid().current());
    if (target.isValid() && target != currentIndex()) {
        const bool scrolling = hasAutoScroll();
        setAutoScroll(false);
        setCurrentIndex(target);
        setAutoScroll(scrolling);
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
