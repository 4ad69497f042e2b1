#pragma once

#include <QHeaderView>

namespace chisq {

// The label row or the label column while it is fixed: its cells are drawn as the grid's fixed
// cells, and the part beyond the last label, where the grid has no cells, in the grid's colour.
class LabelHeader : public QHeaderView {
    Q_OBJECT
  public:
    LabelHeader(Qt::Orientation orientation, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

} // namespace chisq
