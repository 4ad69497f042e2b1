#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class QDoubleSpinBox;
class QPlainTextEdit;
class QSpinBox;

namespace chisq {

class FileDialog;
class Grid;
class MosaicPlot;
struct MosaicPicture;

// The statistics of the table for people to read, the text `chisq-report --stats` writes, in a
// fixed-width font that keeps its columns, and beside it the table's mosaic plot. The text can be
// selected; コピー puts all of it on the clipboard, 画像を保存... saves the plot as PNG, SVG or
// PDF, 閉じる closes the dialog.
class StatisticsDialog : public QDialog {
    Q_OBJECT
  public:
    StatisticsDialog(const QString& text, MosaicPicture picture, QWidget* parent);

    QString text() const;

    // Forms the text again with a Monte-Carlo p-value from `replicates` random tables and the
    // seed; ECancelled when the user cancels it, which leaves the text as it was.
    using Simulation = std::function<QString(int64_t replicates, uint32_t seed)>;

    // Adds the row that asks for a Monte-Carlo p-value: the number of tables (10,000 to begin
    // with), the seed (a random one to begin with, kept, so that a second run repeats the first)
    // and 「p 値を求める」, which shows the text `simulate` forms.
    void offerSimulation(Simulation simulate);

    static constexpr int defaultReplicates = 10000;

  private:
    void saveImage();

    QPlainTextEdit* text_;
    MosaicPlot* plot_;
    FileDialog* imageDialog_;
    QSpinBox* replicates_ = nullptr;
    QDoubleSpinBox* seed_ = nullptr;
};

// The command of the grid's menu: reads the counts as the calculation reads them (a cell that is
// not a count, or a negative count, named in the plain message box; a zero total the
// calculation's floating-point fault) and computes the statistics, both under one progress
// dialog with its cancel, and shows them with the row that asks for a Monte-Carlo p-value, whose
// simulation runs under a progress dialog of its own.
void showStatistics(const Grid& grid, QWidget* parent);

} // namespace chisq
