#pragma once

#include "app/residual_shading.h"
#include "table/grid.h"
#include "table/grid_history.h"

#include <QAbstractTableModel>

namespace chisq {

// Shows the table's grid to a Qt view. While the grid has a fixed column (row), that line is not
// part of the model's body: it is the vertical (horizontal) header, so it cannot be selected or
// edited and stays in view on scroll. Once a line is no longer fixed, it becomes the model's
// first column (row). Nothing is copied: every call reads the grid.
class GridModel : public QAbstractTableModel, private GridObserver {
    Q_OBJECT
  public:
    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    Grid& grid() { return grid_; }
    const Grid& grid() const { return grid_; }
    GridHistory& history() { return history_; }

    // The data cells' backgrounds (Qt::BackgroundRole) show their residuals while this is on.
    ResidualShading& residualShading() { return shading_; }
    void setResidualShading(bool on);

    // The model's index of a grid cell (invalid for a fixed cell) and the grid cell of an index.
    QModelIndex indexOf(CellPos cell) const;
    CellPos cellOf(const QModelIndex& index) const;
    // The model column that shows a grid column; negative for a fixed column.
    int modelColumnOf(int32_t gridColumn) const { return gridColumn - fixedCols_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  signals:
    // The counts, the fixed lines or anything at all changed; the model has been reset.
    void gridLayoutChanged();
    void gridColumnResized(int32_t gridColumn);
    void gridCurrentMoved();

  private:
    void countsChanged() override;
    void cellChanged(int32_t col, int32_t row) override;
    void columnWidthChanged(int32_t col) override;
    void currentCellChanged() override;
    void cellsReset() override;

    void reshadeAll();

    Grid grid_;
    mutable ResidualShading shading_; // a cache of shades, filled when they are first read
    GridHistory history_{grid_};
    int32_t fixedCols_;
    int32_t fixedRows_;
    int32_t colCount_;
    int32_t rowCount_;
};

} // namespace chisq
