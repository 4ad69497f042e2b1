/*
 * ResidualShading keeps one shade per data cell and a reason for failing. Both shadeAt and reason
 * call refresh, which recomputes only while shading is on and the cache is stale. refresh reads
 * the counts, builds the cell statistics, checks that residuals exist, then shades every cell row
 * by row; any failure leaves no shades and a reason. ResidualLegend reads that reason to show
 * either its swatch scale or the reason label.
 */
#include "app/residual_shading.h"

#include "app/residual_colours.h"
#include "stats/cell_statistics.h"
#include "table/count_rule.h"
#include "textio/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <array>

namespace chisq {

void ResidualShading::setOn(bool on) {
    on_ = on;
    // Marked stale in both directions, so turning shading on again reads the grid's present
    // counts.
    stale_ = true;
    if (!on) {
        // Assigning a fresh vector releases the storage, which clear would keep.
        shades_ = std::vector<ResidualShade>();
        reason_.clear();
    }
}

ResidualShade ResidualShading::shadeAt(const Grid& grid, int32_t col, int32_t row) {
    if (!on_) {
        return ResidualShade::None;
    }
    refresh(grid);
    // Example: with cols_ = 3, cell (2, 2) is at 1 * 3 + 1 = 4. Label cells (row or column 0),
    // columns past cols_ and rows past the cached ones give None.
    const size_t at = size_t(row - 1) * size_t(cols_) + size_t(col - 1);
    return col >= 1 && row >= 1 && col <= cols_ && at < shades_.size() ? shades_[at]
                                                                       : ResidualShade::None;
}

const QString& ResidualShading::reason(const Grid& grid) {
    refresh(grid);
    return reason_;
}

void ResidualShading::refresh(const Grid& grid) {
    if (!on_ || !stale_) {
        return;
    }
    // Cleared before any early return, so a failed table is not re-read on every paint; the reason
    // stays until markStale or setOn.
    stale_ = false;
    shades_.clear();
    reason_.clear();
    CountTable table;
    // A non-count cell stops the calculation at once and is named by its column and row.
    if (const std::optional<BadCell> bad = readCounts(grid, table)) {
        reason_ = QStringLiteral("Cells[%1,%2] が度数ではないため、色分けしていません")
                      .arg(bad->col)
                      .arg(bad->row);
        return;
    }
    try {
        const CellStatistics cells(table);
        // Residuals need at least two rows and two columns.
        if (!cells.residualsDefined()) {
            reason_ = QStringLiteral("行と列が 2 つ以上ないため、色分けしていません");
            return;
        }
        const AdjustedResiduals residuals(cells);
        // cols_ changes only here. After a failure shades_ is empty, so shadeAt gives None
        // whatever cols_ holds.
        cols_ = table.cols;
        shades_.reserve(table.cellCount());
        for (int32_t r = 1; r <= table.rows; ++r) {
            for (int32_t c = 1; c <= table.cols; ++c) {
                shades_.push_back(
                    residualShade(static_cast<double>(residuals.at(cells.deviation(r, c), r, c))));
            }
        }
    } catch (const ENegativeCount& negative) {
        reason_ = QStringLiteral("Cells[%1,%2] が負の度数のため、色分けしていません")
                      .arg(negative.cell().col)
                      .arg(negative.cell().row);
    } catch (const Exception&) {
        reason_ = QStringLiteral("合計が 0 の行か列があるため、色分けしていません");
    }
}

namespace {

// The legend runs from strongly below, through the unshaded band, to strongly above.
constexpr std::array legendShades{ResidualShade::StronglyBelow, ResidualShade::Below,
                                  ResidualShade::None, ResidualShade::Above,
                                  ResidualShade::StronglyAbove};

// A framed square one text line high. The background is filled from the Window role, and the None
// shade takes the parent's Base colour.
QLabel* swatch(ResidualShade shade, QWidget* parent) {
    auto* box = new QLabel(parent);
    const int side = box->fontMetrics().height();
    box->setFixedSize(side, side);
    box->setFrameShape(QFrame::Box);
    box->setAutoFillBackground(true);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Window,
                     residualColour(shade, parent->palette().color(QPalette::Base)));
    box->setPalette(colours);
    return box;
}

} // namespace

ResidualLegend::ResidualLegend(ResidualShading& shading, const Grid& grid, QWidget* parent)
    : QWidget(parent), shading_(shading), grid_(grid), scale_(new QWidget(this)),
      reason_(new QLabel(this)) {
    setObjectName(QStringLiteral("residualLegend"));
    reason_->setObjectName(QStringLiteral("shadingReason"));
    auto* scale = new QHBoxLayout(scale_);
    scale->setContentsMargins(0, 0, 0, 0);
    scale->setSpacing(3);
    scale->addWidget(new QLabel(QStringLiteral("残差"), scale_));
    for (const ResidualShade shade : legendShades) {
        scale->addSpacing(4);
        scale->addWidget(swatch(shade, scale_));
        scale->addWidget(new QLabel(residualShadeCaption(shade), scale_));
    }
    scale->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scale_);
    layout->addWidget(reason_);
    // Starts hidden; it appears only when its owner shows it.
    hide();
}

// Exactly one of the scale and the reason label is visible: the scale while the table is shaded,
// the reason otherwise.
void ResidualLegend::refresh() {
    const QString& reason = shading_.reason(grid_);
    reason_->setText(reason);
    reason_->setVisible(!reason.isEmpty());
    scale_->setVisible(reason.isEmpty());
}

} // namespace chisq
