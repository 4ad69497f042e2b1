// The grid's menu: a right click, the Menu key and Shift+F10 open it with its items and their
// keys; Escape closes it with nothing done, and a right click moves the current cell as a
// click does.

#include "app/grid_view.h"
#include "support/window/window_test.h"
#include "support/window/x_desktop.h"

#include <QTest>

// Opens the grid's context menu in three ways, one per data row, closes it with Escape through a
// ModalWatch, and checks the item texts and that the grid is left as it was. Off an X server only
// Shift+F10 runs, sent through the fixture. On X every way goes through the desktop's own input,
// so the menu comes up as it would for a user. Only a right click may change the grid, by moving
// the current cell to where it clicked.
class GridMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void opensFromMouseAndKeys_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Shift+F10") << "Shift+F10";
        QTest::newRow("Menu key") << "Menu key";
        QTest::newRow("right click") << "right click";
    }

    void opensFromMouseAndKeys() {
        QFETCH(QString, how);
        const bool onX = chisq::test::onXServer();
        // Only Shift+F10 can be sent without an X server; the Menu key and the right click need
        // xdotool or xClick.
        if (how != QStringLiteral("Shift+F10") && !onX) {
            QSKIP("the platform turns the Menu key and a right click into a context menu");
        }
        WindowFixture fixture;
        fixture.enterTable({{"1", "2"}, {"3", "4"}});
        fixture.clickCell(1, 1);
        chisq::GridView* grid = fixture.window().StringGrid1;
        const GridSnapshot before(grid->grid());
        QStringList items;
        ModalWatch watch;
        // Escape is the answer, so the menu closes with no item chosen; the item texts are written
        // into items.
        watch.chooseMenuItem(Qt::Key_Escape, &items);
        if (how == QStringLiteral("right click")) {
            const QModelIndex cell = grid->gridModel().indexOf(CellPos{2, 2});
            // Button 3 is X's right button; the point is the centre of cell (2, 2) in screen
            // coordinates, because the click goes to the desktop rather than the widget.
            chisq::test::xClick(grid->viewport()->mapToGlobal(grid->visualRect(cell).center()), 3);
        } else if (how == QStringLiteral("Menu key")) {
            chisq::test::xdotool({QStringLiteral("key"), QStringLiteral("Menu")});
        } else if (onX) {
            chisq::test::xdotool({QStringLiteral("key"), QStringLiteral("shift+F10")});
        } else {
            fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
        }
        // Input sent through X arrives later, so this waits until the menu has been handled once.
        QTRY_COMPARE(watch.handled(), 1);
        QCOMPARE(
            items,
            (QStringList{QStringLiteral("元に戻す(&U)"), QStringLiteral("やり直し(&Y)"), QString(),
                         QStringLiteral("統計を表示(&S)..."), QStringLiteral("表をコピー(&C)"),
                         QStringLiteral("貼り付け(&P)"), QStringLiteral("残差で色分け(&R)")}));
        GridSnapshot expected = before;
        // A right click moves the current cell as a left click would; the keys leave it where it
        // was.
        if (how == QStringLiteral("right click")) {
            expected.current = CellPos{2, 2};
        }
        QVERIFY(GridSnapshot(grid->grid()) == expected);
    }
};

CHISQ_WINDOW_TEST(grid_menu_test, GridMenuTest)
#include "grid_menu_test.moc"
