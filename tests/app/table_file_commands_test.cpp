// Saving and loading the table through the window's file dialogs.

#include "app/file_dialog.h"
#include "app/grid_view.h"
#include "support/window/window_test.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>

namespace {

// Two rows of three cells, entered row by row: row 1 holds 10, 20 and 30, and row 2 holds 40, 50
// and 60.
const std::vector<QStringList> twoByThree = {{"10", "20", "30"}, {"40", "50", "60"}};
// This is the same table as saved. It starts with the column count 3 and the row count 2, then
// lists the cells column by column: 10 and 40, then 20 and 50, then 30 and 60. Each line ends with
// CR LF.
const std::string twoByThreeFile = "3\r\n2\r\n10\r\n40\r\n20\r\n50\r\n30\r\n60\r\n";

// Arms the watch to accept the next file dialog with path and to record what it showed into
// dialog, then clicks Save. The watch is armed first because the dialog opens during the click.
// One handled modal means the dialog came and nothing followed it.
void save(WindowFixture& fixture, const QString& path, SeenFileDialog* dialog) {
    ModalWatch watch;
    watch.acceptFileDialog(path, dialog);
    fixture.click(fixture.window().SaveButton);
    QCOMPARE(watch.handled(), 1);
}

// The load counterpart of save, driven by the Load button; it fails in the same way if the count
// of handled modals is not one.
void load(WindowFixture& fixture, const QString& path, SeenFileDialog* dialog) {
    ModalWatch watch;
    watch.acceptFileDialog(path, dialog);
    fixture.click(fixture.window().LoadButton);
    QCOMPARE(watch.handled(), 1);
}

} // namespace

class TableFileCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    // On a first save the dialog offers no file name and is a save dialog, not the platform's
    // native one. It asks nothing about overwriting, adds no suffix and has a single all-files
    // filter.
    void saveThroughTheDialog() {
        WindowFixture fixture;
        ScratchDir dir;
        fixture.enterTable(twoByThree);
        const QString path = pathIn(dir, "table");
        SeenFileDialog dialog;
        save(fixture, path, &dialog);

        QCOMPARE(dialog.title, QStringLiteral("ファイル名"));
        QCOMPARE(dialog.offeredFile, QString());
        QVERIFY(!dialog.openMode);
        QVERIFY(!dialog.nativeDialog);
        QVERIFY(!dialog.confirmsOverwrite);
        QCOMPARE(dialog.defaultSuffix, QString());
        QCOMPARE(dialog.nameFilters, QStringList{QStringLiteral("All Files (*)")});
        // The name has no extension and the file is written under it exactly, which fits the empty
        // default suffix; afterwards the save dialog holds the confirmed path.
        QCOMPARE(readBytes(dir / "table"), twoByThreeFile);
        QCOMPARE(fixture.window().SaveDialog1->FileName, path);
    }

    // The next save offers the name confirmed last and replaces the file without a question.
    void saveAgainOffersTheLastName() {
        WindowFixture fixture;
        ScratchDir dir;
        fixture.enterTable(twoByThree);
        const QString path = pathIn(dir, "table.txt");
        SeenFileDialog first;
        save(fixture, path, &first);
        // Cell (1,1) is the first cell written, so the second save must change the file's third
        // line from 10 to 11.
        fixture.enterCell(1, 1, QStringLiteral("11"));

        SeenFileDialog second;
        bool anotherModal = false;
        ModalWatch watch;
        watch.acceptFileDialog(path, &second);
        watch.watchForAnyModal(&anotherModal);
        fixture.click(fixture.window().SaveButton);

        QCOMPARE(second.offeredFile, path);
        QVERIFY(!anotherModal);
        QCOMPARE(readBytes(dir / "table.txt"), "3\r\n2\r\n11\r\n40\r\n20\r\n50\r\n30\r\n60\r\n");
    }

    void loadThroughTheDialog() {
        WindowFixture fixture;
        ScratchDir dir;
        writeBytes(dir / "table.txt", twoByThreeFile);
        const QString path = pathIn(dir, "table.txt");
        SeenFileDialog dialog;
        load(fixture, path, &dialog);

        QCOMPARE(dialog.title, QStringLiteral("ファイル名"));
        QVERIFY(dialog.openMode);
        QVERIFY(!dialog.nativeDialog);
        QCOMPARE(fixture.window().OpenDialog1->FileName, path);
        // The model holds only the data cells: its 3 columns and 2 rows leave out the label column
        // and label row, which show as headers.
        const chisq::GridView* grid = fixture.window().StringGrid1;
        QCOMPARE(grid->model()->columnCount(), 3);
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(fixture.column(1), (QStringList{"10", "40"}));
        QCOMPARE(fixture.column(2), (QStringList{"20", "50"}));
        QCOMPARE(fixture.column(3), (QStringList{"30", "60"}));
        // Model indexes count data cells from 0, so row 1, column 2 is the second row's third
        // cell, 60.
        QCOMPARE(grid->model()->index(1, 2).data().toString(), QStringLiteral("60"));
        // The file holds no labels, so each row and each column gets its numbered default label.
        for (int32_t n : {1, 2}) {
            QCOMPARE(fixture.shownRowLabel(n), QStringLiteral("行カテゴリー %1").arg(n));
        }
        for (int32_t n : {1, 2, 3}) {
            QCOMPARE(fixture.shownColumnLabel(n), QStringLiteral("列カテゴリー %1").arg(n));
            QCOMPARE(grid->visualRect(grid->model()->index(0, n - 1)).width(),
                     grid->labelColumnWidth());
        }
        // The row header is one pixel wider than a label column, for the grid line after it.
        QCOMPARE(grid->verticalHeader()->width(), grid->labelColumnWidth() + 1);
    }

    // A cancelled dialog writes or reads nothing, even though it holds a file's name: the file
    // keeps its bytes, the edits made since stay, and the name is kept for the next time.
    void cancelledDialogChangesNothing_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("load") << false;
    }

    void cancelledDialogChangesNothing() {
        QFETCH(bool, save);
        WindowFixture fixture;
        ScratchDir dir;
        const QString path = pathIn(dir, "table.txt");
        SeenFileDialog first;
        // The first step goes through an accepted dialog so that it remembers path. ::save is
        // qualified because the bool fetched as save hides the helper.
        if (save) {
            fixture.enterTable(twoByThree);
            ::save(fixture, path, &first);
        } else {
            writeBytes(dir / "table.txt", twoByThreeFile);
            load(fixture, path, &first);
        }
        // Cell (2,2) holds 50 in the file, so a cancelled save that still wrote would change the
        // file, and a cancelled load that still read would bring 50 back.
        fixture.enterCell(2, 2, QStringLiteral("edited"));

        SeenFileDialog cancelled;
        bool anotherModal = false;
        ModalWatch watch;
        watch.cancelFileDialog(&cancelled);
        watch.watchForAnyModal(&anotherModal);
        fixture.click(save ? fixture.window().SaveButton : fixture.window().LoadButton);

        QCOMPARE(watch.handled(), 1);
        QVERIFY(!anotherModal);
        QCOMPARE(cancelled.offeredFile, path);
        QCOMPARE(fixture.cell(2, 2), QStringLiteral("edited"));
        QCOMPARE(readBytes(dir / "table.txt"), twoByThreeFile);
        // The dialog checked is the one the cancelled command used, and it still holds path.
        const chisq::FileDialog* dialog =
            save ? fixture.window().SaveDialog1 : fixture.window().OpenDialog1;
        QCOMPARE(dialog->FileName, path);
    }

    // The calculation and the load share one open dialog: the load offers the report's name.
    void loadOffersTheReportName() {
        WindowFixture fixture;
        ScratchDir dir;
        fixture.enterTable({{"1", "2"}, {"3", "4"}});
        const QString report = pathIn(dir, "report.txt");
        SeenFileDialog reportDialog;
        ModalWatch watch;
        watch.acceptFileDialog(report, &reportDialog);
        // Calc opens its own file dialog for the report, accepted here with the report's path.
        fixture.click(fixture.window().CalcButton);
        QCOMPARE(watch.handled(), 1);

        SeenFileDialog loadDialog;
        // The same watch is armed again and its count goes on from 1, so 2 means that only the
        // load dialog was added.
        watch.cancelFileDialog(&loadDialog);
        fixture.click(fixture.window().LoadButton);
        QCOMPARE(watch.handled(), 2);
        QCOMPARE(loadDialog.title, QStringLiteral("ファイル名"));
        QCOMPARE(loadDialog.offeredFile, report);
    }

    // A file that is not a table ends the load with the exception display and changes nothing;
    // the next load works.
    void failedLoadThenWorkingLoad() {
        WindowFixture fixture;
        ScratchDir dir;
        fixture.enterTable({{"7", "8"}});
        writeBytes(dir / "words.txt", "abc\r\n");
        writeBytes(dir / "table.txt", twoByThreeFile);

        SeenFileDialog dialog;
        SeenMessageBox box;
        ModalWatch watch;
        watch.acceptFileDialog(pathIn(dir, "words.txt"), &dialog);
        // The failed load shows a message box after the dialog; the watch closes it and records
        // its text, icon and title.
        watch.closeMessageBox(&box);
        fixture.click(fixture.window().LoadButton);

        QCOMPARE(watch.handled(), 2);
        QCOMPARE(box.text, QStringLiteral("入力値が数値ではありません."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, chisq::test::windowTestsTitle());
        // The table entered earlier stands: one row of two cells makes 3 grid columns and 2 grid
        // rows, counting the label column and label row.
        QCOMPARE(fixture.window().StringGrid1->grid().colCount(), 3);
        QCOMPARE(fixture.window().StringGrid1->grid().rowCount(), 2);
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("7"));
        QCOMPARE(fixture.cell(2, 1), QStringLiteral("8"));

        load(fixture, pathIn(dir, "table.txt"), &dialog);
        QCOMPARE(fixture.column(3), (QStringList{"30", "60"}));
    }

    // A column count of 0 makes the label column an ordinary one: it shows as cells, the user
    // can pick and type into them, and it stays ordinary when columns are added again.
    void loadWithoutDataColumns() {
        WindowFixture fixture;
        ScratchDir dir;
        writeBytes(dir / "rows.txt", "0\r\n2\r\n");
        SeenFileDialog dialog;
        load(fixture, pathIn(dir, "rows.txt"), &dialog);

        chisq::GridView* grid = fixture.window().StringGrid1;
        // Only the label column is left and the row header is hidden, so the row labels are the
        // model's single column.
        QCOMPARE(grid->grid().colCount(), 1);
        QVERIFY(grid->verticalHeader()->isHidden());
        QVERIFY(!grid->horizontalHeader()->isHidden());
        QCOMPARE(grid->model()->columnCount(), 1);
        // Model row 1 holds the label of grid row 2, because the model starts below the column
        // header row.
        QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("行カテゴリー 2"));
        QCOMPARE(grid->visualRect(grid->model()->index(0, 0)).width(), grid->labelColumnWidth());
        // The grid's current cell is column 0, row 1, the first row label, which maps to model
        // index (0,0).
        QCOMPARE(grid->grid().current(), (CellPos{0, 1}));
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));

        fixture.enterCell(0, 2, QStringLiteral("x"));
        QCOMPARE(fixture.cell(0, 2), QStringLiteral("x"));
        fixture.click(fixture.window().AddColButton);
        QCOMPARE(grid->grid().colCount(), 2);
        QVERIFY(grid->verticalHeader()->isHidden());
        // After the column is added, the typed text shows as row 2's label, and each cell of the
        // new column holds a single space.
        QCOMPARE(fixture.shownRowLabel(2), QStringLiteral("x"));
        QCOMPARE(fixture.shownColumnLabel(1), QStringLiteral("列カテゴリー 1"));
        QCOMPARE(fixture.column(1), (QStringList{" ", " "}));
        QCOMPARE(grid->visualRect(grid->model()->index(0, 1)).width(), grid->labelColumnWidth());
    }

    // An empty file leaves the corner cell alone, as an ordinary cell.
    void loadEmptyFile() {
        WindowFixture fixture;
        ScratchDir dir;
        writeBytes(dir / "empty.txt", "");
        SeenFileDialog dialog;
        load(fixture, pathIn(dir, "empty.txt"), &dialog);

        chisq::GridView* grid = fixture.window().StringGrid1;
        // With nothing read, only the corner cell is left. Both headers are hidden, and that cell
        // is the model's only cell and the current one.
        QCOMPARE(grid->grid().colCount(), 1);
        QCOMPARE(grid->grid().rowCount(), 1);
        QVERIFY(grid->verticalHeader()->isHidden());
        QVERIFY(grid->horizontalHeader()->isHidden());
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->columnCount(), 1);
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
    }

    // Saving and loading back gives the same table in a fresh window.
    void roundTrip() {
        // The inner block destroys the first window before the load, so only the file carries the
        // table into the second window.
        ScratchDir dir;
        const QString path = pathIn(dir, "table.txt");
        {
            WindowFixture fixture;
            // The spaces around 2 do not come back, the space inside "x y" does, and the
            // full-width digit comes back unchanged.
            fixture.enterTable({{"1", " 2 "}, {"3", "４"}, {"x y", "6"}});
            SeenFileDialog dialog;
            save(fixture, path, &dialog);
        }
        WindowFixture fixture;
        SeenFileDialog dialog;
        load(fixture, path, &dialog);
        QCOMPARE(fixture.column(1), (QStringList{"1", "3", "x y"}));
        QCOMPARE(fixture.column(2), (QStringList{"2", "４", "6"}));
        QCOMPARE(fixture.shownRowLabel(3), QStringLiteral("行カテゴリー 3"));
    }
};

CHISQ_WINDOW_TEST(table_file_commands_test, TableFileCommandsTest)
#include "table_file_commands_test.moc"
