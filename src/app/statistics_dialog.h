#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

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

  private:
    void saveImage();

    QPlainTextEdit* text_;
    MosaicPlot* plot_;
    FileDialog* imageDialog_;
};

// The command of the grid's menu: reads the counts as the calculation reads them (a cell that is
// not a count, or a negative count, named in the plain message box; a zero total the
// calculation's floating-point fault), with the progress dialog on a large table, and shows the
// statistics.
void showStatistics(const Grid& grid, QWidget* parent);

} // namespace chisq
