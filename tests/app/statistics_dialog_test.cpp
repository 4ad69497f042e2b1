// 「統計を表示...」 in the grid's menu: the text chisq-report --stats writes for the same table,
// byte for byte in the locale's code page, in a dialog with a fixed-width font, its text
// selectable, コピー and 閉じる; the counts read as the calculation reads them, with its messages.
// Beside the text the table's mosaic plot, labelled as the grid is, which 画像を保存... saves.

#include "app/application.h"
#include "app/mosaic_image.h"
#include "app/mosaic_plot.h"
#include "app/residual_colours.h"
#include "app/statistics_dialog.h"
#include "support/build_paths.h"
#include "support/window/window_test.h"
#include "support/window/x_desktop.h"
#include "textio/code_page.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

namespace {

// What the dialog showed, and what its コピー button put on the clipboard.
struct SeenStatistics {
    QString title;
    QString text;
    bool fixedWidth = false; // every character of the text one or two cells of one width
    bool selectable = false;
    QStringList buttons;
    QString copied;
};

// What another program reads from the clipboard: through the X server where there is one.
QString clipboardText() {
    if (chisq::test::onXServer()) {
        return QString::fromUtf8(chisq::test::readXClipboard(QStringLiteral("UTF8_STRING")));
    }
    return QGuiApplication::clipboard()->text();
}

bool inCellsOfOneWidth(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    const int cell = metrics.horizontalAdvance(u'0');
    for (const QChar ch : text) {
        const int width = metrics.horizontalAdvance(ch);
        if (ch != u'\n' && width != cell && width != 2 * cell) {
            return false;
        }
    }
    return cell > 0;
}

// Records the dialog, presses コピー, reads the clipboard, and closes the dialog with 閉じる.
std::function<bool(QWidget*)> readStatistics(SeenStatistics* seen) {
    return [seen](QWidget* modal) {
        auto* dialog = qobject_cast<chisq::StatisticsDialog*>(modal);
        auto* text = modal->findChild<QPlainTextEdit*>(QStringLiteral("statisticsText"));
        auto* copy = modal->findChild<QPushButton*>(QStringLiteral("copyButton"));
        auto* close = modal->findChild<QPushButton*>(QStringLiteral("closeButton"));
        if (dialog == nullptr || text == nullptr || copy == nullptr || close == nullptr) {
            return false;
        }
        seen->title = dialog->windowTitle();
        seen->text = text->toPlainText();
        seen->fixedWidth = inCellsOfOneWidth(seen->text, text->font());
        seen->selectable = text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse) &&
                           text->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard);
        seen->buttons = {copy->text(), close->text()};
        QTest::mouseClick(copy, Qt::LeftButton);
        seen->copied = clipboardText();
        QTest::mouseClick(close, Qt::LeftButton);
        return true;
    };
}

// The batch command's last line may tell how to ask it for a Monte-Carlo p-value; it names a
// command-line option, which the window has not, so the window leaves that one line out.
QByteArray withoutOptionHint(QByteArray text) {
    const QByteArray hint = "\r\n--simulate B ";
    const qsizetype at = text.indexOf(hint);
    if (at >= 0)
        text.remove(at + 2, text.indexOf("\r\n", at + 2) + 2 - (at + 2));
    return text;
}

