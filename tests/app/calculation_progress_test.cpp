// A calculation that shows its progress dialog, run on whatever platform the test starts on:
// offscreen, and a real X server (run_on_xvfb.sh), where showing the dialog for the first time
// runs the platform's own code (which leaves floating-point flags raised) between the report's
// divisions. The report must be byte for byte what chisq-report writes for the same table file,
// and no message may come up.

#include "app/progress_dialog.h"
#include "support/build_paths.h"
#include "support/window/window_test.h"
#include "table/progress.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using chisq::ProgressDialog;

namespace {

// Fewer cells than the units between two progress reports: the report's first report, which
// creates and shows its dialog, then falls among the divisions of the expected frequencies.
constexpr int tableCols = 60;
constexpr int tableRows = 50;
static_assert(2 * tableCols * tableRows > chisq::ProgressMeter::interval &&
              tableCols * tableRows < chisq::ProgressMeter::interval);

// Counts 1 to 500, so that every expected frequency and the statistic have digits to lose.
int countAt(int64_t i) {
    return int(i * 7919 % 500 + 1);
}

std::string tableBytes() {
    std::string bytes = std::to_string(tableCols) + "\r\n" + std::to_string(tableRows) + "\r\n";
    for (int i = 0; i < tableCols * tableRows; ++i) {
        bytes += std::to_string(countAt(i)) + "\r\n";
    }
    return bytes;
}

// What the batch command writes for a table file; fails the test when it does not succeed.
std::string batchReport(const ScratchDir& dir, const char* table) {
    QProcess batch;
    batch.start(QString::fromUtf8(chisq::test::chisqReportPath), {pathIn(dir, table)});
    if (!batch.waitForFinished(120'000) || batch.exitStatus() != QProcess::NormalExit ||
        batch.exitCode() != 0) {
        qWarning() << batch.readAllStandardError();
        return {};
    }
    return batch.readAllStandardOutput().toStdString();
}

// Records the progress dialogs that show during a command, and closes any message box (the
// command's failure) after taking its text.
class CommandWatch {
  public:
    CommandWatch() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages << box->text();
                box->reject();
            } else if (auto* progress = qobject_cast<QProgressDialog*>(modal);
                       progress != nullptr && progress->isVisible() &&
                       !progressLabels.contains(progress->labelText())) {
                progressLabels << progress->labelText();
            }
        });
        timer_.start();
    }

    QStringList progressLabels;
    QStringList messages;

  private:
    QTimer timer_;
};

} // namespace

class CalculationProgressTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { ProgressDialog::setShowDelay(ProgressDialog::defaultShowDelayMs); }

    void reportMatchesTheBatchCommand() {
        ScratchDir dir;
        writeBytes(dir / "table.tbl", tableBytes());
        const std::string expected = batchReport(dir, "table.tbl");
        QVERIFY(!expected.empty());

        WindowFixture fixture;
        {
            SeenFileDialog loadDialog;
            ModalWatch watch;
            watch.acceptFileDialog(pathIn(dir, "table.tbl"), &loadDialog);
            fixture.click(fixture.window().LoadButton);
            QCOMPARE(watch.handled(), 1);
        }
        QCOMPARE(fixture.cell(tableCols, tableRows),
                 QString::number(countAt(int64_t(tableCols) * tableRows - 1)));

        // The dialog shows at the first report of each part.
        ProgressDialog::setShowDelay(0);
        CommandWatch command;
        SeenFileDialog reportDialog;
        ModalWatch watch;
        watch.acceptFileDialog(pathIn(dir, "report.txt"), &reportDialog);
        fixture.click(fixture.window().CalcButton);

        QCOMPARE(watch.handled(), 1);
        QCOMPARE(command.messages.join(u'\n'), QString());
        QVERIFY(command.progressLabels.contains(QStringLiteral("計算しています…")));
        QVERIFY(readBytes(dir / "report.txt") == expected);
        QCOMPARE(fixture.window().focusWidget(), fixture.window().ExitButton);
    }
};

CHISQ_WINDOW_TEST(calculation_progress_test, CalculationProgressTest)
#include "calculation_progress_test.moc"
