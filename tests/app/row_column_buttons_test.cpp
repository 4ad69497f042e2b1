// The four row and column buttons on the real window: the cell the user selected is the one
// they work on, and the view follows what they do to the grid.

#include "app/grid_view.h"
#include "support/window/window_test.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>

namespace {

// A window with one data column holding 11, 22 and 33 in rows 1 to 3.
struct ThreeRows : WindowFixture {
    ThreeRows() { enterTable({{"11"}, {"22"}, {"33"}}); }

    chisq::GridView& grid() { return *window().StringGrid1; }
    CellPos current() { return grid().grid().current(); }
    // The view's current cell, as a grid cell.
    CellPos shownCurrent() { return grid().gridModel().cellOf(grid().currentIndex()); }
    QStringList rowLabels() {
        QStringList labels;
        for (int32_t row = 1; row < grid().grid().rowCount(); ++row) {
            labels << shownRowLabel(row);
        }
        return labels;
    }
};

QStringList rowLabelsUpTo(int n) {
    QStringList labels;
    for (int i = 1; i <= n; ++i) {
        labels << QStringLiteral("行カテゴリー %1").arg(i);
    }
    return labels;
}

} // namespace

class RowColumnButtonsTest : public QObject {
    Q_OBJECT

  private slots:
    void addRow_data() {
        QTest::addColumn<int>("selectedRow");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("below the first") << 1 << QStringList{"11", " ", "22", "33"};
        QTest::newRow("below the middle") << 2 << QStringList{"11", "22", " ", "33"};
        QTest::newRow("below the last") << 3 << QStringList{"11", "22", "33", " "};
    }

    void addRow() {
        QFETCH(int, selectedRow);
        QFETCH(QStringList, texts);
        ThreeRows fixture;
        fixture.clickCell(1, selectedRow);
        fixture.click(fixture.window().AddButton);
        QCOMPARE(fixture.column(1), texts);
        QCOMPARE(fixture.rowLabels(), rowLabelsUpTo(4));
        QCOMPARE(fixture.current(), (CellPos{1, selectedRow}));
        QCOMPARE(fixture.shownCurrent(), (CellPos{1, selectedRow}));
        QCOMPARE(fixture.grid().model()->rowCount(), 4);
        QCOMPARE(fixture.grid().visualRect(fixture.grid().model()->index(3, 0)).height(), 24);
    }

    void deleteRow_data() {
        QTest::addColumn<int>("selectedRow");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("currentAfter");
        QTest::newRow("first") << 1 << QStringList{"22", "33"} << 1;
        QTest::newRow("middle") << 2 << QStringList{"11", "33"} << 2;
        QTest::newRow("last") << 3 << QStringList{"11", "22"} << 2;
    }

    void deleteRow() {
        QFETCH(int, selectedRow);
        QFETCH(QStringList, texts);
        QFETCH(int, currentAfter);
        ThreeRows fixture;
        fixture.clickCell(1, selectedRow);
        fixture.click(fixture.window().DelButton);
        QCOMPARE(fixture.column(1), texts);
        QCOMPARE(fixture.rowLabels(), rowLabelsUpTo(2));
        QCOMPARE(fixture.current(), (CellPos{1, currentAfter}));
        QCOMPARE(fixture.shownCurrent(), (CellPos{1, currentAfter}));
        QCOMPARE(fixture.grid().model()->rowCount(), 2);
    }

    // With one data row or column left, the delete buttons change no cell and no count.
    void deleteKeepsTheLastDataLine() {
        WindowFixture fixture;
        fixture.enterCell(1, 1, QStringLiteral("5"));
        fixture.click(fixture.window().DelButton);
        fixture.click(fixture.window().DelColButton);
        const chisq::Grid& grid = fixture.window().StringGrid1->grid();
        QCOMPARE(grid.colCount(), 2);
        QCOMPARE(grid.rowCount(), 2);
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("5"));
        QCOMPARE(fixture.shownRowLabel(1), QStringLiteral("行カテゴリー 1"));
        QCOMPARE(fixture.shownColumnLabel(1), QStringLiteral("列カテゴリー 1"));
    }

    // A new column goes right of the selected one, gets the label column width, and the labels
    // stay numbered by position.
    void addColumn() {
        WindowFixture fixture;
        fixture.enterTable({{"1", "2"}});
        fixture.clickCell(1, 1);
        fixture.click(fixture.window().AddColButton);
        chisq::GridView* grid = fixture.window().StringGrid1;
        QCOMPARE(grid->grid().colCount(), 4);
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("1"));
        QCOMPARE(fixture.cell(2, 1), QStringLiteral(" "));
        QCOMPARE(fixture.cell(3, 1), QStringLiteral("2"));
        for (int32_t col = 1; col <= 3; ++col) {
            QCOMPARE(fixture.shownColumnLabel(col), QStringLiteral("列カテゴリー %1").arg(col));
            QCOMPARE(grid->visualRect(grid->model()->index(0, col - 1)).width(),
                     grid->labelColumnWidth());
        }
        QCOMPARE(grid->grid().colWidth(3), grid->labelColumnWidth());
        QCOMPARE(grid->grid().current(), (CellPos{1, 1}));
        QCOMPARE(grid->gridModel().cellOf(grid->currentIndex()), (CellPos{1, 1}));
    }

    void deleteColumn() {
        WindowFixture fixture;
        fixture.enterTable({{"1", "2", "3"}, {"4", "5", "6"}});
        fixture.clickCell(2, 2);
        fixture.click(fixture.window().DelColButton);
        chisq::GridView* grid = fixture.window().StringGrid1;
        QCOMPARE(grid->grid().colCount(), 3);
        QCOMPARE(grid->model()->columnCount(), 2);
        QCOMPARE(fixture.column(1), (QStringList{"1", "4"}));
        QCOMPARE(fixture.column(2), (QStringList{"3", "6"}));
        QCOMPARE(fixture.shownColumnLabel(2), QStringLiteral("列カテゴリー 2"));
        QCOMPARE(grid->grid().current(), (CellPos{2, 2}));
        QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("6"));
    }

    // A click on a cell while another cell's editor is open moves the grid's current cell too,
    // and what was typed into the editor is moved with its row.
    void commandsSeeTheCellBeingEdited() {
        ThreeRows fixture;
        fixture.clickCell(1, 2);
        fixture.typeText(QStringLiteral("7"));
        QCOMPARE(fixture.cell(1, 2), QStringLiteral("7"));
        fixture.click(fixture.window().AddButton);
        QCOMPARE(fixture.column(1), (QStringList{"11", "7", " ", "33"}));
        fixture.clickCell(1, 1);
        fixture.typeText(QStringLiteral("0"));
        fixture.click(fixture.window().DelButton);
        QCOMPARE(fixture.column(1), (QStringList{"7", " ", "33"}));
    }

    // The arrow keys move the current cell of the grid as well as the view's.
    void keyboardMovesTheCurrentCell() {
        ThreeRows fixture;
        fixture.clickCell(1, 1);
        fixture.pressKey(Qt::Key_Down);
        fixture.pressKey(Qt::Key_Down);
        QCOMPARE(fixture.current(), (CellPos{1, 3}));
        fixture.click(fixture.window().AddButton);
        QCOMPARE(fixture.column(1), (QStringList{"11", "22", "33", " "}));
    }
};

CHISQ_WINDOW_TEST(row_column_buttons_test, RowColumnButtonsTest)
#include "row_column_buttons_test.moc"
