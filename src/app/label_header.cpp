/*
 * A header that draws each section as a fixed grid cell showing the model's header text, with
 * sections that the user cannot resize or click. It also fills the strip beyond the last section
 * with the palette's Base colour.
 */
#include "app/label_header.h"

#include "app/cell_drawing.h"

#include <QPaintEvent>
#include <QPainter>

namespace chisq {

// Never selected, never resized by the user: the labels are not cells the user can pick.
LabelHeader::LabelHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(1);
}

void LabelHeader::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    // This is where the last section ends in viewport pixels: a length of 300 with an offset of
    // 100 gives 200, and the area from there to the viewport's far edge is filled.
    const int end = length() - offset();
    const QRect unused = orientation() == Qt::Horizontal
                             ? QRect(end, 0, viewport()->width() - end, viewport()->height())
                             : QRect(0, end, viewport()->width(), viewport()->height() - end);
    const QRect toFill = unused.intersected(event->rect());
    if (!toFill.isEmpty()) {
        QPainter painter(viewport());
        painter.fillRect(toFill, palette().color(QPalette::Base));
    }
}

void LabelHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // An invalid rect has nothing to draw.
    if (!rect.isValid()) {
        return;
    }
    const QString text = model() != nullptr
                             ? model()->headerData(logicalIndex, orientation()).toString()
                             : QString();
    painter->setFont(font());
    drawFixedCell(*painter, rect, text, palette(), gridLineColour(this));
}

} // namespace chisq