// What chisq-report --stats writes for the table file; fails the test when it does not succeed.
QByteArray batchStatistics(const QString& table) {
    QProcess batch;
    batch.start(QString::fromUtf8(chisq::test::chisqReportPath),
                {QStringLiteral("--stats"), table});
    if (!batch.waitForFinished(120'000) || batch.exitStatus() != QProcess::NormalExit ||
        batch.exitCode() != 0) {
        qWarning() << batch.readAllStandardError();
        return {};
    }
    return withoutOptionHint(batch.readAllStandardOutput());
}

// The dialog's text as the batch command writes it: each line in the locale's code page,
// ended by CR LF.
QByteArray asWritten(const QString& text) {
    QString lines = text + u'\n';
    lines.replace(u'\n', QStringLiteral("\r\n"));
    return QByteArray::fromStdString(chisq::CodePage::system().encode(lines.toStdU16String()));
}

void loadTable(WindowFixture& fixture, const QString& path) {
    SeenFileDialog dialog;
    ModalWatch watch;
    watch.acceptFileDialog(path, &dialog);
    fixture.click(fixture.window().LoadButton);
    QCOMPARE(watch.handled(), 1);
}

// What the dialog's plot showed; then, once the answer has returned, 画像を保存... is pressed (the
// watch answers the file dialog, and any message, that come up in turn) and then 閉じる.
struct SeenPlot {
    bool besideText = false;
    QStringList rowLabels;
    QStringList colLabels;
    int stronglyAbovePixels = 0; // of the shown plot in the colour of the strongest shade
    QString saveButton;
};

std::function<bool(QWidget*)> savePlot(SeenPlot* seen) {
    return [seen](QWidget* modal) {
        auto* text = modal->findChild<QPlainTextEdit*>(QStringLiteral("statisticsText"));
        auto* plot = modal->findChild<chisq::MosaicPlot*>(QStringLiteral("mosaicPlot"));
        auto* save = modal->findChild<QPushButton*>(QStringLiteral("saveImageButton"));
        if (text == nullptr || plot == nullptr || save == nullptr) {
            return false;
        }
        seen->besideText = plot->isVisible() && plot->width() > 0 &&
                           plot->geometry().left() > text->geometry().right();
        seen->rowLabels = plot->picture().rowLabels;
        seen->colLabels = plot->picture().colLabels;
        const QImage shown = plot->grab().toImage();
        const QColor strong = chisq::residualColour(chisq::ResidualShade::StronglyAbove, Qt::white);
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                seen->stronglyAbovePixels += shown.pixelColor(x, y) == strong ? 1 : 0;
            }
        }
        seen->saveButton = save->text();
        auto* close = modal->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QTimer::singleShot(0, save, [save, close] {
            QTest::mouseClick(save, Qt::LeftButton);
            QTest::mouseClick(close, Qt::LeftButton);
        });
        return true;
    };
}

// A table whose diagonal lies far above independence.
const std::vector<QStringList> dependentTable{{"90", "2", "1"}, {"3", "80", "2"}, {"1", "4", "70"}};

const QStringList menuItems{QStringLiteral("元に戻す(&U)"),
                            QStringLiteral("やり直し(&Y)"),
                            QString(),
                            QStringLiteral("統計を表示(&S)..."),
                            QStringLiteral("表をコピー(&C)"),
                            QStringLiteral("貼り付け(&P)"),
                            QStringLiteral("残差で色分け(&R)")};

} // namespace

class StatisticsDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void textIsTheBatchCommands_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::newRow("worked example") << QByteArray::fromStdString(workedTableFile);
        QTest::newRow("2 x 2, Yates and Fisher") << QByteArray("2\r\n2\r\n12\r\n5\r\n3\r\n9\r\n");
        QTest::newRow("single row, undefined values") << QByteArray("3\r\n1\r\n4\r\n6\r\n9\r\n");
        QTest::newRow("large counts") << QByteArray("2\r\n2\r\n2000000000\r\n1\r\n7\r\n3\r\n");
    }

    void textIsTheBatchCommands() {
        QFETCH(QByteArray, table);
        ScratchDir dir;
        writeBytes(dir / "table.tbl", table.toStdString());
        const QByteArray expected = batchStatistics(pathIn(dir, "table.tbl"));
        QVERIFY(!expected.isEmpty());
        WindowFixture fixture;
        loadTable(fixture, pathIn(dir, "table.tbl"));
        fixture.clickCell(1, 1);
        QStringList items;
        SeenStatistics seen;
        ModalWatch watch;
        watch.chooseMenuItem(Qt::Key_S, &items);
        watch.answerWith(readStatistics(&seen));
        fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(watch.handled(), 2);
        QCOMPARE(items, menuItems);
        QCOMPARE(asWritten(seen.text), expected);
        QCOMPARE(seen.title, QStringLiteral("統計"));
        QVERIFY(seen.fixedWidth);
        QVERIFY(seen.selectable);
        QCOMPARE(seen.buttons, (QStringList{QStringLiteral("コピー"), QStringLiteral("閉じる")}));
        QCOMPARE(seen.copied, seen.text);
    }

    // The counts are read as the calculation reads them: the same message in the same box for
    // the first cell that is not a count, a negative count named the same way, and the zero
    // total's fault in the exception display; no statistics then.
    void failuresAsTheCalculationReads_data() {
        QTest::addColumn<QStringList>("row1");
        QTest::addColumn<QStringList>("row2");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::newRow("not a count") << QStringList{"1", "abc"} << QStringList{"x", "4"}
                                     << "Error ===>  Cells[2,1] = abc" << int(QMessageBox::NoIcon);
        QTest::newRow("negative count")
            << QStringList{"1", "2"} << QStringList{"-3", "4"} << "Error ===>  Cells[1,2] = -3"
            << int(QMessageBox::NoIcon);
        QTest::newRow("zero row total")
            << QStringList{"0", "0"} << QStringList{"3", "4"} << "不正な浮動小数点数演算命令."
            << int(QMessageBox::Critical);
    }

    void failuresAsTheCalculationReads() {
        QFETCH(QStringList, row1);
        QFETCH(QStringList, row2);
        QFETCH(QString, message);
        QFETCH(int, icon);
        WindowFixture fixture;
        fixture.enterTable({row1, row2});
        QStringList items;
        SeenMessageBox box;
        ModalWatch watch;
        watch.chooseMenuItem(Qt::Key_S, &items);
        watch.closeMessageBox(&box);
        fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(watch.handled(), 2);
        QCOMPARE(box.text, message);
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(box.title, chisq::applicationTitleText());
    }

    // The plot beside the text, labelled with the grid's labels, shaded; saved in the format its
    // name asks for.
    void plotSavedAsTheNameAsks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("signature");
        QTest::newRow("PNG") << "plot.png" << QByteArray("\x89PNG\r\n\x1a\n");
        QTest::newRow("SVG") << "plot.svg" << QByteArray("<?xml");
        QTest::newRow("PDF") << "plot.pdf" << QByteArray("%PDF-");
    }

    void plotSavedAsTheNameAsks() {
        QFETCH(QString, name);
        QFETCH(QByteArray, signature);
        ScratchDir dir;
        WindowFixture fixture;
        fixture.enterTable(dependentTable);
        SeenPlot seen;
        SeenFileDialog fileDialog;
        QStringList items;
        ModalWatch watch;
        watch.chooseMenuItem(Qt::Key_S, &items);
        watch.answerWith(savePlot(&seen));
        watch.acceptFileDialog(pathIn(dir, name.toUtf8().constData()), &fileDialog);
        fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(watch.handled(), 3);
        QVERIFY(seen.besideText);
        QCOMPARE(seen.saveButton, QStringLiteral("画像を保存..."));
        QCOMPARE(fileDialog.title, QStringLiteral("画像を保存"));
        QCOMPARE(seen.rowLabels,
                 (QStringList{"行カテゴリー 1", "行カテゴリー 2", "行カテゴリー 3"}));
        QCOMPARE(seen.colLabels,
                 (QStringList{"列カテゴリー 1", "列カテゴリー 2", "列カテゴリー 3"}));
        QVERIFY(seen.stronglyAbovePixels > 1000);
        const QByteArray saved = QByteArray::fromStdString(readBytes(dir / name.toStdString()));
        QVERIFY2(saved.startsWith(signature), saved.left(16).toHex().constData());
    }

    // A name of another kind fails in the window's one guard: its message, and no file.
    void saveFailureShown() {
        ScratchDir dir;
        WindowFixture fixture;
        fixture.enterTable(dependentTable);
        SeenPlot seen;
        SeenFileDialog fileDialog;
        SeenMessageBox box;
        QStringList items;
        ModalWatch watch;
        watch.chooseMenuItem(Qt::Key_S, &items);
        watch.answerWith(savePlot(&seen));
        watch.acceptFileDialog(pathIn(dir, "plot.txt"), &fileDialog);
        watch.closeMessageBox(&box);
        fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(watch.handled(), 4);
        QCOMPARE(box.text, QString::fromStdU16String(chisq::displayText(chisq::EImageFormat())));
        QCOMPARE(int(box.icon), int(QMessageBox::Critical));
        QVERIFY(!std::filesystem::exists(dir / "plot.txt"));
    }
};

CHISQ_WINDOW_TEST(statistics_dialog_test, StatisticsDialogTest)
#include "statistics_dialog_test.moc"
