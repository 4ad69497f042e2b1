// Undo and redo of every change of the grid's cells and shape, through the keys and the grid's
// menu; the cell editor keeps its own undo; the history keeps within its budget.

#include "app/grid_view.h"
#include "support/window/window_test.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

enum class Change {
    Edit,
    Delete,
    Backspace,
    Paste,
    PasteGrowing,
    AddRow,
    AddColumn,
    DeleteRow,
    DeleteColumn,
    Load
};

// Clicks Yes in the next message box.
std::function<bool(QWidget*)> answerYes() {
    return [](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QAbstractButton* yes = box == nullptr ? nullptr : box->button(QMessageBox::Yes);
        if (yes == nullptr) {
            return false;
        }
        QTest::mouseClick(yes, Qt::LeftButton);
        return true;
    };
}

void paste(WindowFixture& fixture, const QString& block) {
    QGuiApplication::clipboard()->setText(block);
    ModalWatch watch;
    watch.answerWith(answerYes());
    fixture.pressKey(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(watch.handled(), 1);
}

void load(WindowFixture& fixture, const QString& path) {
    SeenFileDialog dialog;
    ModalWatch watch;
    watch.acceptFileDialog(path, &dialog);
    fixture.click(fixture.window().LoadButton);
    QCOMPARE(watch.handled(), 1);
}

void make(Change change, WindowFixture& fixture, const ScratchDir& dir) {
    TForm1& window = fixture.window();
    switch (change) {
    case Change::Edit:
        fixture.typeText(QStringLiteral("99"));
        fixture.pressKey(Qt::Key_Return);
        break;
    case Change::Delete:
    case Change::Backspace:
        fixture.pressKey(change == Change::Delete ? Qt::Key_Delete : Qt::Key_Backspace);
        fixture.pressKey(Qt::Key_Return);
        break;
    case Change::Paste:
    case Change::PasteGrowing:
        paste(fixture, QStringLiteral("10\t11\r\n12\t13\r\n"));
        break;
    case Change::AddRow:
        fixture.click(window.AddButton);
        break;
    case Change::AddColumn:
        fixture.click(window.AddColButton);
        break;
    case Change::DeleteRow:
        fixture.click(window.DelButton);
        break;
    case Change::DeleteColumn:
        fixture.click(window.DelColButton);
        break;
    case Change::Load:
        writeBytes(dir / "two.tbl", "1\r\n4\r\n5\r\n6\r\nseven\r\n8\r\n");
        load(fixture, pathIn(dir, "two.tbl"));
        break;
    }
}

GridSnapshot snapshot(WindowFixture& fixture) {
    return GridSnapshot(fixture.window().StringGrid1->grid());
}

QLineEdit* openEditor() {
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

// Chooses an item of the grid's menu, opened with Shift+F10, and tells whether it was enabled.
bool chooseFromMenu(WindowFixture& fixture, Qt::Key key) {
    bool enabled = false;
    ModalWatch watch;
    watch.answerWith([key, &enabled](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        if (menu == nullptr) {
            return false;
        }
        for (const QAction* action : menu->actions()) {
            if (QKeySequence::mnemonic(action->text()) == QKeySequence(Qt::ALT | key)) {
                enabled = action->isEnabled();
            }
        }
        QTest::keyClick(menu, enabled ? key : Qt::Key_Escape);
        return true;
    });
    fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
    [&] { QCOMPARE(watch.handled(), 1); }();
    return enabled;
}

} // namespace

class GridUndoTest : public QObject {
    Q_OBJECT

  private slots:
    void undoAndRedoEachChange_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QPoint>("cell"); // the current cell, chosen before the change
        QTest::newRow("committed edit") << Change::Edit << QPoint(2, 2);
        QTest::newRow("Delete") << Change::Delete << QPoint(2, 2);
        QTest::newRow("BackSpace") << Change::Backspace << QPoint(2, 2);
        QTest::newRow("paste over cells") << Change::Paste << QPoint(2, 2);
        QTest::newRow("paste growing the grid") << Change::PasteGrowing << QPoint(3, 3);
        QTest::newRow("add row") << Change::AddRow << QPoint(2, 2);
        QTest::newRow("add column") << Change::AddColumn << QPoint(2, 2);
        QTest::newRow("delete row") << Change::DeleteRow << QPoint(2, 2);
        QTest::newRow("delete last column") << Change::DeleteColumn << QPoint(3, 2);
        QTest::newRow("load") << Change::Load << QPoint(3, 3);
    }

    // Undo gives back the exact cells, labels, widths and shape, redo the change again, both as
    // often as the user likes, with either redo key, from the grid or from a button just used.
    void undoAndRedoEachChange() {
        QFETCH(Change, change);
        QFETCH(QPoint, cell);
        WindowFixture fixture;
        ScratchDir dir;
        fixture.enterTable({{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}});
        fixture.clickCell(cell.x(), cell.y());
        const GridSnapshot before = snapshot(fixture);
        make(change, fixture, dir);
        const GridSnapshot after = snapshot(fixture);
        QVERIFY(!(after == before));

        fixture.pressKey(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(snapshot(fixture) == before);
        fixture.pressKey(Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(snapshot(fixture) == after);
        fixture.pressKey(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(snapshot(fixture) == before);
        fixture.pressKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(snapshot(fixture) == after);
        QCOMPARE(fixture.column(2).size(), fixture.window().StringGrid1->model()->rowCount());
    }

    // The steps go back one by one, the last first, through the grid's menu as through the keys;
    // the menu's items are there only when there is something to undo or redo.
    void menuUndoesStepByStep() {
        WindowFixture fixture;
        fixture.enterCell(1, 1, QStringLiteral("1"));
        fixture.click(fixture.window().AddButton);
        fixture.enterCell(1, 2, QStringLiteral("2"));
        fixture.clickCell(1, 1);
        QCOMPARE(fixture.column(1), (QStringList{"1", "2"}));
        QVERIFY(!chooseFromMenu(fixture, Qt::Key_Y));
        QVERIFY(chooseFromMenu(fixture, Qt::Key_U));
        QCOMPARE(fixture.column(1), (QStringList{"1", " "}));
        QVERIFY(chooseFromMenu(fixture, Qt::Key_U));
        QCOMPARE(fixture.column(1), (QStringList{"1"}));
        QVERIFY(chooseFromMenu(fixture, Qt::Key_U));
        QCOMPARE(fixture.column(1), (QStringList{""}));
        // The grid the window started with is where undo stops.
        QVERIFY(!chooseFromMenu(fixture, Qt::Key_U));
        QCOMPARE(fixture.shownRowLabel(1), QStringLiteral("行カテゴリー 1"));
        QVERIFY(chooseFromMenu(fixture, Qt::Key_Y));
        QVERIFY(chooseFromMenu(fixture, Qt::Key_Y));
        QCOMPARE(fixture.column(1), (QStringList{"1", " "}));
        // A new change ends what redo could make again.
        fixture.enterCell(1, 1, QStringLiteral("3"));
        QVERIFY(!chooseFromMenu(fixture, Qt::Key_Y));
        QCOMPARE(fixture.column(1), (QStringList{"3", " "}));
    }

    // Inside an open editor Ctrl+Z is the editor's own: it takes back the last piece typed, not
    // the whole edit, and the editor stays open; once it is closed, Ctrl+Z takes back the edit.
    void editorKeepsItsOwnUndo() {
        WindowFixture fixture;
        fixture.enterCell(1, 1, QStringLiteral("42"));
        fixture.clickCell(1, 1);
        fixture.pressKey(Qt::Key_F2);
        fixture.pressKey(Qt::Key_End);
        fixture.typeText(QStringLiteral("7"));
        fixture.pressKey(Qt::Key_Left);
        fixture.typeText(QStringLiteral("9"));
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("4297"));
        fixture.pressKey(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(openEditor() != nullptr);
        QCOMPARE(openEditor()->text(), QStringLiteral("427"));
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("427"));
        fixture.pressKey(Qt::Key_Return);
        QVERIFY(openEditor() == nullptr);
        fixture.pressKey(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("42"));
        fixture.pressKey(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fixture.cell(1, 1), QString());
    }

    // The history holds 32 MiB: a table of 20 MB of texts loaded over another of the same size
    // keeps the one before, and a third load pushes out the oldest steps to stay within it.
    void budgetDropsTheOldestSteps() {
        ScratchDir dir;
        const auto writeTable = [&dir](const char* name, char letter) {
            // 100 x 100 cells of 1000 characters: 2 KB each as the grid and the history hold them.
            std::string table = "100\r\n100\r\n";
            const std::string cell = std::string(1000, letter) + "\r\n";
            for (int i = 0; i < 100 * 100; ++i) {
                table += cell;
            }
            writeBytes(dir / name, table);
            return pathIn(dir, name);
        };
        const QString a = writeTable("a.tbl", 'a');
        const QString b = writeTable("b.tbl", 'b');
        WindowFixture fixture;
        fixture.enterCell(1, 1, QStringLiteral("5"));
        load(fixture, a);
        load(fixture, b);
        load(fixture, a);
        const QString aText(1000, u'a');
        const QString bText(1000, u'b');
        QCOMPARE(fixture.cell(100, 100), aText);
        fixture.pressKey(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fixture.cell(100, 100), bText);
        fixture.pressKey(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fixture.cell(100, 100), bText);
        QCOMPARE(fixture.window().StringGrid1->grid().colCount(), 101);
    }
};

CHISQ_WINDOW_TEST(grid_undo_test, GridUndoTest)
#include "grid_undo_test.moc"
