#pragma once

#include "app/grid_model.h"

#include <QTableView>
#include <cstdint>

class QAbstractButton;

namespace chisq {

class GridCommands;

// StringGrid1: the table's grid on the screen. It owns the grid and keeps the view's current
// cell and the grid's current cell the same both ways, so the row and column commands always
// work on the cell the user sees selected.
class GridView : public QTableView {
    Q_OBJECT
  public:
    explicit GridView(QWidget* parent);

    Grid& grid() { return model_->grid(); }
    const Grid& grid() const { return model_->grid(); }
    const GridModel& gridModel() const { return *model_; }
    // Every change of the grid's cells and shape, for undo and redo.
    GridHistory& history() { return model_->history(); }

    // The width every column is given: that of "行カテゴリー XXX" in the grid's font.
    int32_t labelColumnWidth() const { return labelColumnWidth_; }
    void setLabelColumnWidth(int32_t width) { labelColumnWidth_ = width; }

    // The data cells shaded by their residuals, with the legend shown, or the grid as it is.
    bool residualShading() const { return model_->residualShading().isOn(); }
    void setResidualShading(bool on);
    // Where the legend of the shading goes: a widget beside the grid, in its parent.
    void placeShadingLegend(const QRect& geometry);

    void setRangeSelect(bool on);
    void setEditing(bool on);
    // Typing goes straight into the current cell: a key opens its editor.
    void setEditorMode(bool on);

  protected:
    // An editor's changes, from its opening to its closing, are one step of the history.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    // Tab moves the focus to the next control, also from inside an open editor.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    void addHistoryKeys();
    void showMenuAtCurrentCell();
    void watchCornerCell();
    void keepFirstCellsWhole();
    void followGridLayout();
    void followColumnWidths();
    void followColumnWidth(int32_t gridColumn);
    void followCurrentCell();
    void moveGridCurrentTo(const QModelIndex& current);
    void resizeSectionQuietly(int section, int width);

    GridModel* model_;
    GridCommands* commands_;
    int32_t labelColumnWidth_ = 0;
    int32_t shownFixedCols_ = 0; // the fixed lines the view showed before the last change
    int32_t shownFixedRows_ = 0;
    QAbstractButton* cornerCell_ = nullptr;
    ResidualLegend* legend_ = nullptr;
};

} // namespace chisq
