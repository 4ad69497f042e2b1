#pragma once

#include "stats/mosaic_layout.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QPainter;

namespace chisq {

// What a mosaic plot shows: its tiles, and the labels of the rows and columns it draws.
struct MosaicPicture {
    MosaicLayout layout;
    QStringList rowLabels; // of layout.rows, in their order
    QStringList colLabels; // of layout.cols
};

// The picture of a table whose row and column n are labelled rowLabel(n) and colLabel(n).
MosaicPicture mosaicPicture(const CellStatistics& cells,
                            const std::function<QString(int32_t)>& rowLabel,
                            const std::function<QString(int32_t)>& colLabel);

// Draws the plot into `area`: the column labels above the tiles, the row labels on the left
// beside the first column's tiles, each elided where it does not fit; below, the legend of the
// shading and, for a table too large to draw whole, which part of it is drawn.
void paintMosaic(QPainter& painter, const QRectF& area, const MosaicPicture& picture);

// The plot in a window.
class MosaicPlot : public QWidget {
    Q_OBJECT
  public:
    MosaicPlot(MosaicPicture picture, QWidget* parent);

    const MosaicPicture& picture() const { return picture_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    MosaicPicture picture_;
};

} // namespace chisq
