#include "app/statistics_dialog.h"

#include "app/file_dialog.h"
#include "app/font_faces.h"
#include "app/message_boxes.h"
#include "app/mosaic_image.h"
#include "app/mosaic_plot.h"
#include "app/progress_dialog.h"
#include "stats/independence_statistics.h"
#include "stats/statistics_text.h"
#include "table/count_rule.h"
#include "table/grid.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace chisq {

namespace {

constexpr int textFontHeight = 16;

QString joinedLines(const std::vector<std::u16string>& lines) {
    QStringList joined;
    for (const std::u16string& line : lines) {
        joined << QString::fromStdU16String(line);
    }
    return joined.join(u'\n');
}

} // namespace

StatisticsDialog::StatisticsDialog(const QString& text, MosaicPicture picture, QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)),
      plot_(new MosaicPlot(std::move(picture), this)),
      imageDialog_(new FileDialog(FileDialog::Kind::Save, this)) {
    setObjectName(QStringLiteral("statisticsDialog"));
    setWindowTitle(QStringLiteral("統計"));
    text_->setObjectName(QStringLiteral("statisticsText"));
    text_->setFont(fontOfPixelHeight(gothicFace, textFontHeight));
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setPlainText(text);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* copy = buttons->addButton(QStringLiteral("コピー"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyButton"));
    copy->setAutoDefault(false);
    QPushButton* save =
        buttons->addButton(QStringLiteral("画像を保存..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("saveImageButton"));
    save->setAutoDefault(false);
    QPushButton* close = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setDefault(true);
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(this->text()); });
    connect(save, &QPushButton::clicked, this, [this] { saveImage(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* textAndPlot = new QHBoxLayout;
    textAndPlot->addWidget(text_);
    textAndPlot->addWidget(plot_, 1);
    layout->addLayout(textAndPlot);
    layout->addWidget(buttons);

    // Wide and tall enough for the whole text where the screen allows.
    const QFontMetrics metrics(text_->font());
    int width = 0;
    for (const QString& line : text.split(u'\n')) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    const int lines = int(text.count(u'\n')) + 1;
    const QRect room = (parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
                           ->availableGeometry();
    const int margins = 2 * (text_->frameWidth() + int(text_->document()->documentMargin())) +
                        text_->verticalScrollBar()->sizeHint().width();
    text_->setMinimumSize(std::min(width + margins, room.width() * 9 / 10 - plot_->minimumWidth()),
                          std::min(lines * metrics.lineSpacing() + margins, room.height() * 2 / 3));
    text_->setFocus();
}

QString StatisticsDialog::text() const {
    return text_->toPlainText();
}

void StatisticsDialog::saveImage() {
    imageDialog_->Title = QStringLiteral("画像を保存");
    if (imageDialog_->execute()) {
        runGuarded([this] {
            saveMosaicImage(plot_->picture(), FileName(imageDialog_->FileName.toStdU16String()));
        });
    }
}

void showStatistics(const Grid& grid, QWidget* parent) {
    CountTable table;
    {
        ProgressDialog progress(parent, QStringLiteral("統計を計算しています…"));
        if (const std::optional<BadCell> bad = readCounts(grid, table, &progress)) {
            showPlainMessage(QString::fromStdU16String(bad->message()));
            return;
        }
    }
    IndependenceStatistics statistics;
    try {
        statistics = independenceStatistics(table);
    } catch (const ENegativeCount& negative) {
        // Named as a cell that is not a count is named, as the batch command names it.
        showPlainMessage(QString::fromStdU16String(negative.message()));
        return;
    }
    // The plot is labelled as the grid's fixed row and column label the table.
    const CellStatistics cells(table);
    MosaicPicture picture = mosaicPicture(
        cells, [&](int32_t r) { return QStringView(grid.cell(0, r).view()).toString(); },
        [&](int32_t c) { return QStringView(grid.cell(c, 0).view()).toString(); });
    StatisticsDialog dialog(joinedLines(statisticsText(statistics)), std::move(picture), parent);
    dialog.exec();
}

} // namespace chisq
