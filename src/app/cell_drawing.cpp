/*
 * Paints the grid's cells. Label cells get the button colours and their own grid lines. Data cells
 * get a background chosen from selection, focus and the model's shade. Both put their text through
 * drawCellText, so the inset and the clipping match. Each step saves and restores the painter, so
 * pens and clips do not carry over to the next cell.
 */
#include "app/cell_drawing.h"

#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace chisq {

namespace {

constexpr int textInset = 2;

// A dotted line along the cell's edge, every other pixel. The styles draw their focus frame only
// once the focus has moved by keyboard, and some fill the cell with it; this one marks where
// typing goes however the grid got the focus, and leaves the cell as it is.
void drawFocusFrame(QPainter& painter, const QRect& cell, const QColor& colour) {
    const QBrush dots(colour, Qt::Dense4Pattern);
    // Dense4Pattern fills every other pixel, so these four one-pixel strips make a dotted frame;
    // right() and bottom() are the last pixels inside the cell.
    painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), 1), dots);
    painter.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), dots);
    painter.fillRect(QRect(cell.left(), cell.top(), 1, cell.height()), dots);
    painter.fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), dots);
}

QPalette::ColorGroup colourGroupOf(const QStyleOption& option) {
    if (!(option.state & QStyle::State_Enabled)) {
        return QPalette::Disabled;
    }
    // A grid in a window that is not active draws its highlight in the inactive colours.
    return option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

} // namespace

void drawCellText(QPainter& painter, const QRect& cell, const QString& text) {
    if (text.isEmpty() || cell.isEmpty()) {
        return;
    }
    painter.save();
    // IntersectClip keeps any clip the caller already set, so the text stays inside both.
    painter.setClipRect(cell, Qt::IntersectClip);
    painter.drawText(cell.adjusted(textInset, textInset, 0, 0),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
}

void drawFixedCell(QPainter& painter, const QRect& section, const QString& text,
                   const QPalette& palette, const QColor& gridLine) {
    // The grid lines take the last column and row of section, so the face stops one pixel short: a
    // 100×20 section gives a 99×19 cell.
    const QRect cell = section.adjusted(0, 0, -1, -1);
    painter.save();
    painter.fillRect(cell, palette.color(QPalette::Button));
    painter.setPen(palette.color(QPalette::ButtonText));
    drawCellText(painter, cell, text);
    painter.setPen(gridLine);
    painter.drawLine(section.topRight(), section.bottomRight());
    painter.drawLine(section.bottomLeft(), section.bottomRight());
    painter.restore();
}

QColor gridLineColour(const QWidget* widget) {
    QStyleOption option;
    option.initFrom(widget);
    return QColor::fromRgba(static_cast<QRgb>(
        widget->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, widget)));
}

void CellDrawingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QPalette::ColorGroup group = colourGroupOf(option);
    const bool focused = option.state & QStyle::State_HasFocus;
    // The focused cell is not highlighted even when it is selected, so typed text shows in the
    // normal colours inside the dotted frame.
    const bool highlighted = (option.state & QStyle::State_Selected) && !focused;
    painter->save();
    const QVariant shade = index.data(Qt::BackgroundRole);
    painter->fillRect(option.rect, highlighted ? option.palette.color(group, QPalette::Highlight)
                                   : shade.isValid() ? shade.value<QColor>()
                                                     : option.palette.color(group, QPalette::Base));
    painter->setFont(option.font);
    painter->setPen(
        option.palette.color(group, highlighted ? QPalette::HighlightedText : QPalette::Text));
    drawCellText(*painter, option.rect, index.data(Qt::DisplayRole).toString());
    if (focused) {
        drawFocusFrame(*painter, option.rect, option.palette.color(group, QPalette::Text));
    }
    painter->restore();
}

} // namespace chisq
