// What a paste puts into a cell: the cell editor is a single line, so a pasted text is kept up
// to its first line break, and the table saves and loads back as the user sees it.

#include "app/file_dialog.h"
#include "app/grid_view.h"
#include "support/window/window_test.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace {

// Opens the editor of data cell (1, 1) as a user does before pasting: with the text typed so
// far, the caret moved left by `caretLeft`; with nothing typed, F2 opens the empty cell.
void openEditor(WindowFixture& fixture, const QString& typed, int caretLeft) {
    fixture.clickCell(1, 1);
    if (typed.isEmpty()) {
        fixture.pressKey(Qt::Key_F2);
    } else {
        fixture.typeText(typed);
    }
    for (int i = 0; i < caretLeft; ++i) {
        fixture.pressKey(Qt::Key_Left);
    }
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
}

} // namespace

class CellPasteTest : public QObject {
    Q_OBJECT

  private slots:
    void pasteKeepsTheFirstLine_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("caretLeft");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("cell");
        QTest::newRow("spreadsheet value") << "" << 0 << "12\r\n"
                                           << "12";
        QTest::newRow("two lines") << "" << 0 << "1\n2"
                                   << "1";
        QTest::newRow("carriage return alone") << "" << 0 << "3\r4"
                                               << "3";
        QTest::newRow("spreadsheet row") << "" << 0 << "5\t6\r\n7\t8\r\n"
                                         << "5\t6";
        QTest::newRow("into the middle") << "ab" << 1 << "X\nY"
                                         << "aXb";
        QTest::newRow("break first") << "ab" << 1 << "\n5"
                                     << "ab";
        QTest::newRow("after the text") << "4" << 0 << "2\r\n"
                                        << "42";
        QTest::newRow("one line is whole") << "" << 0 << "1 2"
                                           << "1 2";
    }

    void pasteKeepsTheFirstLine() {
        QFETCH(QString, typed);
        QFETCH(int, caretLeft);
        QFETCH(QString, clipboard);
        QFETCH(QString, cell);
        WindowFixture fixture;
        openEditor(fixture, typed, caretLeft);
        QGuiApplication::clipboard()->setText(clipboard);
        fixture.pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(fixture.cell(1, 1), cell);
        QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), cell);
    }

    // On a desktop with a selection clipboard a middle click pastes it in the same way.
    void middleClickPasteKeepsTheFirstLine() {
        if (!QGuiApplication::clipboard()->supportsSelection()) {
            QSKIP("this platform has no selection clipboard");
        }
        WindowFixture fixture;
        openEditor(fixture, QStringLiteral("7"), 0);
        QGuiApplication::clipboard()->setText(QStringLiteral("0\n9"), QClipboard::Selection);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QTest::mouseClick(editor, Qt::MiddleButton, Qt::NoModifier,
                          QPoint(editor->width() - 2, editor->height() / 2));
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("70"));
    }

    // A value copied from a spreadsheet counts as the number it shows: the report is the one of
    // the typed number, with no message about the cell.
    void pastedValueIsCounted() {
        ScratchDir dir;
        const auto report = [&dir](const char* name,
                                   const std::function<void(WindowFixture&)>& enter) {
            WindowFixture fixture;
            enter(fixture);
            SeenFileDialog dialog;
            ModalWatch watch;
            watch.acceptFileDialog(pathIn(dir, name), &dialog);
            fixture.click(fixture.window().CalcButton);
            QVERIFY(watch.done());
            QCOMPARE(watch.handled(), 1);
        };
        report("pasted.txt", [](WindowFixture& fixture) {
            openEditor(fixture, QString(), 0);
            QGuiApplication::clipboard()->setText(QStringLiteral("12\r\n"));
            fixture.pressKey(Qt::Key_V, Qt::ControlModifier);
        });
        report("typed.txt",
               [](WindowFixture& fixture) { fixture.enterCell(1, 1, QStringLiteral("12")); });
        QCOMPARE(readBytes(dir / "pasted.txt"), readBytes(dir / "typed.txt"));
    }

    // A table with a pasted text of two lines saves and loads back as the grid showed it.
    void pastedLinesSaveAndLoadBack() {
        ScratchDir dir;
        const QString path = pathIn(dir, "pasted.tbl");
        QStringList shown;
        {
            WindowFixture fixture;
            fixture.enterTable({{"1", "2"}, {"3", "4"}});
            openEditor(fixture, QString(), 0);
            QGuiApplication::clipboard()->setText(QStringLiteral("5\n6"));
            fixture.pressKey(Qt::Key_V, Qt::ControlModifier);
            fixture.pressKey(Qt::Key_Return);
            shown = fixture.column(1) + fixture.column(2);
            SeenFileDialog dialog;
            ModalWatch watch;
            watch.acceptFileDialog(path, &dialog);
            fixture.click(fixture.window().SaveButton);
            QVERIFY(watch.done());
            QCOMPARE(watch.handled(), 1);
        }
        WindowFixture fixture;
        SeenFileDialog dialog;
        ModalWatch watch;
        watch.acceptFileDialog(path, &dialog);
        fixture.click(fixture.window().LoadButton);
        QCOMPARE(watch.handled(), 1);
        QCOMPARE(fixture.column(1) + fixture.column(2), shown);
    }
};

CHISQ_WINDOW_TEST(cell_paste_test, CellPasteTest)
#include "cell_paste_test.moc"
