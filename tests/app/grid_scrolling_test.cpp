// How the grid scrolls: by whole cells, when a scroll bar's thumb is let go, and never because
// a command ran, except back to the first cells when fixed lines drop.

#include "app/grid_view.h"
#include "support/window/window_test.h"

#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

namespace {

// A table far larger than the grid's window: 8 data columns, 30 data rows.
struct LargeTable : WindowFixture {
    LargeTable() {
        for (int i = 1; i < 8; ++i) {
            click(window().AddColButton);
        }
        for (int i = 1; i < 30; ++i) {
            click(window().AddButton);
        }
        clickCell(1, 1);
    }

    chisq::GridView& grid() { return *window().StringGrid1; }

    QPoint partOf(QScrollBar* bar, QStyle::SubControl part) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = bar->invertedAppearance();
        option.subControls = QStyle::SC_All;
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar).center();
    }

    void clickOn(QScrollBar* bar, QStyle::SubControl part) {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, partOf(bar, part));
        QTest::qWait(0);
    }

    // One page on with each scroll bar, as a user does: the current cell (1, 1) is out of
    // sight, and the view is short of the end, where a smaller table could still fill it.
    void scrollOnePage() {
        for (QScrollBar* bar : {grid().horizontalScrollBar(), grid().verticalScrollBar()}) {
            clickOn(bar, QStyle::SC_ScrollBarAddPage);
            QVERIFY(bar->value() > 0 && bar->value() < bar->maximum());
        }
    }

    // The first column and row in view, and that they are shown whole.
    QPoint firstInView() {
        const int col = grid().columnAt(0);
        const int row = grid().rowAt(0);
        [&] {
            QCOMPARE(grid().columnViewportPosition(col), 0);
            QCOMPARE(grid().rowViewportPosition(row), 0);
        }();
        return QPoint(col, row);
    }
};

} // namespace

class GridScrollingTest : public QObject {
    Q_OBJECT

  private slots:
    // Each step of a scroll bar, by arrow or by page, up to its end, shows whole cells first;
    // at the end the last column is whole too, with room after it.
    void scrollsByWholeCells() {
        LargeTable table;
        QScrollBar* columns = table.grid().horizontalScrollBar();
        QScrollBar* rows = table.grid().verticalScrollBar();
        table.clickOn(columns, QStyle::SC_ScrollBarAddLine);
        table.clickOn(rows, QStyle::SC_ScrollBarAddLine);
        QCOMPARE(table.firstInView(), QPoint(1, 1));
        while (columns->value() < columns->maximum()) {
            table.clickOn(columns, QStyle::SC_ScrollBarAddPage);
            table.firstInView();
        }
        const int last = table.grid().model()->columnCount() - 1;
        QVERIFY(table.firstInView().x() > 1);
        QVERIFY(table.grid().columnViewportPosition(last) + table.grid().columnWidth(last) <=
                table.grid().viewport()->width());
        table.clickOn(rows, QStyle::SC_ScrollBarAddPage);
        table.firstInView();
    }

    // Dragging the thumb moves nothing until it is let go; then the grid scrolls, by whole
    // cells.
    void scrollsWhenTheThumbIsReleased() {
        LargeTable table;
        QScrollBar* rows = table.grid().verticalScrollBar();
        const QPoint thumb = table.partOf(rows, QStyle::SC_ScrollBarSlider);
        QTest::mousePress(rows, Qt::LeftButton, Qt::NoModifier, thumb);
        for (int step = 1; step <= 6; ++step) {
            QTest::mouseMove(rows, thumb + QPoint(0, 10 * step));
            QTest::qWait(0);
            QCOMPARE(table.grid().rowAt(0), 0);
            QCOMPARE(rows->value(), 0);
        }
        QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, thumb + QPoint(0, 60));
        QTest::qWait(0);
        QVERIFY(rows->value() > 0);
        QCOMPARE(table.firstInView().y(), rows->value());
    }

    void commandsKeepTheView_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("追加（行）") << "AddButton";
        QTest::newRow("削除（行）") << "DelButton";
        QTest::newRow("追加（列）") << "AddColButton";
        QTest::newRow("削除（列）") << "DelColButton";
    }

    // With the current cell scrolled out of sight, a row or column command leaves the view
    // where the user put it, and the current cell stays selected.
    void commandsKeepTheView() {
        QFETCH(QString, button);
        LargeTable table;
        table.scrollOnePage();
        const QPoint before = table.firstInView();
        QVERIFY(before.x() > 0 && before.y() > 0);
        table.click(table.window().findChild<QPushButton*>(button));
        QCOMPARE(table.firstInView(), before);
        QCOMPARE(table.grid().grid().current(), (CellPos{1, 1}));
        QCOMPARE(table.grid().selectionModel()->selectedIndexes(), {table.grid().currentIndex()});
    }

    // A load that keeps the fixed lines keeps the view; one that drops them takes it back to the
    // first cells.
    void loadScrollsBackOnlyWhenFixedLinesDrop() {
        LargeTable table;
        ScratchDir dir;
        std::string bigTable = "8\r\n30\r\n";
        for (int i = 0; i < 8 * 30; ++i) {
            bigTable += "1\r\n";
        }
        writeBytes(dir / "big.txt", bigTable);
        writeBytes(dir / "rows.txt", "0\r\n2\r\n");
        table.scrollOnePage();
        const QPoint before = table.firstInView();
        for (const char* name : {"big.txt", "rows.txt"}) {
            ModalWatch watch;
            SeenFileDialog dialog;
            watch.acceptFileDialog(pathIn(dir, name), &dialog);
            table.click(table.window().LoadButton);
            QCOMPARE(watch.handled(), 1);
            if (name == std::string("big.txt")) {
                QCOMPARE(table.firstInView(), before);
            }
        }
        QCOMPARE(table.grid().grid().fixedCols(), 0);
        QCOMPARE(table.firstInView(), QPoint(0, 0));
        QCOMPARE(table.grid().horizontalScrollBar()->value(), 0);
        QCOMPARE(table.grid().verticalScrollBar()->value(), 0);
    }
};

CHISQ_WINDOW_TEST(grid_scrolling_test, GridScrollingTest)
#include "grid_scrolling_test.moc"
