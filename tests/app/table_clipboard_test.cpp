// Tables to and from spreadsheets through the grid's menu and Ctrl+V: the table copied with its
// labels as a spreadsheet copies a range, and a block that LibreOffice Calc or Excel put on the
// clipboard pasted at the current cell, the grid grown as the add commands grow it. Under X the
// other end of the clipboard is another program (xclip), as a spreadsheet is.

#include "app/application.h"
#include "app/grid_view.h"
#include "support/window/window_test.h"
#include "support/window/x_desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

// What a spreadsheet offers as text: UTF-8 under X, where LibreOffice names it so.
const QString spreadsheetTarget = QStringLiteral("text/plain;charset=utf-8");

void putOnClipboard(const QString& text) {
    if (chisq::test::onXServer()) {
        chisq::test::putOnXClipboard(text.toUtf8(), spreadsheetTarget);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), text);
    } else {
        QGuiApplication::clipboard()->setText(text);
    }
}

// Chooses an item of the grid's menu, opened with Shift+F10.
void chooseFromMenu(WindowFixture& fixture, ModalWatch& watch, Qt::Key key) {
    QStringList items;
    watch.chooseMenuItem(key, &items);
    fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(items.size(), 7);
}

// Clicks a button of the next message box, recording it.
std::function<bool(QWidget*)> answerBox(QMessageBox::StandardButton button, SeenMessageBox* seen) {
    return [button, seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QAbstractButton* chosen = box == nullptr ? nullptr : box->button(button);
        if (chosen == nullptr) {
            return false;
        }
        seen->shown = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        for (const QAbstractButton* each : box->buttons()) {
            seen->buttons << each->text();
        }
        seen->okIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        QTest::mouseClick(chosen, Qt::LeftButton);
        return true;
    };
}

// A block as LibreOffice Calc copies it: quoted fields where a text holds a tab or a quote,
// CR LF after every row.
QString calcBlock(int rows, int cols) {
    QString text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (c > 0) {
                text += u'\t';
            }
            const int value = (r * 7919 + c * 104729) % 100000;
            if (c == 3) {
                text += QStringLiteral("\"a\t\"\"%1\"\"\"").arg(value);
            } else {
                text += QString::number(value);
            }
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString cellOfCalcBlock(int r, int c) {
    const int value = (r * 7919 + c * 104729) % 100000;
    return c == 3 ? QStringLiteral("a\t\"%1\"").arg(value) : QString::number(value);
}

} // namespace

class TableClipboardTest : public QObject {
    Q_OBJECT

