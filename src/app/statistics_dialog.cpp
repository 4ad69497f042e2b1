/*
 * showStatistics reads the grid's counts and computes the independence statistics under one
 * progress dialog, with TwoStages splitting the bar. A refusal is shown only after that dialog has
 * closed. On success it builds the mosaic picture and a StatisticsDialog, and adds the simulation
 * row. The row's closure uses cells and statistics by reference; they live until dialog.exec()
 * returns. Each simulation copies the statistics, adds a Monte-Carlo p-value and re-forms the
 * text.
 */
#include "app/statistics_dialog.h"

#include "app/file_dialog.h"
#include "app/font_faces.h"
#include "app/message_boxes.h"
#include "app/mosaic_image.h"
#include "app/mosaic_plot.h"
#include "app/progress_dialog.h"
#include "stats/independence_statistics.h"
#include "stats/monte_carlo.h"
#include "stats/statistics_text.h"
#include "table/count_rule.h"
#include "table/grid.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <random>

namespace chisq {

namespace {

// Pixel height of the fixed-width text's font.
constexpr int textFontHeight = 16;

// The line after the warning about small expected counts: how the window asks for the
// Monte-Carlo p-value.
constexpr std::u16string_view simulationHint =
    u"下の「p 値を求める」で、無作為な表によるモンテカルロ法の p 値を求めます。";

// Upper bound of the replicate spin box; it fits a QSpinBox's int range.
constexpr int mostReplicates = 1000000000;

// Two operations shown as one in a progress dialog: the counts read, then the statistics formed,
// each half of the bar. The dialog goes only when both are done.
class TwoStages : public ProgressReporter {
  public:
    explicit TwoStages(ProgressReporter& dialog) : dialog_(dialog) {}
    // The dialog ends only here, once both stages are done.
    ~TwoStages() override { dialog_.ended(); }
    TwoStages(const TwoStages&) = delete;
    TwoStages& operator=(const TwoStages&) = delete;

    void second() { stage_ = 1; }

    // Each stage fills half of the bar. Example: stage 1 with 30 of 100 done reports 130 of 200,
    // that is 65%.
    void progressed(int64_t done, int64_t total) override {
        dialog_.progressed(stage_ * total + done, 2 * total);
    }
    // Ends reported by the inner operations are ignored, so the dialog stays up between the
    // stages.
    void ended() noexcept override {}

  private:
    ProgressReporter& dialog_;
    int64_t stage_ = 0;
};

// Lines are joined with newlines, with no trailing newline.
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
    // Read-only, but mouse and keyboard can still select text for copying.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setPlainText(text);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* copy = buttons->addButton(QStringLiteral("コピー"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyButton"));
    // Only 閉じる is a default button, so Enter closes the dialog rather than copying or saving.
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
    // 閉じる has the reject role, so it closes the dialog as Esc does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* textAndPlot = new QHBoxLayout;
    textAndPlot->addWidget(text_);
    // The plot takes all width beyond the text's minimum.
    textAndPlot->addWidget(plot_, 1);
    layout->addLayout(textAndPlot);
    layout->addWidget(buttons);

