// The calculation run from its button: counts typed into the grid, the report's name chosen in
// the open dialog, the report's bytes, and every way the command ends early.

#include "app/file_dialog.h"
#include "app/grid_view.h"
#include "support/window/window_test.h"
#include "textio/io_errors.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

// The caption of every message box: this test program's name, whose first letter keeps its case.
const QString boxTitle = chisq::test::windowTestsTitle();

// The worked example's table as typed into the grid.

} // namespace

class CalculationTest : public QObject {
    Q_OBJECT

  private slots:
    void reportThroughTheDialog() {
        WindowFixture fixture;
        ScratchDir dir;
        fixture.enterTable(workedTable);
        fixture.window().OpenDialog1->FileName = pathIn(dir, "earlier.tbl");
        const QString report = pathIn(dir, "report.txt");

        SeenFileDialog dialog;
        ModalWatch watch;
        watch.acceptFileDialog(report, &dialog);
        fixture.click(fixture.window().CalcButton);

        QCOMPARE(watch.handled(), 1);
        QCOMPARE(dialog.title, QStringLiteral("計算結果の出力用ファイル"));
        QCOMPARE(dialog.offeredFile, QString());
        QVERIFY(dialog.openMode);
        QVERIFY(!dialog.nativeDialog);
        QCOMPARE(dialog.defaultSuffix, QString());
        QCOMPARE(readBytes((dir / "report.txt")), workedReport);
        QCOMPARE(fixture.window().OpenDialog1->FileName, report);
        QCOMPARE(fixture.window().focusWidget(), fixture.window().ExitButton);
    }

    // The report is whole whatever the calculation starts from: the text typed last is in it
    // even though its editor is still open, and a file of that name is replaced whole.
    void reportIsWritten_data() {
        QTest::addColumn<bool>("typedLastStillInEditor");
        QTest::addColumn<bool>("reportExists");
        QTest::newRow("cell being edited") << true << false;
        QTest::newRow("existing report") << false << true;
    }

    void reportIsWritten() {
        QFETCH(bool, typedLastStillInEditor);
        QFETCH(bool, reportExists);
        WindowFixture fixture;
        ScratchDir dir;
        if (reportExists) {
            writeBytes(dir / "report.txt", std::string(5000, 'x'));
        }
        if (typedLastStillInEditor) {
            fixture.enterTable({{"5", "3", "2"}, {"1", "4", "9"}});
            fixture.clickCell(3, 2);
            fixture.typeText(QStringLiteral("6"));
        } else {
            fixture.enterTable(workedTable);
        }
        SeenFileDialog dialog;
        ModalWatch watch;
        watch.acceptFileDialog(pathIn(dir, "report.txt"), &dialog);
        fixture.click(fixture.window().CalcButton);
        QCOMPARE(readBytes((dir / "report.txt")), workedReport);
    }

    // A cell that is not a count is named in the plain message box, and nothing else happens:
    // no dialog, no file, no focus move.
    void badCell_data() {
        QTest::addColumn<std::vector<QStringList>>("table");
        QTest::addColumn<QString>("message");
        QTest::newRow("start-up") << std::vector<QStringList>{{""}}
                                  << QStringLiteral("Error ===>  Cells[1,1] = ");
        QTest::newRow("word") << std::vector<QStringList>{{"1", "2"}, {"3", "4"}, {"5", "abc"}}
                              << QStringLiteral("Error ===>  Cells[2,3] = abc");
        QTest::newRow("first of two in row order")
            << std::vector<QStringList>{{"1", "x"}, {"y", "4"}}
            << QStringLiteral("Error ===>  Cells[2,1] = x");
        QTest::newRow("markup shown as typed")
            << std::vector<QStringList>{{"<b>7</b>"}}
            << QStringLiteral("Error ===>  Cells[1,1] = <b>7</b>");
    }

    void badCell() {
        QFETCH(std::vector<QStringList>, table);
        QFETCH(QString, message);
        WindowFixture fixture;
        fixture.enterTable(table);

        SeenMessageBox box;
        bool anotherModal = false;
        ModalWatch watch;
        watch.closeMessageBox(&box);
        watch.watchForAnyModal(&anotherModal);
        fixture.click(fixture.window().CalcButton);

        QCOMPARE(watch.handled(), 1);
        QVERIFY(!anotherModal);
        QCOMPARE(box.text, message);
        QCOMPARE(box.textFormat, Qt::PlainText);
        QCOMPARE(box.title, boxTitle);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(box.okIsDefault);
        QCOMPARE(fixture.window().OpenDialog1->FileName, QString());
        QVERIFY(box.centredOnScreen);
        QCOMPARE(fixture.window().focusWidget(), fixture.window().CalcButton);
    }

