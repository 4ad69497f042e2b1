// After each kind of failure, seen from the window: the message shown, the grid holding what it
// held, and every button working again at once.

#include "app/grid_view.h"
#include "support/another_copy.h"
#include "support/window/window_test.h"

#include <QPushButton>
#include <QTest>
#include <functional>
#include <map>
#include <memory>

using chisq::test::AnotherCopy;

namespace {

const std::string otherBytes = "1\r\n1\r\nkept\r\n";

// One way for a command to fail: what is set up, which button, the name typed in its dialog
// (none when it shows none), and the message box the user sees.
struct FailureCase {
    const char* name;
    QPushButton* TForm1::*button;
    const char* fileName; // in the scratch folder; nullptr: no dialog
    QString message;
    // Run before the click; what it returns lives until the message has been checked.
    std::function<std::shared_ptr<void>(WindowFixture&, const ScratchDir&)> setUp;
    // Run after the checks, to give the grid back its sound table.
    std::function<void(WindowFixture&)> tearDown;
};

std::shared_ptr<void> nothing(WindowFixture&, const ScratchDir&) {
    return nullptr;
}

void keepAsItIs(WindowFixture&) {}

// Another copy of the program holds the file, which holds otherBytes.
std::function<std::shared_ptr<void>(WindowFixture&, const ScratchDir&)>
heldByAnotherCopy(const char* file, AnotherCopy::Holds holds) {
    return [file, holds](WindowFixture&, const ScratchDir& dir) {
        writeBytes(dir / file, otherBytes);
        return std::make_shared<AnotherCopy>(pathIn(dir, file).toStdU16String(), holds);
    };
}

std::function<std::shared_ptr<void>(WindowFixture&, const ScratchDir&)>
fileHolding(const char* file, std::string bytes) {
    return [file, bytes](WindowFixture&, const ScratchDir& dir) {
        writeBytes(dir / file, bytes);
        return nullptr;
    };
}

std::function<std::shared_ptr<void>(WindowFixture&, const ScratchDir&)>
cellHolding(int32_t col, int32_t row, const char* text) {
    return [=](WindowFixture& fixture, const ScratchDir&) {
        fixture.enterCell(col, row, QString::fromUtf8(text));
        return nullptr;
    };
}

std::function<void(WindowFixture&)> cellBack(int32_t col, int32_t row, const char* text) {
    return [=](WindowFixture& fixture) { fixture.enterCell(col, row, QString::fromUtf8(text)); };
}

std::vector<FailureCase> failureCases() {
    using Holds = AnotherCopy::Holds;
    return {
        {"saveToAFullDevice", &TForm1::SaveButton, "/dev/full", QStringLiteral("I/O エラー (112)"),
         nothing, keepAsItIs},
        {"saveOverAFileAnotherCopyReads", &TForm1::SaveButton, "held.tbl",
         QStringLiteral("I/O エラー (32)"), heldByAnotherCopy("held.tbl", Holds::Reading),
         keepAsItIs},
        {"loadAFileAnotherCopyWrites", &TForm1::LoadButton, "held.tbl",
         QStringLiteral("I/O エラー (32)"), heldByAnotherCopy("held.tbl", Holds::Writing),
         keepAsItIs},
        {"loadWords", &TForm1::LoadButton, "words.tbl",
         QStringLiteral("入力値が数値ではありません."), fileHolding("words.tbl", "abc\r\n"),
         keepAsItIs},
        {"loadATableBeyondTheLimit", &TForm1::LoadButton, "huge.tbl",
         QStringLiteral("表が大きすぎます（データセルは 10000000 個まで）."),
         fileHolding("huge.tbl", "100000\r\n100000\r\n"), keepAsItIs},
        {"loadTooManyColumns", &TForm1::LoadButton, "wide.tbl",
         QStringLiteral("グリッドが大きすぎます."), fileHolding("wide.tbl", "2000000000\r\n1\r\n"),
         keepAsItIs},
        {"reportToAFullDevice", &TForm1::CalcButton, "/dev/full",
         QStringLiteral("I/O エラー (112)"), nothing, keepAsItIs},
        {"reportOverAFileAnotherCopyReads", &TForm1::CalcButton, "held.txt",
         QStringLiteral("I/O エラー (32)"), heldByAnotherCopy("held.txt", Holds::Reading),
         keepAsItIs},
        {"reportWithAZeroColumnTotal", &TForm1::CalcButton, "report.txt",
         QStringLiteral("0 による浮動小数点数除算."), cellHolding(1, 2, "-5"), cellBack(1, 2, "1")},
        {"reportWithABadCell", &TForm1::CalcButton, nullptr,
         QStringLiteral("Error ===>  Cells[2,1] = x"), cellHolding(2, 1, "x"), cellBack(2, 1, "3")},
    };
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> filesIn(const ScratchDir& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.entries()) {
        files[name] = readBytes(dir / name);
    }
    return files;
}

QString fileNameIn(const ScratchDir& dir, const char* fileName) {
    return fileName[0] == '/' ? QString::fromUtf8(fileName) : pathIn(dir, fileName);
}

// Each button does its work: a row and a column are added below and to the right of the current
// cell and deleted again, save writes the table, load reads it back over an edit, the calculation
// writes its report, exit closes the window.
void expectEveryButtonWorks(WindowFixture& fixture, const ScratchDir& dir) {
    TForm1& window = fixture.window();
    const chisq::Grid& grid = window.StringGrid1->grid();
    const chisq::CellPos current = grid.current();
    const int32_t rows = grid.rowCount();
    const int32_t cols = grid.colCount();
    fixture.click(window.AddButton);
    QCOMPARE(grid.rowCount(), rows + 1);
    fixture.clickCell(current.col, current.row + 1);
    fixture.click(window.DelButton);
    QCOMPARE(grid.rowCount(), rows);
    fixture.click(window.AddColButton);
    QCOMPARE(grid.colCount(), cols + 1);
    fixture.clickCell(current.col + 1, current.row);
    fixture.click(window.DelColButton);
    QCOMPARE(grid.colCount(), cols);

    SeenFileDialog dialog;
    ModalWatch watch;
    watch.acceptFileDialog(pathIn(dir, "after.tbl"), &dialog);
    fixture.click(window.SaveButton);
    QCOMPARE(readBytes(dir / "after.tbl"), workedTableFile);
    const GridSnapshot saved(grid);
    fixture.enterCell(1, 1, QStringLiteral("99"));
    fixture.clickCell(saved.current.col, saved.current.row);
    watch.acceptFileDialog(pathIn(dir, "after.tbl"), &dialog);
    fixture.click(window.LoadButton);
    QCOMPARE(GridSnapshot(grid), saved);
    watch.acceptFileDialog(pathIn(dir, "after.txt"), &dialog);
    fixture.click(window.CalcButton);
    QCOMPARE(watch.handled(), 3);
    QCOMPARE(readBytes(dir / "after.txt"), workedReport);

    fixture.click(window.ExitButton);
    QVERIFY(!window.isVisible());
}

} // namespace

