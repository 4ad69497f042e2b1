/*
 * Lays out and paints mosaic plots of a table's residuals. mosaicPicture pairs the layout from
 * mosaicLayout with a label for each row and column the layout keeps, in the layout's order.
 * paintMosaic draws such a picture into any rectangle on any QPainter, as the MosaicPlot widget
 * does on each paint and image export does on its own devices. Painting measures the foot and the
 * row-label column first and gives the tiles what is left, then draws tiles, column labels, row
 * labels, legend and note in that order.
 */
#include "app/mosaic_plot.h"

#include "app/font_faces.h"
#include "app/residual_colours.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace chisq {

namespace {

constexpr int labelFontHeight = 13;
constexpr double margin = 10;
constexpr double largestGap = 3;
constexpr double widestLabelShare = 0.25;

const QColor tileOutline(0x60, 0x60, 0x60);
const QColor background(Qt::white);

// The legend's steps, from far above the expected counts to far below.
constexpr ResidualShade legendShades[] = {ResidualShade::StronglyAbove, ResidualShade::Above,
                                          ResidualShade::None, ResidualShade::Below,
                                          ResidualShade::StronglyBelow};

// The space between neighbouring tiles: a few units, less where many lines share `extent`.
double gapFor(double extent, size_t lines) {
    // Gaps take under a quarter of the extent: with extent 400, 10 lines give min(3, 10) = 3 and
    // 200 lines give 0.5, while one line or none gets no gap.
    return lines > 1 ? std::min(largestGap, 0.25 * extent / double(lines)) : 0.0;
}

QString reductionNote(const MosaicLayout& layout) {
    return QStringLiteral("%1 行 × %2 列の表のうち、残差の大きい %3 行と %4 列を描いています。")
        .arg(layout.tableRows)
        .arg(layout.tableCols)
        .arg(layout.rows.size())
        .arg(layout.cols.size());
}

// Where the legend's swatches go: in rows from the top left of `area`, each followed by its
// caption, a row ending where the next item would not fit.
std::vector<QRectF> legendSwatches(const QRectF& area, const QFontMetricsF& metrics) {
    const double swatch = metrics.height();
    double x = area.left();
    double y = area.top();
    std::vector<QRectF> swatches;
    for (const ResidualShade shade : legendShades) {
        // The 18 units cover the 4-unit step to the caption, the 2 units paintLegend adds to it,
        // and the space before the next swatch.
        const double width = swatch + 18 + metrics.horizontalAdvance(residualShadeCaption(shade));
        // The first item of a row never wraps, so an item wider than the whole area starts a row
        // of its own instead of leaving an empty one.
        if (x > area.left() && x + width > area.right()) {
            x = area.left();
            y += swatch + 4;
        }
        swatches.emplace_back(x, y, swatch, swatch);
        x += width;
    }
    return swatches;
}

void paintLegend(QPainter& painter, const std::vector<QRectF>& swatches,
                 const QFontMetricsF& metrics) {
    // Swatch i belongs to legendShades[i], since legendSwatches emits one rectangle per shade in
    // that order.
    for (size_t i = 0; i < swatches.size(); ++i) {
        const QString caption = residualShadeCaption(legendShades[i]);
        painter.setPen(QPen(tileOutline, 0));
        painter.setBrush(residualColour(legendShades[i], background));
        painter.drawRect(swatches[i]);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(swatches[i].right() + 4, swatches[i].top(),
                                metrics.horizontalAdvance(caption) + 2, swatches[i].height()),
                         Qt::AlignLeft | Qt::AlignVCenter, caption);
    }
}

// The rectangle each column of tiles takes in `plot`, in the layout's order.
std::vector<QRectF> columnRects(const MosaicLayout& layout, const QRectF& plot) {
    const double gap = gapFor(plot.width(), layout.cols.size());
    // drawn is the width left once the gaps are taken out; the max keeps the unsigned count from
    // wrapping below zero when there are no columns.
    const double drawn = plot.width() - gap * double(std::max<size_t>(layout.cols.size(), 1) - 1);
    std::vector<QRectF> rects;
    for (size_t i = 0; i < layout.cols.size(); ++i) {
        // Tiles are stored column by column, rows.size() to a column, so a column's top tile gives
        // its horizontal share, tile.x and tile.width being fractions of drawn.
        const MosaicTile& top = layout.tiles[i * layout.rows.size()];
        rects.emplace_back(plot.left() + top.x * drawn + double(i) * gap, plot.top(),
                           top.width * drawn, plot.height());
    }
    return rects;
}

// Where each tile of a column of `rows` tiles lies in the column's rectangle.
QRectF tileRect(const MosaicTile& tile, size_t rowIndex, size_t rows, const QRectF& column) {
    const double gap = gapFor(column.height(), rows);
    // Only reached with at least one row, from loops over j < rows.
    const double drawn = column.height() - gap * double(rows - 1);
    return QRectF(column.left(), column.top() + tile.y * drawn + double(rowIndex) * gap,
                  column.width(), tile.height * drawn);
}

} // namespace

