// 「統計を表示...」 in the grid's menu: the text chisq-report --stats writes for the same table,
// byte for byte in the locale's code page (the line that tells how to ask for a Monte-Carlo
// p-value names the dialog's button), in a dialog with a fixed-width font, its text selectable,
// コピー and 閉じる; the counts read and the statistics computed under the progress dialog with
// its cancel, as the calculation reads them, with its messages; the Monte-Carlo p-value asked
// for in the dialog, under the progress dialog, the text then chisq-report --stats --simulate's.

// Beside the text the table's mosaic plot, labelled as the grid is, which 画像を保存... saves.

#include "app/application.h"
#include "app/mosaic_image.h"
#include "app/mosaic_plot.h"
#include "app/progress_dialog.h"
#include "app/residual_colours.h"
#include "app/statistics_dialog.h"
#include "support/build_paths.h"
#include "support/window/window_test.h"
#include "support/window/x_desktop.h"
#include "textio/code_page.h"

#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <memory>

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
// command-line option, and the window's names its button instead.
QByteArray withWindowHint(QByteArray text) {
    const auto encoded = [](const char16_t* line) {
        return QByteArray::fromStdString(chisq::CodePage::system().encode(line));
    };
    return text.replace(
        encoded(
            u"--simulate B を付けると、B 個の無作為な表によるモンテカルロ法の p 値を求めます。"),
        encoded(u"下の「p 値を求める」で、無作為な表によるモンテカルロ法の p 値を求めます。"));
}

// What chisq-report --stats writes for the table file, with more arguments before the table when
// given; fails the test when it does not succeed.
QByteArray batchStatistics(const QString& table, QStringList arguments = {}) {
    QProcess batch;
    arguments.prepend(QStringLiteral("--stats"));
    arguments.append(table);
    batch.start(QString::fromUtf8(chisq::test::chisqReportPath), arguments);
    if (!batch.waitForFinished(120'000) || batch.exitStatus() != QProcess::NormalExit ||
        batch.exitCode() != 0) {
        qWarning() << batch.readAllStandardError();
        return {};
    }
    return withWindowHint(batch.readAllStandardOutput());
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

// The dialog's row that asks for a Monte-Carlo p-value, and the user's moves on it.
struct SimulationRow {
    explicit SimulationRow(QWidget* dialog)
        : text(dialog->findChild<QPlainTextEdit*>(QStringLiteral("statisticsText"))),
          replicates(dialog->findChild<QSpinBox*>(QStringLiteral("replicatesBox"))),
          seed(dialog->findChild<QDoubleSpinBox*>(QStringLiteral("seedBox"))),
          run(dialog->findChild<QPushButton*>(QStringLiteral("simulateButton"))) {}

    bool found() const {
        return text != nullptr && replicates != nullptr && seed != nullptr && run != nullptr;
    }

    // Clicks into a box, selects what it holds and types the number over it, as a user does.
    static void typeInto(QAbstractSpinBox* box, const QString& number) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, number);
    }

    // Types the number of tables and the seed, then clicks 「p 値を求める」.
    void simulate(const QString& tables, const QString& seedNumber) {
        typeInto(replicates, tables);
        typeInto(seed, seedNumber);
        QTest::mouseClick(run, Qt::LeftButton);
    }

    QPlainTextEdit* text;
    QSpinBox* replicates;
    QDoubleSpinBox* seed;
    QPushButton* run;
};

// Clicks キャンセル in the progress dialog once it shows, when `when` allows, and records what
// it showed; closes and counts any message box.
class ProgressCanceller {
  public:
    explicit ProgressCanceller(std::function<bool(QProgressDialog*)> when) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, when] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ++messageBoxes;
                box->reject();
            } else if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
                if (!progress->isVisible()) {
                    return;
                }
                if (!dialogs.contains(progress)) {
                    dialogs << progress;
                    labels << progress->labelText();
                }
                largestValue = std::max(largestValue, progress->value());
                if (cancelled || !when(progress)) {
                    return;
                }
                QPushButton* cancel = progress->findChild<QPushButton*>();
                QVERIFY(cancel != nullptr);
                QCOMPARE(cancel->text(), QStringLiteral("キャンセル"));
                cancelled = true;
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        });
        timer_.start();
    }

    QList<QProgressDialog*> dialogs;
    QStringList labels;
    int largestValue = 0;
    bool cancelled = false;
    int messageBoxes = 0;

  private:
    QTimer timer_;
};

std::string bigTableBytes(int cols, int rows) {
    std::string bytes = std::to_string(cols) + "\r\n" + std::to_string(rows) + "\r\n";
    for (int i = 0; i < cols * rows; ++i) {
        bytes += std::to_string(i % 97 + 1) + "\r\n";
    }
    return bytes;
}

// Loads a file through the load button, with no progress dialog in the way.
void loadQuietly(WindowFixture& fixture, const QString& path) {
    chisq::ProgressDialog::setShowDelay(chisq::ProgressDialog::defaultShowDelayMs * 1000);
    loadTable(fixture, path);
}

} // namespace

class StatisticsDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        chisq::ProgressDialog::setShowDelay(chisq::ProgressDialog::defaultShowDelayMs);
    }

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

    // The row under the text asks for 10,000 tables and a seed of its own; 2000 tables from seed
    // 3, typed in and asked for with the button, give the text chisq-report --stats --simulate
    // 2000 --seed 3 writes, and asking again gives the same text.
    void simulationIsTheBatchCommands() {
        ScratchDir dir;
        writeBytes(dir / "table.tbl", workedTableFile);
        const QByteArray expected = batchStatistics(
            pathIn(dir, "table.tbl"), {QStringLiteral("--simulate"), QStringLiteral("2000"),
                                       QStringLiteral("--seed"), QStringLiteral("3")});
        QVERIFY(expected.contains("モンテカルロ法によるピアソンのカイ二乗検定"));
        WindowFixture fixture;
        loadTable(fixture, pathIn(dir, "table.tbl"));
        fixture.clickCell(1, 1);
        QString before, first, second, labels;
        int tables = 0;
        double seed = -1;
        QStringList items;
        ModalWatch watch;
        watch.chooseMenuItem(Qt::Key_S, &items);
        watch.answerWith([&](QWidget* modal) {
            SimulationRow row(modal);
            if (!row.found()) {
                return false;
            }
            tables = row.replicates->value();
            seed = row.seed->value();
            for (const QLabel* label : modal->findChildren<QLabel*>()) {
                labels += label->text() + u'|';
            }
            before = row.text->toPlainText();
            row.simulate(QStringLiteral("2000"), QStringLiteral("3"));
            first = row.text->toPlainText();
            QTest::mouseClick(row.run, Qt::LeftButton);
            second = row.text->toPlainText();
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("closeButton")),
                              Qt::LeftButton);
            return true;
        });
        fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(watch.handled(), 2);
        QCOMPARE(tables, chisq::StatisticsDialog::defaultReplicates);
        QVERIFY(seed >= 0 && seed <= 4294967295.0 && seed == std::floor(seed));
        QCOMPARE(labels, QStringLiteral("モンテカルロ法の表の数(&N)|シード(&E)|"));
        QVERIFY(before.contains(QStringLiteral("下の「p 値を求める」で")));
        QCOMPARE(asWritten(first), expected);
        QCOMPARE(second, first);
    }

    // A long simulation shows the progress dialog over the statistics; its cancel leaves the
    // text as it was, with no message.
    void cancelledSimulationLeavesTheText() {
        chisq::ProgressDialog::setShowDelay(0);
        WindowFixture fixture;
        fixture.enterTable(workedTable);
        QString before, after;
        ModalWatch watch;
        QStringList items;
        watch.chooseMenuItem(Qt::Key_S, &items);
        std::unique_ptr<ProgressCanceller> canceller;
        watch.answerWith([&](QWidget* modal) {
            SimulationRow row(modal);
            if (!row.found()) {
                return false;
            }
            before = row.text->toPlainText();
            canceller = std::make_unique<ProgressCanceller>([](QProgressDialog*) { return true; });
            row.simulate(QStringLiteral("1000000000"), QStringLiteral("1"));
            after = row.text->toPlainText();
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("closeButton")),
                              Qt::LeftButton);
            return true;
        });
        fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(watch.handled(), 2);
        QVERIFY(canceller != nullptr);
        QVERIFY(canceller->cancelled);
        QCOMPARE(canceller->labels, QStringList{QStringLiteral("モンテカルロ法で計算しています…")});
        QCOMPARE(canceller->messageBoxes, 0);
        QCOMPARE(after, before);
    }

    // Reading the counts and computing the statistics of a large table run under one progress
    // dialog, the reading its first half and the statistics its second; a cancel in the second
    // shows nothing more.
    void statisticsComputedUnderTheProgressDialog() {
        ScratchDir dir;
        writeBytes(dir / "big.tbl", bigTableBytes(300, 200));
        WindowFixture fixture;
        loadQuietly(fixture, pathIn(dir, "big.tbl"));
        chisq::ProgressDialog::setShowDelay(0);
        fixture.clickCell(1, 1);
        {
            ProgressCanceller watcher([](QProgressDialog*) { return false; });
            bool shown = false;
            QStringList items;
            ModalWatch watch;
            watch.chooseMenuItem(Qt::Key_S, &items);
            watch.answerWith([&](QWidget* modal) {
                shown = qobject_cast<chisq::StatisticsDialog*>(modal) != nullptr;
                modal->close();
                return shown;
            });
            fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
            QCOMPARE(watch.handled(), 2);
            QVERIFY(shown);
            QCOMPARE(watcher.dialogs.size(), 1);
            QCOMPARE(watcher.labels, QStringList{QStringLiteral("統計を計算しています…")});
            QVERIFY(watcher.largestValue > 900);
        }
        ProgressCanceller canceller(
            [](QProgressDialog* progress) { return progress->value() > 500; });
        bool anyModal = false;
        QStringList items;
        ModalWatch watch;
        watch.chooseMenuItem(Qt::Key_S, &items);
        watch.watchForAnyModal(&anyModal);
        fixture.pressKey(Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(canceller.cancelled);
        QCOMPARE(canceller.messageBoxes, 0);
        QTest::qWait(50);
        QVERIFY(!anyModal);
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