class CommandFailureTest : public QObject {
    Q_OBJECT

  private slots:
    void failureLeavesTheWindowWorking_data() {
        QTest::addColumn<int>("index");
        const std::vector<FailureCase> cases = failureCases();
        for (size_t i = 0; i < cases.size(); ++i) {
            QTest::newRow(cases[i].name) << int(i);
        }
    }

    void failureLeavesTheWindowWorking() {
        QFETCH(int, index);
        const FailureCase failure = failureCases()[size_t(index)];
        WindowFixture fixture;
        ScratchDir dir;
        fixture.enterTable(workedTable);
        const std::shared_ptr<void> held = failure.setUp(fixture, dir);
        const GridSnapshot before(fixture.window().StringGrid1->grid());
        const std::map<std::string, std::string> filesBefore = filesIn(dir);

        SeenFileDialog dialog;
        SeenMessageBox box;
        {
            ModalWatch watch;
            if (failure.fileName != nullptr) {
                watch.acceptFileDialog(fileNameIn(dir, failure.fileName), &dialog);
            }
            watch.closeMessageBox(&box);
            fixture.click(fixture.window().*failure.button);
            QVERIFY(watch.done());
        }
        QCOMPARE(box.text, failure.message);
        QCOMPARE(GridSnapshot(fixture.window().StringGrid1->grid()), before);
        QCOMPARE(filesIn(dir), filesBefore);

        failure.tearDown(fixture);
        expectEveryButtonWorks(fixture, dir);
    }
};

CHISQ_WINDOW_TEST(command_failure_test, CommandFailureTest)
#include "command_failure_test.moc"
