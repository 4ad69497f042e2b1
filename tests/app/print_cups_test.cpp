// Printing from the window's button through a CUPS scheduler of the test's own, whose default
// printer is a raw queue that writes each job's bytes to a file: the PDF that reached the queue
// is read back, and every way a job can fail to reach it must show the printer's message.

#include "app/font_faces.h"
#include "app/grid_view.h"
#include "app/progress_dialog.h"
#include "support/window/cups_proxy.h"
#include "support/window/cups_scheduler.h"
#include "support/window/expected_pages.h"
#include "support/window/file_size_limit.h"
#include "support/window/pdf_reading.h"
#include "support/window/window_test.h"
#include "table/grid.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using chisq::ProgressDialog;
using chisq::test::CupsProxy;
using chisq::test::CupsScheduler;
using chisq::test::PdfWord;

namespace {

const QString invalidPrinter = QStringLiteral("選択したプリンタは有効ではありません.");

// The listing's font on a PDF page of the given paper (in points) less the given margins, at the
// resolution the window prints with.
struct QueuePage {
    QBuffer buffer;
    QPdfWriter printer{&buffer};
    QFontMetrics metrics{QFont(), &printer};

    explicit QueuePage(QSizeF paper, QMarginsF margins = {}) {
        printer.setResolution(1200);
        printer.setPageLayout(QPageLayout(QPageSize(paper, QPageSize::Point), QPageLayout::Portrait,
                                          margins, QPageLayout::Point));
        QFont font(chisq::minchoFace);
        font.setPointSize(16);
        metrics = QFontMetrics(font, &printer);
    }
    double points(int deviceUnits) const { return deviceUnits * 72.0 / printer.resolution(); }
};

// A PPD for a printer on the capture backend that takes PDF as it is, with the given page sizes
// (name, width and height in points, the unprintable edge on every side) and default size.
struct PpdSize {
    QString name;
    double width;
    double height;
    int edge;
};

QByteArray ppdText(const QVector<PpdSize>& sizes, const QString& defaultSize) {
    QString ppd = QStringLiteral(
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n"
        "*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n*ModelName: \"Test\"\n"
        "*ShortNickName: \"Test\"\n*NickName: \"Test\"\n*PSVersion: \"(3010.000) 0\"\n"
        "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
        "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
        "*TTRasterizer: Type42\n*cupsFilter: \"application/pdf 0 -\"\n");
    for (const char* option : {"PageSize", "PageRegion"}) {
        ppd += QStringLiteral("*OpenUI *%1: PickOne\n*OrderDependency: 10 AnySetup *%1\n"
                              "*Default%1: %2\n")
                   .arg(option, defaultSize);
        for (const PpdSize& size : sizes) {
            ppd += QStringLiteral("*%1 %2: \"<</PageSize[%3 %4]>>setpagedevice\"\n")
                       .arg(option, size.name)
                       .arg(size.width)
                       .arg(size.height);
        }
        ppd += QStringLiteral("*CloseUI: *%1\n").arg(option);
    }
    ppd +=
        QStringLiteral("*DefaultImageableArea: %1\n*DefaultPaperDimension: %1\n").arg(defaultSize);
    for (const PpdSize& size : sizes) {
        ppd += QStringLiteral("*ImageableArea %1: \"%2 %2 %3 %4\"\n*PaperDimension %1: \"%5 %6\"\n")
                   .arg(size.name)
                   .arg(size.edge)
                   .arg(size.width - size.edge)
                   .arg(size.height - size.edge)
                   .arg(size.width)
                   .arg(size.height);
    }
    return (ppd + QStringLiteral("*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" "
                                 "Standard ROM\n"))
        .toLatin1();
}

// Puts a table into the window's grid: cols × rows counts.
void fillTable(chisq::Grid& grid, int cols, int rows) {
    const chisq::GridBulkUpdate bulk(grid);
    grid.setColCount(cols + 1);
    grid.setRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            grid.setCell(c, r, QString::number(r * 7 + c).toStdU16String());
        }
    }
}

// A table whose listing takes long enough for many progress reports; its rows fit the width of
// the page, so every count reads back as one word.
constexpr int bigCols = 5;
constexpr int bigRows = 8000;