    // Wide and tall enough for the whole text where the screen allows.
    const QFontMetrics metrics(text_->font());
    // The widest line's pixel advance decides the text's width.
    int width = 0;
    for (const QString& line : text.split(u'\n')) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    const int lines = int(text.count(u'\n')) + 1;
    // Without a parent, the primary screen's available area bounds the size.
    const QRect room = (parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
                           ->availableGeometry();
    // A frame and a document margin on both sides, plus room for a vertical scroll bar.
    const int margins = 2 * (text_->frameWidth() + int(text_->document()->documentMargin())) +
                        text_->verticalScrollBar()->sizeHint().width();
    // Width is capped at 90% of the screen less the plot's minimum width, height at two thirds of
    // the screen. Example: a 1920-pixel-wide screen allows at most 1728 pixels less the plot's
    // minimum.
    text_->setMinimumSize(std::min(width + margins, room.width() * 9 / 10 - plot_->minimumWidth()),
                          std::min(lines * metrics.lineSpacing() + margins, room.height() * 2 / 3));
    // Keyboard focus starts in the text, so selection keys work at once.
    text_->setFocus();
}

QString StatisticsDialog::text() const {
    return text_->toPlainText();
}

void StatisticsDialog::saveImage() {
    imageDialog_->Title = QStringLiteral("画像を保存");
    // Nothing is saved unless the user confirms a file name.
    if (imageDialog_->execute()) {
        runGuarded([this] {
            saveMosaicImage(plot_->picture(), FileName(imageDialog_->FileName.toStdU16String()));
        });
    }
}

void StatisticsDialog::offerSimulation(Simulation simulate) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("simulationRow"));
    auto* label = new QLabel(QStringLiteral("モンテカルロ法の表の数(&N)"), row);
    replicates_ = new QSpinBox(row);
    replicates_->setObjectName(QStringLiteral("replicatesBox"));
    replicates_->setRange(1, mostReplicates);
    replicates_->setValue(defaultReplicates);
    label->setBuddy(replicates_);
    auto* seedLabel = new QLabel(QStringLiteral("シード(&E)"), row);
    seed_ = new QDoubleSpinBox(row);
    seed_->setObjectName(QStringLiteral("seedBox"));
    seed_->setDecimals(0);
    // The seed is edited as a whole-number double so it can span the full unsigned 32-bit range,
    // beyond a QSpinBox's int.
    seed_->setRange(0, 4294967295.0);
    // The initial seed is random. It is not reset after a run, so pressing the button again
    // repeats the same tables.
    seed_->setValue(double(std::random_device()()));
    seedLabel->setBuddy(seed_);
    auto* run = new QPushButton(QStringLiteral("p 値を求める(&M)"), row);
    run->setObjectName(QStringLiteral("simulateButton"));
    run->setAutoDefault(false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(replicates_);
    layout->addSpacing(12);
    layout->addWidget(seedLabel);
    layout->addWidget(seed_);
    layout->addWidget(run);
    layout->addStretch();
    // Above the dialog's buttons.
    auto* dialogLayout = qobject_cast<QVBoxLayout*>(this->layout());
    // The dialog's last layout item is the button box, so the row goes just above it.
    dialogLayout->insertWidget(dialogLayout->count() - 1, row);
    connect(run, &QPushButton::clicked, this, [this, simulate = std::move(simulate)] {
        runGuarded(
            [&] { text_->setPlainText(simulate(replicates_->value(), uint32_t(seed_->value()))); });
    });
}

// Only a negative count is caught here. Other exceptions from the statistics leave showStatistics.
void showStatistics(const Grid& grid, QWidget* parent) {
    CountTable table;
    std::optional<CellStatistics> cells;
    IndependenceStatistics statistics;
    // The message for a cell that is not a count, or a negative one, shown once the progress
    // dialog is gone.
    std::optional<std::u16string> refusal;
    {
        ProgressDialog progress(parent, QStringLiteral("統計を計算しています…"));
        TwoStages stages(progress);
        if (const std::optional<BadCell> bad = readCounts(grid, table, &stages)) {
            // Kept until the progress dialog's scope has ended, so the message box does not appear
            // under it.
            refusal = bad->message();
        } else {
            // The second half of the bar starts before the statistics are computed.
            stages.second();
            try {
                cells.emplace(table);
                statistics = independenceStatistics(*cells, &stages);
            } catch (const ENegativeCount& negative) {
                // Named as a cell that is not a count is named, as the batch command names it.
                refusal = negative.message();
            }
        }
    }
    if (refusal) {
        showPlainMessage(QString::fromStdU16String(*refusal));
        return;
    }
    // The plot is labelled as the grid's fixed row and column label the table.
    MosaicPicture picture = mosaicPicture(
        *cells, [&](int32_t r) { return QStringView(grid.cell(0, r).view()).toString(); },
        [&](int32_t c) { return QStringView(grid.cell(c, 0).view()).toString(); });
    StatisticsDialog dialog(joinedLines(statisticsText(statistics, simulationHint)),
                            std::move(picture), parent);
    dialog.offerSimulation([&](int64_t replicates, uint32_t seed) {
        // A copy, so each run starts from the table's own statistics and only its Monte-Carlo
        // result differs.
        IndependenceStatistics simulated = statistics;
        {
            // Parented to the statistics dialog, which is the window open while the simulation
            // runs.
            ProgressDialog progress(&dialog, QStringLiteral("モンテカルロ法で計算しています…"));
            simulated.monteCarlo = monteCarloTest(*cells, replicates, seed, &progress);
        }
        return joinedLines(statisticsText(simulated, simulationHint));
    });
    // Blocks until the dialog closes, keeping the captured cells and statistics alive for the
    // simulation closure.
    dialog.exec();
}

} // namespace chisq
