// Long commands through the window: the progress dialog, its cancel button, and what a cancel
// leaves behind (the grid as it was, an existing file with its bytes, no message).

#include "app/grid_view.h"
#include "app/progress_dialog.h"
#include "app/statistics_dialog.h"
#include "support/window/window_test.h"
#include "support/window/x_desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using chisq::ProgressDialog;

namespace {

// Large enough for dozens of progress reports.
constexpr int bigCols = 300;
constexpr int bigRows = 200;

std::string bigTableBytes() {
    std::string bytes = std::to_string(bigCols) + "\r\n" + std::to_string(bigRows) + "\r\n";
    for (int i = 0; i < bigCols * bigRows; ++i) {
        bytes += std::to_string(i % 97 + 1) + "\r\n";
    }
    return bytes;
}

// Where the file dialogs these tests do not look at are recorded.
SeenFileDialog notChecked;

// Watches the modal widgets a command shows besides its file dialog: clicks Cancel in the
// progress dialog, or only watches it; closes and counts any message box or second file dialog.
class ProgressWatch {
  public:
    enum class Answer { Cancel, Watch };

    explicit ProgressWatch(Answer answer, std::function<void()> whileUp = {}) {
        // Polls on every pass of the event loop, so that the first report that lets events in
        // finds the dialog.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, answer, whileUp] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ++messageBoxes;
                box->reject();
            } else if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
                if (!progress->isVisible() || answered_) {
                    return;
                }
                ++progressShown;
                labels << progress->labelText();
                answered_ = true;
                if (whileUp) {
                    whileUp();
                }
                if (answer == Answer::Cancel) {
                    QPushButton* cancel = progress->findChild<QPushButton*>();
                    QVERIFY(cancel != nullptr);
                    QCOMPARE(cancel->text(), QStringLiteral("キャンセル"));
                    QTest::mouseClick(cancel, Qt::LeftButton);
                }
            }
        });
        timer_.start();
    }

    int progressShown = 0;
    int messageBoxes = 0;
    QStringList labels;

  private:
    QTimer timer_;
    bool answered_ = false;
};

// Counts numbered 0, 1, ... row by row, as a spreadsheet copies them: large enough for dozens of
// progress reports.
QString bigBlock() {
    QString block;
    for (int row = 0; row < bigRows; ++row) {
        for (int col = 0; col < bigCols; ++col) {
            block += QString::number(row * bigCols + col) + (col + 1 < bigCols ? u'\t' : u'\r');
        }
        block += u'\n';
    }
    return block;
}

// Under X another program holds the block, as a spreadsheet does, and offers it as UTF-8.
void putOnClipboard(const QString& text) {
    if (chisq::test::onXServer()) {
        chisq::test::putOnXClipboard(text.toUtf8(), QStringLiteral("text/plain;charset=utf-8"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), text);
    } else {
        QGuiApplication::clipboard()->setText(text);
    }
}

// Loads a file through the load button, with no progress dialog in the way.
void loadQuietly(WindowFixture& fixture, const QString& path) {
    ProgressDialog::setShowDelay(ProgressDialog::defaultShowDelayMs * 1000);
    ModalWatch watch;
    watch.acceptFileDialog(path, &notChecked);
    fixture.click(fixture.window().LoadButton);
    QCOMPARE(watch.handled(), 1);
}

} // namespace

class ProgressDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // Every command here runs long enough to show the dialog at once.
    void init() { ProgressDialog::setShowDelay(0); }
    void cleanup() { ProgressDialog::setShowDelay(ProgressDialog::defaultShowDelayMs); }

    void cancelledLoadLeavesTheGridAsItWas() {
        WindowFixture fixture;
        ScratchDir dir;
        fixture.enterTable({{"10", "20", "30"}, {"40", "50", "60"}});
        writeBytes(dir / "big.tbl", bigTableBytes());
        const GridSnapshot before(fixture.window().StringGrid1->grid());

        ProgressWatch progress(ProgressWatch::Answer::Cancel);
        ModalWatch watch;
        watch.acceptFileDialog(pathIn(dir, "big.tbl"), &notChecked);
        fixture.click(fixture.window().LoadButton);

        QCOMPARE(watch.handled(), 1);
        QCOMPARE(progress.progressShown, 1);
        QCOMPARE(progress.labels, QStringList{QStringLiteral("表を読み込んでいます…")});
        QCOMPARE(progress.messageBoxes, 0);
        QCOMPARE(GridSnapshot(fixture.window().StringGrid1->grid()), before);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void uncancelledLoadLoadsAllAndTakesTheDialogDown() {
        WindowFixture fixture;
        ScratchDir dir;
        writeBytes(dir / "big.tbl", bigTableBytes());

        ProgressWatch progress(ProgressWatch::Answer::Watch);
        ModalWatch watch;
        watch.acceptFileDialog(pathIn(dir, "big.tbl"), &notChecked);
        fixture.click(fixture.window().LoadButton);

        QCOMPARE(progress.progressShown, 1);
        QCOMPARE(fixture.window().StringGrid1->grid().colCount(), bigCols + 1);
        QCOMPARE(fixture.window().StringGrid1->grid().rowCount(), bigRows + 1);
        QCOMPARE(fixture.cell(bigCols, bigRows), QString::number((bigCols * bigRows - 1) % 97 + 1));
        QVERIFY(fixture.window().findChildren<QProgressDialog*>().isEmpty());
    }

    void cancelledSaveKeepsTheOldFile() {
        WindowFixture fixture;
        ScratchDir dir;
        writeBytes(dir / "big.tbl", bigTableBytes());
        loadQuietly(fixture, pathIn(dir, "big.tbl"));
        const std::string old = "2\r\n1\r\nold\r\nbytes\r\n";
        writeBytes(dir / "saved.tbl", old);
        ProgressDialog::setShowDelay(0);

        ProgressWatch progress(ProgressWatch::Answer::Cancel);
        ModalWatch watch;
        watch.acceptFileDialog(pathIn(dir, "saved.tbl"), &notChecked);
        fixture.click(fixture.window().SaveButton);

        QCOMPARE(watch.handled(), 1);
        QCOMPARE(progress.progressShown, 1);
        QCOMPARE(progress.labels, QStringList{QStringLiteral("表を保存しています…")});
        QCOMPARE(progress.messageBoxes, 0);
        QCOMPARE(readBytes(dir / "saved.tbl"), old);
        QCOMPARE(dir.entries(), (std::vector<std::string>{"big.tbl", "saved.tbl"}));
    }

    // The counts are read before the report's file dialog: a cancel then shows no dialog at all.
    void cancelledCalculationAsksForNoReport() {
        WindowFixture fixture;
        ScratchDir dir;
        writeBytes(dir / "big.tbl", bigTableBytes());
        loadQuietly(fixture, pathIn(dir, "big.tbl"));
        ProgressDialog::setShowDelay(0);

        ProgressWatch progress(ProgressWatch::Answer::Cancel);
        ModalWatch watch;
        SeenFileDialog reportDialog;
        watch.acceptFileDialog(pathIn(dir, "report.txt"), &reportDialog);
        fixture.click(fixture.window().CalcButton);

        QCOMPARE(progress.progressShown, 1);
        QCOMPARE(progress.labels, QStringList{QStringLiteral("計算しています…")});
        QCOMPARE(progress.messageBoxes, 0);
        QVERIFY(!reportDialog.shown);
        QCOMPARE(dir.entries(), std::vector<std::string>{"big.tbl"});
        QVERIFY(!fixture.window().ExitButton->hasFocus());
    }

    // A large paste shows the dialog from the moment the clipboard is read: it is up, and the
    // window answers, before any cell changes. A cancel then, or while the cells are written,
    // leaves the grid as it was, its counts included; without one the whole block is pasted.
    void largePasteShowsTheDialogBeforeAnyChange_data() {
        QTest::addColumn<bool>("cancelAtOnce");
        QTest::addColumn<bool>("cancelWhileWriting");
        QTest::newRow("cancelled at once") << true << false;
        QTest::newRow("cancelled while writing") << false << true;
        QTest::newRow("not cancelled") << false << false;
    }

    void largePasteShowsTheDialogBeforeAnyChange() {
        QFETCH(bool, cancelAtOnce);
        QFETCH(bool, cancelWhileWriting);
        putOnClipboard(bigBlock());
        WindowFixture fixture;
        fixture.clickCell(1, 1);
        const chisq::Grid& grid = fixture.window().StringGrid1->grid();
        const GridSnapshot before(grid);
        bool unchangedWhenShown = false;
        bool cancelledWriting = false;
        QTimer writing;
        writing.setInterval(0);
        QObject::connect(&writing, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr && dialog->isVisible() && grid.colCount() != before.colCount) {
                writing.stop();
                cancelledWriting = true;
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        ProgressWatch progress(
            cancelAtOnce ? ProgressWatch::Answer::Cancel : ProgressWatch::Answer::Watch, [&] {
                unchangedWhenShown = GridSnapshot(grid) == before;
                if (cancelWhileWriting) {
                    writing.start();
                }
            });
        fixture.pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(progress.progressShown, 1);
        QCOMPARE(progress.labels, QStringList{QStringLiteral("貼り付けています…")});
        QVERIFY(unchangedWhenShown);
        QCOMPARE(progress.messageBoxes, 0);
        QCOMPARE(cancelledWriting, cancelWhileWriting);
        if (cancelAtOnce || cancelWhileWriting) {
            QVERIFY(GridSnapshot(grid) == before);
        } else {
            QCOMPARE(grid.colCount(), bigCols + 1);
            QCOMPARE(grid.rowCount(), bigRows + 1);
            QCOMPARE(fixture.cell(bigCols, bigRows), QString::number(bigCols * bigRows - 1));
        }
    }

    // The statistics of a large table read its counts under the dialog.
    void statisticsOfALargeTableShowTheDialog() {
        ScratchDir dir;
        writeBytes(dir / "big.tbl", bigTableBytes());
        WindowFixture fixture;
        loadQuietly(fixture, pathIn(dir, "big.tbl"));
        ProgressDialog::setShowDelay(0);
        fixture.clickCell(1, 1);
        ProgressWatch progress(ProgressWatch::Answer::Watch);
        QStringList items;
        ModalWatch watch;
        watch.chooseMenuItem(Qt::Key_S, &items);
        watch.answerWith([](QWidget* modal) {
            auto* dialog = qobject_cast<chisq::StatisticsDialog*>(modal);
            if (dialog != nullptr) {
                dialog->reject();
            }
            return dialog != nullptr;
        });
        fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(watch.handled(), 2);
        QCOMPARE(progress.labels, QStringList{QStringLiteral("統計を計算しています…")});
        QCOMPARE(progress.messageBoxes, 0);
    }

    // A click that reaches a button while the dialog is up starts no second command.
    void noSecondCommandWhileTheDialogIsUp() {
        WindowFixture fixture;
        ScratchDir dir;
        writeBytes(dir / "big.tbl", bigTableBytes());
        QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\t3\r\n"));
        bool secondDialog = false;
        QTimer fileDialogs;
        fileDialogs.setInterval(0);
        ProgressWatch progress(ProgressWatch::Answer::Cancel, [&] {
            fileDialogs.start();
            // The dialog's modality keeps real clicks and keys away; these come past it.
            fixture.window().SaveButton->click();
            fixture.window().LoadButton->click();
            QTest::keyClick(fixture.window().StringGrid1, Qt::Key_V, Qt::ControlModifier);
        });
        QObject::connect(&fileDialogs, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                secondDialog = true;
                dialog->reject();
            }
        });
        ModalWatch watch;
        watch.acceptFileDialog(pathIn(dir, "big.tbl"), &notChecked);
        fixture.click(fixture.window().LoadButton);

        QCOMPARE(progress.progressShown, 1);
        QVERIFY(!secondDialog);
        QCOMPARE(fixture.window().StringGrid1->grid().colCount(), 2);
    }
};

CHISQ_WINDOW_TEST(progress_dialog_test, ProgressDialogTest)
#include "progress_dialog_test.moc"
