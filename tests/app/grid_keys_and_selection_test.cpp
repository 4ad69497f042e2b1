// The keys that edit a cell and the one-cell selection, driven with real keys and clicks.

#include "app/grid_view.h"
#include "support/window/window_test.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QLineEdit* openEditor() {
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

} // namespace

class GridKeysAndSelectionTest : public QObject {
    Q_OBJECT

  private slots:
    void erasingKeysEditTheCell_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Delete") << Qt::Key_Delete;
        QTest::newRow("Backspace") << Qt::Key_Backspace;
    }

    // On a selected cell with no editor open, Delete and Backspace open the editor and act in
    // it, as every other key does: the text is gone and the next keys are typed into the cell.
    void erasingKeysEditTheCell() {
        QFETCH(Qt::Key, key);
        WindowFixture fixture;
        fixture.enterCell(1, 1, QStringLiteral("42"));
        fixture.clickCell(1, 1);
        QVERIFY(openEditor() == nullptr);
        fixture.pressKey(key);
        QLineEdit* editor = openEditor();
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), QString());
        QCOMPARE(fixture.cell(1, 1), QString());
        fixture.typeText(QStringLiteral("5"));
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("5"));
    }

    // Inside an open editor the keys work on the caret as usual.
    void erasingKeysInsideTheEditor() {
        WindowFixture fixture;
        fixture.clickCell(1, 1);
        fixture.typeText(QStringLiteral("1234"));
        fixture.pressKey(Qt::Key_Backspace);
        fixture.pressKey(Qt::Key_Home);
        fixture.pressKey(Qt::Key_Delete);
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("23"));
    }

    // Esc closes the editor and keeps what was typed: every key is in the cell already.
    void escapeKeepsWhatWasTyped() {
        WindowFixture fixture;
        fixture.enterCell(1, 1, QStringLiteral("42"));
        fixture.clickCell(1, 1);
        fixture.pressKey(Qt::Key_Backspace);
        fixture.typeText(QStringLiteral("7"));
        fixture.pressKey(Qt::Key_Escape);
        QVERIFY(openEditor() == nullptr);
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("7"));
    }

    void selectionStaysOneCell_data() {
        QTest::addColumn<bool>("besideTheCells");
        QTest::newRow("click beside the cells") << true;
        QTest::newRow("Ctrl+click on the selected cell") << false;
    }

    // Neither a click where there is no cell nor a Ctrl+click on the selected cell leaves the
    // grid without a selected cell, and the row command then works on the highlighted row.
    void selectionStaysOneCell() {
        QFETCH(bool, besideTheCells);
        WindowFixture fixture;
        fixture.enterTable({{"11"}, {"22"}, {"33"}});
        fixture.clickCell(1, 2);
        chisq::GridView* grid = fixture.window().StringGrid1;
        const QModelIndex selected = grid->currentIndex();
        const QPoint where =
            besideTheCells ? QPoint(grid->viewport()->width() - 5, grid->viewport()->height() - 5)
                           : grid->visualRect(selected).center();
        QVERIFY(!besideTheCells || !grid->indexAt(where).isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton,
                          besideTheCells ? Qt::NoModifier : Qt::ControlModifier, where);
        QCOMPARE(grid->selectionModel()->selectedIndexes(), {selected});
        QCOMPARE(grid->currentIndex(), selected);
        QCOMPARE(grid->grid().current(), (CellPos{1, 2}));
        fixture.click(fixture.window().DelButton);
        QCOMPARE(fixture.column(1), (QStringList{"11", "33"}));
        QCOMPARE(grid->selectionModel()->selectedIndexes(), {grid->currentIndex()});
    }

    // A Ctrl+click on another cell selects that one alone.
    void ctrlClickMovesTheSelection() {
        WindowFixture fixture;
        fixture.enterTable({{"11", "12"}});
        fixture.clickCell(1, 1);
        chisq::GridView* grid = fixture.window().StringGrid1;
        const QModelIndex other = grid->gridModel().indexOf(CellPos{2, 1});
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          grid->visualRect(other).center());
        QCOMPARE(grid->selectionModel()->selectedIndexes(), {other});
        QCOMPARE(grid->grid().current(), (CellPos{2, 1}));
    }
};

CHISQ_WINDOW_TEST(grid_keys_and_selection_test, GridKeysAndSelectionTest)
#include "grid_keys_and_selection_test.moc"