    // A new row's cells hold one space: the message ends in the separator's space and the
    // cell's.
    void blankCellOfANewRow() {
        WindowFixture fixture;
        fixture.enterCell(1, 1, QStringLiteral("4"));
        fixture.click(fixture.window().AddButton);
        SeenMessageBox box;
        ModalWatch watch;
        watch.closeMessageBox(&box);
        fixture.click(fixture.window().CalcButton);
        QCOMPARE(box.text, QStringLiteral("Error ===>  Cells[1,2] =  "));
    }

    // Cancelling the dialog ends the command: nothing is written anywhere, no message, and the
    // dialog's name stays as the calculation left it before showing it: empty.
    void cancelWritesNothing() {
        WindowFixture fixture;
        ScratchDir dir;
        fixture.enterTable(workedTable);
        fixture.window().OpenDialog1->FileName = pathIn(dir, "earlier.txt");
        SeenFileDialog dialog;
        bool anotherModal = false;
        ModalWatch watch;
        watch.cancelFileDialog(&dialog);
        watch.watchForAnyModal(&anotherModal);
        fixture.click(fixture.window().CalcButton);

        QCOMPARE(watch.handled(), 1);
        QVERIFY(!anotherModal);
        QVERIFY(dir.entries().empty());
        QCOMPARE(fixture.window().OpenDialog1->FileName, QString());
        QCOMPARE(fixture.window().focusWidget(), fixture.window().CalcButton);
    }

    // A zero total ends the command with the exception display; afterwards the same button
    // works again at once.
    void faultThenWorkingCalculation() {
        WindowFixture fixture;
        ScratchDir dir;
        fixture.enterTable({{"0", "0"}, {"0", "0"}});
        SeenFileDialog dialog;
        SeenMessageBox box;
        ModalWatch watch;
        watch.acceptFileDialog(pathIn(dir, "zero.txt"), &dialog);
        watch.closeMessageBox(&box);
        fixture.click(fixture.window().CalcButton);

        QCOMPARE(watch.handled(), 2);
        QCOMPARE(box.text, QStringLiteral("不正な浮動小数点数演算命令."));
        QCOMPARE(box.title, boxTitle);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(fixture.window().focusWidget(), fixture.window().CalcButton);

        fixture.enterCell(1, 1, QStringLiteral("1"));
        fixture.enterCell(2, 2, QStringLiteral("1"));
        watch.acceptFileDialog(pathIn(dir, "diagonal.txt"), &dialog);
        fixture.click(fixture.window().CalcButton);
        QCOMPARE(watch.handled(), 3);
        QCOMPARE(readBytes(dir / "diagonal.txt"),
                 std::string("入力データ\r\n"
                             "    1    0\r\n"
                             "    0    1\r\n"
                             "\r\n"
                             "e = \r\n"
                             "    0.5    0.5\r\n"
                             "    0.5    0.5\r\n"
                             "\r\n"
                             "Chi square =     2.00      df = 1\r\n"));
        QCOMPARE(fixture.window().focusWidget(), fixture.window().ExitButton);
    }

    void reportInAMissingFolder() {
        WindowFixture fixture;
        ScratchDir dir;
        fixture.enterTable(workedTable);
        const QString report = pathIn(dir, "missing/report.txt");
        SeenFileDialog dialog;
        SeenMessageBox box;
        ModalWatch watch;
        watch.acceptFileDialog(report, &dialog);
        watch.closeMessageBox(&box);
        fixture.click(fixture.window().CalcButton);

        QCOMPARE(watch.handled(), 2);
        const chisq::EInOutError expected(chisq::io_code::pathNotFound, report.toStdU16String());
        QCOMPARE(box.text, QString::fromStdU16String(expected.message()) + ".");
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY(dir.entries().empty());
    }
};

CHISQ_WINDOW_TEST(calculation_test, CalculationTest)
#include "calculation_test.moc"
