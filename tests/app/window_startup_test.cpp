// The window as every run starts: its frame, controls, fonts, grid and keyboard behaviour.

#include "app/file_dialog.h"
#include "app/font_faces.h"
#include "app/grid_view.h"
#include "support/window/window_test.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Measures the label text with three X characters at 16 pixels, in the family that
// gridGeometryAndFont shows the grid's font resolving to.
int expectedLabelWidth() {
    QFont ipaMincho(QStringLiteral("IPAMincho"));
    ipaMincho.setPixelSize(16);
    return QFontMetrics(ipaMincho).horizontalAdvance(QStringLiteral("行カテゴリー XXX"));
}

// Counts the close requests a window receives; that it granted them shows in it being hidden.
struct CloseEventSpy : QObject {
    // The filter is installed on construction. Returning false passes every event on, so the
    // window still handles the close itself.
    explicit CloseEventSpy(QWidget* window) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            ++requests;
        }
        return false;
    }
    int requests = 0;
};

} // namespace

class WindowStartupTest : public QObject {
    Q_OBJECT

  private slots:
    void windowFrame() {
        WindowFixture fixture;
        chisq::TForm1& window = fixture.window();
        // The global Form1 points at the fixture's window.
        QCOMPARE(chisq::Form1, &window);
        QCOMPARE(window.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(window.size(), QSize(484, 419));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
        // The window starts at 484 by 419 but is not fixed: its width limits lie on either side of
        // 484.
        QVERIFY(window.minimumSize().width() < 484 && window.maximumSize().width() > 484);
        QCOMPARE(window.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(window.font().pixelSize(), 12);
        // The requested family differs from the one actually in use, which is the substitute found
        // in the test environment.
        QCOMPARE(QFontInfo(window.font()).family(), QStringLiteral("IPAPGothic"));
        // The icon carries a single 32 by 32 image.
        QCOMPARE(window.windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
        QCOMPARE(window.SaveDialog1->objectName(), QStringLiteral("SaveDialog1"));
        QCOMPARE(window.OpenDialog1->objectName(), QStringLiteral("OpenDialog1"));
    }

    // Each row gives a button's object name, its caption and its fixed geometry in window
    // coordinates.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("AddButton") << "AddButton"
                                   << "追加（行）" << QRect(40, 352, 75, 25);
        QTest::newRow("ExitButton") << "ExitButton"
                                    << "終  了" << QRect(384, 392, 75, 25);
        QTest::newRow("DelButton") << "DelButton"
                                   << "削除（行）" << QRect(40, 304, 75, 25);
        QTest::newRow("CalcButton") << "CalcButton"
                                    << "計  算" << QRect(384, 304, 75, 25);
        QTest::newRow("SaveButton") << "SaveButton"
                                    << "保  存" << QRect(272, 304, 75, 25);
        QTest::newRow("LoadButton") << "LoadButton"
                                    << "読  出" << QRect(272, 352, 75, 25);
        QTest::newRow("PButton") << "PButton"
                                 << "印  刷" << QRect(384, 352, 75, 25);
        QTest::newRow("AddColButton") << "AddColButton"
                                      << "追加（列）" << QRect(144, 352, 75, 25);
        QTest::newRow("DelColButton") << "DelColButton"
                                      << "削除（列）" << QRect(144, 304, 75, 25);
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        WindowFixture fixture;
        auto* button = fixture.window().findChild<QPushButton*>(name);
        QVERIFY(button != nullptr);
        QCOMPARE(button->text().toUtf8(), caption.toUtf8());
        QCOMPARE(button->geometry(), geometry);
        // The button is neither default nor auto-default, so having the focus does not make it
        // answer Enter; noDefaultButton checks the keys themselves.
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
        QCOMPARE(button->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    }

    void gridGeometryAndFont() {
        WindowFixture fixture;
        chisq::GridView* grid = fixture.window().StringGrid1;
        QCOMPARE(grid->objectName(), QStringLiteral("StringGrid1"));
        QCOMPARE(grid->geometry(), QRect(24, 16, 441, 273));
        QCOMPARE(grid->font().family(), QStringLiteral("ＭＳ 明朝"));
        QCOMPARE(grid->font().pixelSize(), 16);
        QCOMPARE(QFontInfo(grid->font()).family(), QStringLiteral("IPAMincho"));
    }

    // The label column width is that of "行カテゴリー XXX" in the grid's font, and the two
    // columns of the start-up grid have it.
    void labelColumnWidth() {
        WindowFixture fixture;
        chisq::GridView* grid = fixture.window().StringGrid1;
        const int width = expectedLabelWidth();
        // Guards against a degenerate measurement, for which the comparisons below could hold
        // between tiny or zero widths.
        QVERIFY(width > 100);
        QCOMPARE(grid->labelColumnWidth(), width);
        // The two start-up columns are the label column and the single data column, and both take
        // the label width.
        QCOMPARE(grid->grid().colWidth(0), width);
        QCOMPARE(grid->grid().colWidth(1), width);
        // The widths and heights leave out the grid line that follows each cell.
        QCOMPARE(grid->verticalHeader()->width(), width + 1);
        QCOMPARE(grid->visualRect(grid->model()->index(0, 0)).size(), QSize(width, 24));
        QCOMPARE(grid->horizontalHeader()->height(), 24 + 1);
    }

    void gridStartupState() {
        WindowFixture fixture;
        chisq::GridView* grid = fixture.window().StringGrid1;
        // The grid is 2 by 2 including a label column and a label row, so the model holds one data
        // cell, which is current and selected.
        QCOMPARE(grid->grid().colCount(), 2);
        QCOMPARE(grid->grid().rowCount(), 2);
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->columnCount(), 1);
        QVERIFY(grid->horizontalHeader()->isVisible());
        QVERIFY(grid->verticalHeader()->isVisible());
        // Default labels number rows and columns from 1.
        QCOMPARE(fixture.shownRowLabel(1), QStringLiteral("行カテゴリー 1"));
        QCOMPARE(fixture.shownColumnLabel(1), QStringLiteral("列カテゴリー 1"));
        QCOMPARE(fixture.cell(0, 0), QString());
        QCOMPARE(fixture.cell(1, 1), QString());
        QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
        QCOMPARE(grid->selectionModel()->selectedIndexes(), {grid->model()->index(0, 0)});
        // Grid positions are column then row, so (1,1) is that data cell, model index (0,0).
        QCOMPARE(grid->grid().current(), (CellPos{1, 1}));
        QVERIFY(grid->hasFocus());
    }

    // Clicking a header selects nothing: the labels are not cells the user can pick.
    void headersAreNotSelectable() {
        WindowFixture fixture;
        // Adding a row and a column gives each header a second label to click.
        fixture.click(fixture.window().AddButton);
        fixture.click(fixture.window().AddColButton);
        chisq::GridView* grid = fixture.window().StringGrid1;
        QHeaderView* rows = grid->verticalHeader();
        // Clicks 5 pixels into section 1, the second row label; the next click does the same on
        // the second column label.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(5, rows->sectionViewportPosition(1) + 5));
        QHeaderView* columns = grid->horizontalHeader();
        QTest::mouseClick(columns->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(columns->sectionViewportPosition(1) + 5, 5));
        // The selection and the current cell stay on the first data cell.
        QCOMPARE(grid->selectionModel()->selectedIndexes(), {grid->model()->index(0, 0)});
        QCOMPARE(grid->grid().current(), (CellPos{1, 1}));
    }

    // Typing opens the editor on the current cell, and each key is in the grid at once, while
    // the editor is still open.
    void typingGoesStraightIntoTheCell() {
        WindowFixture fixture;
        chisq::GridView* grid = fixture.window().StringGrid1;
        // The first key opens an editor inside the grid's viewport, and the cell already holds 1
        // while the editor is open.
        fixture.typeText(QStringLiteral("1"));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->parentWidget(), grid->viewport());
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("1"));
        fixture.typeText(QStringLiteral("23"));
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("123"));
        // Home moves the editor's caret to the start, so 9 goes in front to give 9123; Backspace
        // then deletes that 9, leaving 123.
        fixture.pressKey(Qt::Key_Home);
        fixture.typeText(QStringLiteral("9"));
        QCOMPARE(editor->text(), QStringLiteral("9123"));
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("9123"));
        fixture.pressKey(Qt::Key_Backspace);
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("123"));
    }

    // A key typed on a cell that holds a text replaces it, as in any grid.
    void typingReplacesTheText() {
        WindowFixture fixture;
        // The click makes the cell current again without opening an editor, so the key starts a
        // fresh edit.
        fixture.enterCell(1, 1, QStringLiteral("old"));
        fixture.clickCell(1, 1);
        fixture.typeText(QStringLiteral("7"));
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("7"));
    }

    // No length limit: a long text goes in whole and opening its editor keeps it whole.
    void longTextsAreKept() {
        WindowFixture fixture;
        const QString longText(40000, QLatin1Char('4'));
        // The text is put straight into the grid rather than typed, and F2 then opens the editor
        // on it.
        fixture.window().StringGrid1->grid().setCell(1, 1, longText.toStdU16String());
        fixture.clickCell(1, 1);
        fixture.pressKey(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        // End puts the caret after the 40000th character, so the 5 is appended, giving 40001
        // characters.
        fixture.pressKey(Qt::Key_End);
        fixture.typeText(QStringLiteral("5"));
        QCOMPARE(fixture.cell(1, 1), longText + QStringLiteral("5"));
    }

    // The tab order runs through the controls as designed and back to the grid; Tab leaves the
    // grid instead of moving between its cells, also from inside an open editor.
    void tabOrder() {
        WindowFixture fixture;
        chisq::TForm1& w = fixture.window();
        // Focus starts on the grid, so the first Tab reaches AddButton and the tenth returns to
        // the grid.
        const QList<QWidget*> order = {w.AddButton,    w.ExitButton, w.DelButton, w.CalcButton,
                                       w.SaveButton,   w.LoadButton, w.PButton,   w.AddColButton,
                                       w.DelColButton, w.StringGrid1};
        for (QWidget* expected : order) {
            fixture.pressKey(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        fixture.pressKey(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w.DelColButton);
        // Tab goes back into the grid, then a key opens an editor on the current cell.
        fixture.pressKey(Qt::Key_Tab);
        fixture.typeText(QStringLiteral("8"));
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
        // Tab from inside the editor leaves the grid for AddButton, keeps the 8 in the cell and
        // leaves the current cell where it was.
        fixture.pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.AddButton);
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("8"));
        QCOMPARE(w.StringGrid1->grid().current(), (CellPos{1, 1}));
    }

    // Enter and Esc press no button, not even the one that has the focus.
    void noDefaultButton() {
        WindowFixture fixture;
        // Every push button in the window is tried in turn, with a fresh watch each time.
        for (QPushButton* button : fixture.window().findChildren<QPushButton*>()) {
            bool modalShown = false;
            ModalWatch watch;
            watch.watchForAnyModal(&modalShown);
            button->setFocus();
            QSignalSpy clicks(button, &QPushButton::clicked);
            // Return, the keypad's Enter and Escape are pressed on the focused button; a click, a
            // modal or a hidden window would show that one of them acted.
            fixture.pressKey(Qt::Key_Return);
            fixture.pressKey(Qt::Key_Enter);
            fixture.pressKey(Qt::Key_Escape);
            QCOMPARE(clicks.count(), 0);
            QVERIFY(!modalShown);
            QVERIFY(fixture.window().isVisible());
        }
    }

    void resizingMovesNothing() {
        WindowFixture fixture;
        chisq::TForm1& window = fixture.window();
        QList<QRect> before;
        // Only direct children of the window are compared, in the order found, before and after.
        const QList<QWidget*> controls = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (const QWidget* control : controls) {
            before << control->geometry();
        }
        window.resize(900, 700);
        // Each wait lets pending events run, so any layout triggered by the size change would have
        // moved its widgets before the comparison.
        QTest::qWait(0);
        window.showMaximized();
        QTest::qWait(0);
        for (qsizetype i = 0; i < controls.size(); ++i) {
            QCOMPARE(controls[i]->geometry(), before[i]);
        }
    }

    // Either way the window closes at once, with no question about the table.
    void closingEndsTheProgramWithoutAQuestion_data() {
        QTest::addColumn<bool>("exitButton");
        QTest::newRow("exit button") << true;
        QTest::newRow("close box") << false;
    }

    void closingEndsTheProgramWithoutAQuestion() {
        QFETCH(bool, exitButton);
        WindowFixture fixture;
        // A table that is not empty gives a question about unsaved data a reason to appear.
        fixture.enterCell(1, 1, QStringLiteral("5"));
        bool modalShown = false;
        ModalWatch watch;
        watch.watchForAnyModal(&modalShown);
        CloseEventSpy closes(&fixture.window());
        if (exitButton) {
            fixture.click(fixture.window().ExitButton);
        } else {
            // close() returns true when the close was accepted.
            QVERIFY(fixture.window().close());
        }
        // One close request, granted at once: no modal came and the window is hidden.
        QCOMPARE(closes.requests, 1);
        QVERIFY(!modalShown);
        QVERIFY(!fixture.window().isVisible());
    }
};

CHISQ_WINDOW_TEST(window_startup_test, WindowStartupTest)
#include "window_startup_test.moc"
