#pragma once

#include "app/cell_edit_delegate.h"

#include <QColor>
#include <QRect>

class QPainter;
class QPalette;
class QWidget;

namespace chisq {

// How the grid draws its cells. A cell's rectangle excludes the grid lines, which lie to its
// right and below it. Its text starts 2 pixels in from the left and the top, left-aligned in
// every cell, and is cut at the cell's edge.
void drawCellText(QPainter& painter, const QRect& cell, const QString& text);

// A label cell (a fixed cell): button face, text, and the grid lines right of and below it.
// section is the cell together with its grid lines.
void drawFixedCell(QPainter& painter, const QRect& section, const QString& text,
                   const QPalette& palette, const QColor& gridLine);

// The colour of the grid lines in widget's style.
QColor gridLineColour(const QWidget* widget);

// Data cells: the selected cell is highlighted, except while it is the focused cell of the
// focused grid, which shows it as it is, with a dotted focus frame, for typing into, whatever
// gave the grid the focus.
class CellDrawingDelegate : public CellEditDelegate {
    Q_OBJECT
  public:
    using CellEditDelegate::CellEditDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace chisq