  private slots:
    // The whole table with its labels, rows of tab-separated texts ended by CR LF, offered as
    // plain text.
    void copyTable() {
        WindowFixture fixture;
        fixture.enterTable(workedTable);
        ModalWatch watch;
        chooseFromMenu(fixture, watch, Qt::Key_C);
        QCOMPARE(watch.handled(), 1);
        const QByteArray expected =
            QStringLiteral("\t列カテゴリー 1\t列カテゴリー 2\t列カテゴリー 3\r\n"
                           "行カテゴリー 1\t5\t3\t2\r\n"
                           "行カテゴリー 2\t1\t4\t6\r\n")
                .toUtf8();
        if (chisq::test::onXServer()) {
            QCOMPARE(chisq::test::readXClipboard(QStringLiteral("text/plain")), expected);
            QCOMPARE(chisq::test::readXClipboard(QStringLiteral("UTF8_STRING")), expected);
        } else {
            QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), expected);
        }
    }

    // Beside the text, the same cells as an HTML table, which spreadsheets paste straight into
    // cells: read back by Qt's own HTML reader, markup in a text stays text.
    void copyTableAsHtml() {
        WindowFixture fixture;
        fixture.enterTable({{"5", "<b>x</b>&amp;"}, {"\"7\" & 'q'", "8"}});
        ModalWatch watch;
        chooseFromMenu(fixture, watch, Qt::Key_C);
        QCOMPARE(watch.handled(), 1);
        const QString html =
            chisq::test::onXServer()
                ? QString::fromUtf8(chisq::test::readXClipboard(QStringLiteral("text/html")))
                : QGuiApplication::clipboard()->mimeData()->html();
        QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        QTextDocument document;
        document.setHtml(html);
        const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
        QCOMPARE(frames.size(), 1);
        const auto* table = qobject_cast<QTextTable*>(frames.front());
        QVERIFY(table != nullptr);
        QCOMPARE(table->rows(), 3);
        QCOMPARE(table->columns(), 3);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                QTextCursor text = table->cellAt(r, c).firstCursorPosition();
                text.setPosition(table->cellAt(r, c).lastCursorPosition().position(),
                                 QTextCursor::KeepAnchor);
                QCOMPARE(text.selectedText(), fixture.cell(c, r));
            }
        }
        QCOMPARE(fixture.cell(2, 1), QStringLiteral("<b>x</b>&amp;"));
        QCOMPARE(fixture.cell(1, 0), QStringLiteral("列カテゴリー 1"));
    }

    // 1,000 rows of 100 fields from Calc, with quotes and a final line end, pasted at the
    // start-up grid's one cell by the menu and by Ctrl+V.
    void pasteCalcBlock_data() {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("menu") << true;
        QTest::newRow("Ctrl+V") << false;
    }

    void pasteCalcBlock() {
        QFETCH(bool, byMenu);
        constexpr int rows = 1000;
        constexpr int cols = 100;
        putOnClipboard(calcBlock(rows, cols));
        WindowFixture fixture;
        fixture.clickCell(1, 1);
        ModalWatch watch;
        if (byMenu) {
            chooseFromMenu(fixture, watch, Qt::Key_P);
        } else {
            fixture.pressKey(Qt::Key_V, Qt::ControlModifier);
        }
        QVERIFY(watch.done());
        const chisq::Grid& grid = fixture.window().StringGrid1->grid();
        QCOMPARE(grid.colCount(), cols + 1);
        QCOMPARE(grid.rowCount(), rows + 1);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (fixture.cell(c + 1, r + 1) != cellOfCalcBlock(r, c)) {
                    QFAIL(qPrintable(QStringLiteral("cell %1,%2: %3")
                                         .arg(c + 1)
                                         .arg(r + 1)
                                         .arg(fixture.cell(c + 1, r + 1))));
                }
            }
        }
        QCOMPARE(fixture.shownColumnLabel(cols), QStringLiteral("列カテゴリー 100"));
        QCOMPARE(fixture.shownRowLabel(rows), QStringLiteral("行カテゴリー 1000"));
        QCOMPARE(grid.colWidth(cols), fixture.window().StringGrid1->labelColumnWidth());
        QCOMPARE(grid.current(), (CellPos{1, 1}));
    }

    // Before texts are overwritten the paste asks; No leaves the grid as it was, Yes pastes.
    void overwriteQuestion_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }

    void overwriteQuestion() {
        QFETCH(bool, yes);
        WindowFixture fixture;
        fixture.enterTable({{"5", " "}, {"7", "8"}});
        fixture.clickCell(1, 1);
        putOnClipboard(QStringLiteral("1\t2\r\n3\t4\r\n"));
        const GridSnapshot before(fixture.window().StringGrid1->grid());
        SeenMessageBox box;
        ModalWatch watch;
        watch.answerWith(answerBox(yes ? QMessageBox::Yes : QMessageBox::No, &box));
        fixture.pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(watch.handled(), 1);
        QCOMPARE(box.text, QStringLiteral("3 個のセルを上書きします。よろしいですか？"));
        QCOMPARE(box.title, chisq::applicationTitleText());
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons.size(), 2);
        QVERIFY(box.okIsDefault); // here: No is the default
        if (yes) {
            QCOMPARE(fixture.column(1), (QStringList{"1", "3"}));
            QCOMPARE(fixture.column(2), (QStringList{"2", "4"}));
        } else {
            QVERIFY(GridSnapshot(fixture.window().StringGrid1->grid()) == before);
        }
    }

    // A text with a line end inside cannot be a cell: refused as the save refuses it, naming the
    // cell it would have gone to, and nothing changes.
    void fieldWithALineEndIsRefused() {
        WindowFixture fixture;
        fixture.clickCell(1, 1);
        putOnClipboard(QStringLiteral("1\t\"two\r\nlines\"\r\n"));
        const GridSnapshot before(fixture.window().StringGrid1->grid());
        SeenMessageBox box;
        ModalWatch watch;
        watch.closeMessageBox(&box);
        fixture.pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(watch.handled(), 1);
        QCOMPARE(
            box.text,
            QStringLiteral("Cells[2,1] の文字列に改行または Ctrl-Z があり、表を保存できません."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY(GridSnapshot(fixture.window().StringGrid1->grid()) == before);
    }

    // Inside an open editor Ctrl+V pastes into the editor as before: the first line only.
    void ctrlVInAnEditorPastesTheFirstLine() {
        WindowFixture fixture;
        fixture.clickCell(1, 1);
        fixture.pressKey(Qt::Key_F2);
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
        putOnClipboard(QStringLiteral("5\t6\r\n7\t8\r\n"));
        fixture.pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(fixture.cell(1, 1), QStringLiteral("5\t6"));
        QCOMPARE(fixture.window().StringGrid1->grid().colCount(), 2);
        QCOMPARE(fixture.window().StringGrid1->grid().rowCount(), 2);
    }
};

CHISQ_WINDOW_TEST(table_clipboard_test, TableClipboardTest)
#include "table_clipboard_test.moc"
