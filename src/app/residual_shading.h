#pragma once

#include "stats/cell_tests.h"
#include "table/grid.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class QLabel;

namespace chisq {

// The grid's cells shaded by their adjusted residuals while the user has it on. The shades are
// worked out again, all at once, the first time they are asked for after the counts changed: one
// byte a cell. A table that has no residuals (a cell that is not a count, a negative count, a row
// or column whose total is 0, a single row or column) has no shade anywhere, and a reason.
class ResidualShading {
  public:
    bool isOn() const { return on_; }
    void setOn(bool on);
    // The grid's texts or shape changed.
    void markStale() { stale_ = true; }

    // The shade of data cell (col, row) of the grid, in the grid's own coordinates.
    ResidualShade shadeAt(const Grid& grid, int32_t col, int32_t row);
    // Why nothing is shaded; empty while the table is shaded.
    const QString& reason(const Grid& grid);

  private:
    void refresh(const Grid& grid);

    bool on_ = false;
    bool stale_ = true;
    int32_t cols_ = 0;
    std::vector<ResidualShade> shades_; // row by row, data cells only
    QString reason_;
};

// The legend of the shading: a swatch and a caption for each shade, or the reason the table is
// not shaded. It follows the grid's changes while it is shown.
class ResidualLegend : public QWidget {
    Q_OBJECT
  public:
    ResidualLegend(ResidualShading& shading, const Grid& grid, QWidget* parent);

    // Shows what the shading of the grid's present counts is.
    void refresh();

  private:
    ResidualShading& shading_;
    const Grid& grid_;
    QWidget* scale_;
    QLabel* reason_;
};

} // namespace chisq