QStringList wordTexts(const QVector<PdfWord>& words) {
    QStringList texts;
    for (const PdfWord& word : words) {
        texts << word.text;
    }
    return texts;
}

// Answers what a print shows while it runs, polling on every pass of the event loop: clicks OK in
// each message box, keeping its text, and runs whilePlacing once, when the progress dialog of the
// second counting operation (placing the listing; the first reads the counts) is up. A dialog
// whose bar stands full from the start is one that waits for the scheduler; those are counted
// apart, and whileWaiting runs at each of them.
class PrintWatch {
  public:
    explicit PrintWatch(std::function<void(QProgressDialog*)> whilePlacing = {},
                        std::function<void(QProgressDialog*)> whileWaiting = {})
        : whilePlacing_(std::move(whilePlacing)), whileWaiting_(std::move(whileWaiting)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    QStringList messages;
    int progressDialogs = 0;
    int waitDialogs = 0;
    QStringList progressLabels;

  private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->isVisible()) {
            messages << box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            return;
        }
        auto* progress = qobject_cast<QProgressDialog*>(modal);
        if (progress == nullptr || !progress->isVisible() || progress == seen_.data()) {
            return;
        }
        seen_ = progress;
        if (progress->value() == progress->maximum()) {
            ++waitDialogs;
            if (whileWaiting_) {
                whileWaiting_(progress);
            }
            return;
        }
        progressLabels << progress->labelText();
        if (++progressDialogs == 2 && whilePlacing_) {
            whilePlacing_(progress);
        }
    }

    std::function<void(QProgressDialog*)> whilePlacing_;
    std::function<void(QProgressDialog*)> whileWaiting_;
    QPointer<QProgressDialog> seen_;
    QTimer timer_;
};

// Points the program's connections to the scheduler (each made afresh) at another socket while it
// lives.
class ServerOverride {
  public:
    explicit ServerOverride(const QString& socket) : previous_(qgetenv("CUPS_SERVER")) {
        qputenv("CUPS_SERVER", socket.toLocal8Bit());
    }
    ~ServerOverride() { qputenv("CUPS_SERVER", previous_); }
    ServerOverride(const ServerOverride&) = delete;
    ServerOverride& operator=(const ServerOverride&) = delete;

  private:
    QByteArray previous_;
};

void clickCancel(QProgressDialog* progress) {
    QPushButton* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel != nullptr);
    QCOMPARE(cancel->text(), QStringLiteral("キャンセル"));
    QTest::mouseClick(cancel, Qt::LeftButton);
}

} // namespace

class PrintCupsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<CupsScheduler> cups_;

    // Clicks "印  刷" and gives the texts of the message boxes it showed.
    static QStringList print(WindowFixture& fixture, PrintWatch& watch) {
        fixture.click(fixture.window().PButton);
        return watch.messages;
    }
    static QStringList print(WindowFixture& fixture) {
        PrintWatch watch;
        return print(fixture, watch);
    }

    // The one job that reached the queue since the last clearing, read back as words.
    QVector<PdfWord> onlyCapturedJob() {
        const QStringList jobs = cups_->capturedJobs();
        if (jobs.size() != 1) {
            qWarning() << "jobs captured:" << jobs << cups_->errorLog();
            return {};
        }
        return chisq::test::pdfWords(jobs.front());
    }

  private slots:
    void initTestCase() {
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
        cups_ = std::make_unique<CupsScheduler>();
        if (!cups_->running()) {
            QSKIP(qPrintable("no CUPS scheduler can run here: " + cups_->failure()));
        }
    }

    void cleanupTestCase() { cups_.reset(); }

    void init() {
        if (!cups_->running()) {
            QVERIFY2(cups_->restart(), qPrintable(cups_->failure()));
        }
        cups_->clearCapture();
        ProgressDialog::setShowDelay(ProgressDialog::defaultShowDelayMs);
    }

    // A test that failed while the scheduler was frozen must not hang the next ones.
    void cleanup() { cups_->thaw(); }

    void withoutDefaultPrinterTheClickShowsTheMessageAndEveryButtonStillWorks() {
        WindowFixture fixture;
        chisq::Grid& grid = fixture.window().StringGrid1->grid();
        grid.setCell(1, 1, u"1");
        QCOMPARE(print(fixture), QStringList{QStringLiteral("デフォルト プリンタが存在しません.")});

        fixture.click(fixture.window().AddButton);
        QCOMPARE(grid.rowCount(), 3);
        fixture.click(fixture.window().AddColButton);
        QCOMPARE(grid.colCount(), 3);
        fixture.click(fixture.window().DelButton);
        QCOMPARE(grid.rowCount(), 2);
        fixture.click(fixture.window().DelColButton);
        QCOMPARE(grid.colCount(), 2);
        grid.setCell(1, 1, u"1"); // the row and column commands left a blank cell
        QCOMPARE(print(fixture), QStringList{QStringLiteral("デフォルト プリンタが存在しません.")});
        QVERIFY(cups_->capturedJobs().isEmpty());
    }

    // The same window: the print that found no printer kept none, so once a default printer
    // exists the next click prints on it, from the corner of the page, on as many pages as the
    // lines need.
    void listingReachesTheDefaultQueueWithItsTextAndPages() {
        WindowFixture fixture;
        constexpr int rows = 45;
        chisq::Grid& grid = fixture.window().StringGrid1->grid();
        fillTable(grid, 1, rows);
        QCOMPARE(print(fixture), QStringList{QStringLiteral("デフォルト プリンタが存在しません.")});

        QVERIFY(cups_->addDefaultRawQueue());
        QCOMPARE(print(fixture), QStringList());

        const QStringList jobs = cups_->capturedJobs();
        QVERIFY2(jobs.size() == 1, qPrintable(cups_->errorLog()));
        // A raw queue says nothing of margins: the page is the whole paper.
        const QueuePage page(chisq::test::pdfPageSize(jobs.front()));
        const int pages = chisq::test::expectedListingPages(
            rows, page.metrics.height(), page.metrics.height(), page.printer.height());
        QVERIFY(pages >= 2);
        QCOMPARE(chisq::test::pdfPageCount(jobs.front()), pages);

        const QVector<PdfWord> words = chisq::test::pdfWords(jobs.front());
        QStringList expected{"Data", "="};
        for (int r = 1; r <= rows; ++r) {
            expected << QString::number(r * 7 + 1);
        }
        QCOMPARE(wordTexts(words), expected);
        // No margin: the heading starts at the left edge, below two empty lines from the top.
        QVERIFY2(words[0].xMin < 0.5, qPrintable(QString::number(words[0].xMin)));
        const double headingTop = page.points(2 * page.metrics.height());
        QVERIFY2(qAbs(words[0].yMin - headingTop) < 1.0,
                 qPrintable(QString("%1 vs %2").arg(words[0].yMin).arg(headingTop)));
        // The count field of width 7 ends seven digit widths from the edge.
        const double fieldEnd = page.points(page.metrics.horizontalAdvance(QString(7, '0')));
        QVERIFY(qAbs(words[2].xMax - fieldEnd) < 0.5);

        // A cell that is not a count stops the command before a job starts.
        cups_->clearCapture();
        grid.setCell(1, 3, u"abc");
        QCOMPARE(print(fixture), QStringList{QStringLiteral("''abc'' は整数ではありません.")});
        QVERIFY(cups_->capturedJobs().isEmpty());
    }

    void queueRefusingJobsShowsThePrinterFailureAndTheNextPrintWorks() {
        QVERIFY(cups_->addDefaultRawQueue());
        WindowFixture fixture;
        chisq::Grid& grid = fixture.window().StringGrid1->grid();
        fillTable(grid, 3, 2);
        const QStringList taken = CupsScheduler::jobsTaken();

        QVERIFY(CupsScheduler::run("cupsreject", {CupsScheduler::queueName}));
        QCOMPARE(print(fixture), QStringList{invalidPrinter});
        QCOMPARE(CupsScheduler::jobsTaken(), taken);
        QVERIFY(cups_->capturedJobs().isEmpty());
        QCOMPARE(grid.colCount(), 4);
        QCOMPARE(fixture.cell(3, 2), QStringLiteral("17"));

        QVERIFY(CupsScheduler::run("cupsaccept", {CupsScheduler::queueName}));
        QCOMPARE(print(fixture), QStringList());
        QCOMPARE(wordTexts(onlyCapturedJob()),
                 QStringList({"Data", "=", "8", "9", "10", "15", "16", "17"}));
    }

    // The job is handed to the scheduler when the listing is complete: one stopped while the
    // listing is placed takes nothing, and a print while it is down finds the printer gone.
    void schedulerStoppedDuringTheListingShowsThePrinterFailureAndTheNextPrintWorks() {
        QVERIFY(cups_->addDefaultRawQueue());
        WindowFixture fixture;
        chisq::Grid& grid = fixture.window().StringGrid1->grid();
        fillTable(grid, bigCols, bigRows);
        ProgressDialog::setShowDelay(0);

        {
            PrintWatch stopping([this](QProgressDialog*) { cups_->stop(); });
            QCOMPARE(print(fixture, stopping), QStringList{invalidPrinter});
            QCOMPARE(stopping.progressDialogs, 2);
        }
        QCOMPARE(print(fixture), QStringList{invalidPrinter});

        QVERIFY2(cups_->restart(), qPrintable(cups_->failure()));
        QVERIFY(cups_->addDefaultRawQueue());
        QVERIFY(cups_->capturedJobs().isEmpty());
        fillTable(grid, 2, 1);
        QCOMPARE(print(fixture), QStringList());
        QCOMPARE(wordTexts(onlyCapturedJob()), QStringList({"Data", "=", "8", "9"}));
    }

    // A cancel while the listing is placed discards the job: nothing reaches the queue. Clicks
    // that come past the dialog's modality start no second command.
    void cancelDiscardsTheJobAndNoSecondCommandStartsWhileOneRuns() {
        QVERIFY(cups_->addDefaultRawQueue());
        WindowFixture fixture;
        fillTable(fixture.window().StringGrid1->grid(), bigCols, bigRows);
        ProgressDialog::setShowDelay(0);
        const QStringList taken = CupsScheduler::jobsTaken();

        bool fileDialog = false;
        QTimer fileDialogs;
        fileDialogs.setInterval(0);
        QObject::connect(&fileDialogs, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                fileDialog = true;
                dialog->reject();
            }
        });
        const auto clickOtherCommands = [&] {
            fileDialogs.start();
            fixture.window().PButton->click();
            fixture.window().SaveButton->click();
        };

        {
            PrintWatch cancelling([&](QProgressDialog* progress) {
                clickOtherCommands();
                clickCancel(progress);
            });
            QCOMPARE(print(fixture, cancelling), QStringList());
            QCOMPARE(cancelling.progressLabels, QStringList(2, QStringLiteral("印刷しています…")));
            QVERIFY(!fileDialog);
        }
        QCOMPARE(CupsScheduler::jobsTaken(), taken);
        QVERIFY(cups_->capturedJobs().isEmpty());

        // Not cancelled, with the same clicks: one job, the whole listing.
        PrintWatch watching([&](QProgressDialog*) { clickOtherCommands(); });
        QCOMPARE(print(fixture, watching), QStringList());
        QCOMPARE(watching.progressDialogs, 2);
        QVERIFY(!fileDialog);
        const QVector<PdfWord> words = onlyCapturedJob();
        QCOMPARE(words.size(), 2 + bigCols * bigRows);
        QCOMPARE(words.back().text, QString::number(bigRows * 7 + bigCols));
        QCOMPARE(CupsScheduler::jobsTaken().size(), taken.size() + 1);
    }

    // The listing is laid out on the paper the job is printed on, from the corner of what the
    // printer can print there, and the job asks for that paper: the printer's default size, or
    // the user's own media option (lpoptions) where there is one.
    void listingIsLaidOutOnThePaperOfTheJob_data() {
        QTest::addColumn<QVector<PpdSize>>("sizes");
        QTest::addColumn<QString>("defaultSize");
        QTest::addColumn<QString>("userMedia");
        QTest::addColumn<QSizeF>("paper");
        QTest::addColumn<int>("edge");
        QTest::addColumn<QString>("media");
        const PpdSize letter{"Letter", 612, 792, 0};
        const PpdSize a4{"A4", 595.28, 841.89, 0};
        QTest::newRow("Letter by default") << QVector<PpdSize>{a4, letter} << "Letter"
                                           << "" << QSizeF(612, 792) << 0 << "na_letter_8.5x11in";
        QTest::newRow("Letter only, 18 pt edges")
            << QVector<PpdSize>{{"Letter", 612, 792, 18}} << "Letter"
            << "" << QSizeF(612, 792) << 18 << "na_letter_8.5x11in";
        QTest::newRow("user's Letter on an A4 printer")
            << QVector<PpdSize>{a4, {"Letter", 612, 792, 18}} << "A4"
            << "Letter" << QSizeF(612, 792) << 18 << "na_letter_8.5x11in";
        QTest::newRow("A4 by default") << QVector<PpdSize>{a4, letter} << "A4"
                                       << "" << QSizeF(595.28, 841.89) << 0 << "iso_a4_210x297mm";
    }

    void listingIsLaidOutOnThePaperOfTheJob() {
        QFETCH(QVector<PpdSize>, sizes);
        QFETCH(QString, defaultSize);
        QFETCH(QString, userMedia);
        QFETCH(QSizeF, paper);
        QFETCH(int, edge);
        QFETCH(QString, media);
        // A queue of its own per case: the scheduler keeps what it read of a PPD by queue name.
        static int cases = 0;
        const QString queue = QStringLiteral("PPD%1").arg(++cases);
        QVERIFY(cups_->addPpdQueue(queue, ppdText(sizes, defaultSize)));
        QVERIFY(CupsScheduler::run("lpadmin", {"-d", queue}));
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkdir(".cups"));
        if (!userMedia.isEmpty()) {
            QFile lpoptions(home.filePath(".cups/lpoptions"));
            QVERIFY(lpoptions.open(QIODevice::WriteOnly));
            lpoptions.write(QStringLiteral("Dest %1 media=%2\n").arg(queue, userMedia).toUtf8());
        }
        const QByteArray previousHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        WindowFixture fixture;
        fillTable(fixture.window().StringGrid1->grid(), 2, 1);
        const QStringList messages = print(fixture);
        qputenv("HOME", previousHome);
        QCOMPARE(messages, QStringList());

        const QStringList jobs = cups_->capturedJobs();
        QVERIFY2(jobs.size() == 1, qPrintable(cups_->errorLog()));
        const QSizeF printed = chisq::test::pdfPageSize(jobs.front());
        QVERIFY2(qAbs(printed.width() - paper.width()) < 0.5 &&
                     qAbs(printed.height() - paper.height()) < 0.5,
                 qPrintable(QString("%1 x %2").arg(printed.width()).arg(printed.height())));
        QVERIFY2(CupsScheduler::jobOptions(jobs.front()).contains("media=" + media),
                 qPrintable(CupsScheduler::jobOptions(jobs.front())));
        const QVector<PdfWord> words = chisq::test::pdfWords(jobs.front());
        QCOMPARE(wordTexts(words), QStringList({"Data", "=", "8", "9"}));
        const QueuePage page(paper, QMarginsF(edge, edge, edge, edge));
        QVERIFY2(qAbs(words[0].xMin - edge) < 0.5, qPrintable(QString::number(words[0].xMin)));
        const double headingTop = edge + page.points(2 * page.metrics.height());
        QVERIFY2(qAbs(words[0].yMin - headingTop) < 1.0,
                 qPrintable(QString("%1 vs %2").arg(words[0].yMin).arg(headingTop)));
        const double fieldEnd = edge + page.points(page.metrics.horizontalAdvance(QString(7, '0')));
        QVERIFY(qAbs(words[2].xMax - fieldEnd) < 0.5);
        QVERIFY(CupsScheduler::run("lpadmin", {"-x", queue}));
    }

    // The document on its way to the queue has no name: nothing appears in the temporary folder
    // while the listing is placed, so a print that is killed leaves nothing behind.
    void spoolLeavesNothingInTheTemporaryFolder() {
        QVERIFY(cups_->addDefaultRawQueue());
        WindowFixture fixture;
        fillTable(fixture.window().StringGrid1->grid(), bigCols, bigRows);
        ProgressDialog::setShowDelay(0);
        QTemporaryDir temporary;
        const QByteArray previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporary.path().toLocal8Bit());
        QStringList seenWhilePlacing{"(not looked)"};
        PrintWatch placing([&](QProgressDialog*) {
            seenWhilePlacing =
                QDir(temporary.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        });
        const QStringList messages = print(fixture, placing);
        qputenv("TMPDIR", previous);
        QCOMPARE(messages, QStringList());
        QCOMPARE(seenWhilePlacing, QStringList());
        QCOMPARE(QDir(temporary.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(onlyCapturedJob().size(), 2 + bigCols * bigRows);
    }

    // A spool that the disk could not hold whole is not handed over.
    void spoolCutShortByAFullDiskIsThePrinterFailureAndTheNextPrintWorks() {
        QVERIFY(cups_->addDefaultRawQueue());
        WindowFixture fixture;
        fillTable(fixture.window().StringGrid1->grid(), bigCols, 800);
        const QStringList taken = CupsScheduler::jobsTaken();
        {
            const chisq::test::FileSizeLimit fullDisk(16 * 1024);
            QCOMPARE(print(fixture), QStringList{invalidPrinter});
        }
        QCOMPARE(CupsScheduler::jobsTaken(), taken);
        QVERIFY(cups_->capturedJobs().isEmpty());
        QCOMPARE(print(fixture), QStringList());
        QCOMPARE(onlyCapturedJob().size(), 2 + bigCols * 800);
    }

    // The connection breaks on the way: the document never arrives, or the answer to the job's
    // creation is lost, so the program never learns the job's id. Either way the job the
    // scheduler made is found and cancelled, nothing prints and nothing is left waiting.
    void requestOrAnswerLostIsThePrinterFailureAndLeavesNoJob_data() {
        QTest::addColumn<CupsProxy::Fault>("fault");
        QTest::newRow("document lost") << CupsProxy::Fault::LostDocument;
        QTest::newRow("answer to the job's creation lost")
            << CupsProxy::Fault::LostAnswerToJobCreation;
    }

    void requestOrAnswerLostIsThePrinterFailureAndLeavesNoJob() {
        QFETCH(CupsProxy::Fault, fault);
        QVERIFY(cups_->addDefaultRawQueue());
        WindowFixture fixture;
        fillTable(fixture.window().StringGrid1->grid(), 2, 1);
        const QStringList taken = CupsScheduler::jobsTaken();
        {
            const CupsProxy proxy(cups_->socket(), fault);
            QVERIFY(proxy.listening());
            const ServerOverride throughProxy(proxy.socketPath());
            QCOMPARE(print(fixture), QStringList{invalidPrinter});
        }
        QVERIFY2(CupsScheduler::idle(), qPrintable(CupsScheduler::jobsTaken().join('\n')));
        QCOMPARE(CupsScheduler::jobsTaken().size(), taken.size() + 1);
        QVERIFY(cups_->capturedJobs().isEmpty());
        QCOMPARE(print(fixture), QStringList());
        QCOMPARE(wordTexts(onlyCapturedJob()), QStringList({"Data", "=", "8", "9"}));
    }

    // The job is made and its document arrives whole, but the scheduler's answer to the document
    // is lost, or every answer's body comes well after its header: the job prints once, the
    // command succeeds and no other job is left on the queue.
    void answerLostOrLateStillPrintsOnce_data() {
        QTest::addColumn<CupsProxy::Fault>("fault");
        QTest::newRow("answer to the document lost") << CupsProxy::Fault::LostAnswerToDocument;
        QTest::newRow("every answer's body late") << CupsProxy::Fault::SlowAnswerBodies;
    }

    void answerLostOrLateStillPrintsOnce() {
        QFETCH(CupsProxy::Fault, fault);
        QVERIFY(cups_->addDefaultRawQueue());
        WindowFixture fixture;
        fillTable(fixture.window().StringGrid1->grid(), 2, 1);
        const QStringList taken = CupsScheduler::jobsTaken();
        {
            const CupsProxy proxy(cups_->socket(), fault);
            QVERIFY(proxy.listening());
            const ServerOverride throughProxy(proxy.socketPath());
            QCOMPARE(print(fixture), QStringList());
        }
        QCOMPARE(wordTexts(onlyCapturedJob()), QStringList({"Data", "=", "8", "9"}));
        QVERIFY2(CupsScheduler::idle(), qPrintable(CupsScheduler::jobsTaken().join('\n')));
        QCOMPARE(CupsScheduler::jobsTaken().size(), taken.size() + 1);
    }

    // A scheduler that answers nothing: the window keeps answering behind the progress dialog,
    // whose cancel ends the command silently; left alone, the command gives up within seconds
    // with the printer failure. Either way nothing prints, and once the scheduler answers again
    // the next print works.
    void frozenSchedulerNeverFreezesTheWindow() {
        QVERIFY(cups_->addDefaultRawQueue());
        WindowFixture fixture;
        fillTable(fixture.window().StringGrid1->grid(), 2, 1);
        // Reading two counts ends before its dialog would show; the wait for the scheduler does
        // not.
        ProgressDialog::setShowDelay(300);

        // Frozen before the first print: the query for the default printer waits. The cancel
        // reaches the waiting connection itself: the command ends at once, not when the 5 s of
        // silence the connection allows (about 4.7 s after the click) have passed.
        cups_->freeze();
        {
            QElapsedTimer sinceCancel;
            PrintWatch cancelling({}, [&](QProgressDialog* progress) {
                sinceCancel.start();
                clickCancel(progress);
            });
            QCOMPARE(print(fixture, cancelling), QStringList());
            QCOMPARE(cancelling.waitDialogs, 1);
            QVERIFY2(sinceCancel.elapsed() < 2500,
                     qPrintable(QString::number(sinceCancel.elapsed())));
        }
        {
            PrintWatch waiting;
            QElapsedTimer clock;
            clock.start();
            QCOMPARE(print(fixture, waiting), QStringList{invalidPrinter});
            QVERIFY(waiting.waitDialogs >= 1);
            QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        }
        cups_->thaw();
        QCOMPARE(print(fixture), QStringList());
        QCOMPARE(wordTexts(onlyCapturedJob()), QStringList({"Data", "=", "8", "9"}));

        // Frozen while the listing is placed: handing the job over waits, with the bar full, and
        // is cancelled.
        cups_->clearCapture();
        fillTable(fixture.window().StringGrid1->grid(), bigCols, bigRows);
        ProgressDialog::setShowDelay(0);
        {
            bool cancelledWhileWaiting = false;
            QTimer handOver;
            handOver.setInterval(20);
            QObject::connect(&handOver, &QTimer::timeout, [&] {
                auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                if (progress != nullptr && progress->isVisible() &&
                    progress->value() == progress->maximum()) {
                    handOver.stop();
                    cancelledWhileWaiting = true;
                    clickCancel(progress);
                }
            });
            PrintWatch cancelling([&](QProgressDialog*) {
                cups_->freeze();
                handOver.start();
            });
            QCOMPARE(print(fixture, cancelling), QStringList());
            QVERIFY(cancelledWhileWaiting);
        }
        cups_->thaw();
        // A scheduler frozen while it made the job makes it once thawed, after the program gave up
        // on its answer and so never learned the job's id; the program's look-up of the job by its
        // name may meet the same silence, and that job then waits for a document nobody will send
        // (docs/reliability.md). It is cleared here; it never prints.
        QVERIFY(CupsScheduler::run("cancel", {"-a"}));
        QVERIFY(cups_->capturedJobs().isEmpty());
        fillTable(fixture.window().StringGrid1->grid(), 2, 1);
        QCOMPARE(print(fixture), QStringList());
        QCOMPARE(wordTexts(onlyCapturedJob()), QStringList({"Data", "=", "8", "9"}));
    }
};

CHISQ_WINDOW_TEST(print_cups_test, PrintCupsTest)
#include "print_cups_test.moc"