MosaicPicture mosaicPicture(const CellStatistics& cells,
                            const std::function<QString(int32_t)>& rowLabel,
                            const std::function<QString(int32_t)>& colLabel) {
    // Each callback is asked once per kept row or column, so rowLabels[j] names layout.rows[j].
    MosaicPicture picture{mosaicLayout(cells), {}, {}};
    for (const int32_t r : picture.layout.rows) {
        picture.rowLabels << rowLabel(r);
    }
    for (const int32_t c : picture.layout.cols) {
        picture.colLabels << colLabel(c);
    }
    return picture;
}

void paintMosaic(QPainter& painter, const QRectF& area, const MosaicPicture& picture) {
    const MosaicLayout& layout = picture.layout;
    // save and restore bracket every exit, the early one included, so the caller's painter state
    // comes back unchanged.
    painter.save();
    painter.fillRect(area, background);
    painter.setFont(fontOfPixelHeight(pGothicFace, labelFontHeight));
    const QFontMetricsF metrics(painter.font());
    const double line = metrics.height();
    const QRectF inner = area.adjusted(margin, margin, -margin, -margin);

    // The legend and the note at the foot, measured first so that the tiles take what is left.
    const double legendHeight =
        legendSwatches(QRectF(0, 0, inner.width(), 0), metrics).back().bottom();
    const double footHeight = legendHeight + (layout.reduced() ? line + 4 : 0) + margin;

    double labelWidth = 0;
    for (const QString& label : picture.rowLabels) {
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label) + 6);
    }
    // Row labels take at most a quarter of the inner width: in an 800-unit area the inner width is
    // 780, so the cap is 195.
    labelWidth = std::min(labelWidth, inner.width() * widestLabelShare);
    // The tiles give up the label column on the left, a text line plus 4 units on top for the
    // column labels, and the foot below.
    const QRectF plot = inner.adjusted(labelWidth, line + 4, 0, -footHeight);
    // Too small an area, or a layout without tiles, leaves only the background.
    if (plot.width() <= 0 || plot.height() <= 0 || layout.tiles.empty()) {
        painter.restore();
        return;
    }

    const std::vector<QRectF> columns = columnRects(layout, plot);
    const size_t rows = layout.rows.size();
    painter.setPen(QPen(tileOutline, 0));
    for (size_t i = 0; i < columns.size(); ++i) {
        for (size_t j = 0; j < rows; ++j) {
            const MosaicTile& tile = layout.tiles[i * rows + j];
            painter.setBrush(residualColour(tile.shade, background));
            painter.drawRect(tileRect(tile, j, rows, columns[i]));
        }
    }

    painter.setPen(Qt::black);
    for (size_t i = 0; i < columns.size(); ++i) {
        const QRectF room(columns[i].left(), inner.top(), columns[i].width(), line);
        painter.drawText(
            room, Qt::AlignHCenter | Qt::AlignVCenter,
            metrics.elidedText(picture.colLabels[qsizetype(i)], Qt::ElideRight, room.width()));
    }
    // Rows are split differently in each column; their labels go beside the first column that
    // has any width, on those tiles tall enough for a line.
    const auto first = std::find_if(columns.begin(), columns.end(),
                                    [](const QRectF& column) { return column.width() > 0; });
    if (first != columns.end()) {
        const size_t i = size_t(first - columns.begin());
        for (size_t j = 0; j < rows; ++j) {
            const QRectF tile = tileRect(layout.tiles[i * rows + j], j, rows, *first);
            // A row label is drawn only where its tile is at least a text line tall, so each label
            // fits its tile's height.
            if (tile.height() >= line) {
                const QRectF room(inner.left(), tile.top(), labelWidth - 6, tile.height());
                painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter,
                                 metrics.elidedText(picture.rowLabels[qsizetype(j)], Qt::ElideRight,
                                                    room.width()));
            }
        }
    }

    // The foot starts a margin below the tiles; legendHeight, measured from zero, is also the
    // note's offset under the legend.
    const QRectF foot(inner.left(), plot.bottom() + margin, inner.width(), footHeight);
    paintLegend(painter, legendSwatches(foot, metrics), metrics);
    if (layout.reduced()) {
        painter.drawText(QRectF(foot.left(), foot.top() + legendHeight + 4, foot.width(), line),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(reductionNote(layout), Qt::ElideRight, foot.width()));
    }
    painter.restore();
}

MosaicPlot::MosaicPlot(MosaicPicture picture, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)) {
    setObjectName(QStringLiteral("mosaicPlot"));
    setMinimumSize(360, 300);
}

QSize MosaicPlot::sizeHint() const {
    return QSize(520, 420);
}

void MosaicPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole widget rectangle is the area, so the plot follows the widget's size.
    paintMosaic(painter, rect(), picture_);
}

} // namespace chisq
