// The listing printed as the window prints it, drawn through Qt into a PDF and handed to a CUPS
// scheduler of the test's own, whose default destination is a raw queue that keeps each job's
// bytes: the PDF that reached the queue is read back with poppler's tools.

#include "app/font_faces.h"
#include "app/qt_printer.h"
#include "files/print_listing.h"
#include "files/printer.h"
#include "support/expected_error.h"
#include "support/grid_text.h"
#include "support/window/cups_scheduler.h"
#include "support/window/expected_pages.h"
#include "support/window/file_size_limit.h"
#include "support/window/pdf_reading.h"
#include "support/window/window_test_main.h"
#include "textio/os_calls.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

namespace chisq::test {

namespace {

// The page the listing is laid out on, with its font measured there: a raw queue names no paper,
// so A4 at 1200 dots per inch with no margins.
struct PdfDevice {
    QBuffer buffer;
    QPdfWriter printer{&buffer};
    QFontMetrics metrics{QFont(), &printer};

    PdfDevice() {
        printer.setResolution(1200);
        printer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QFont font(minchoFace);
        font.setPointSize(16);
        metrics = QFontMetrics(font, &printer);
    }
    double points(int deviceUnits) const { return deviceUnits * 72.0 / printer.resolution(); }
};

Grid countsGrid(int32_t rows, int32_t cols) {
    Rows table(size_t(rows), std::vector<std::u16string>(size_t(cols), u""));
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            const std::string text = std::to_string(1 + (r * cols + c) % 500);
            table[size_t(r)][size_t(c)] = std::u16string(text.begin(), text.end());
        }
    }
    return gridWithRows(table);
}

QStringList wordTexts(const QVector<PdfWord>& words) {
    QStringList texts;
    for (const PdfWord& word : words) {
        texts << word.text;
    }
    return texts;
}

// Neither an unnamed file nor a file in memory can be made, as when the process has no
// descriptor left: the document has nowhere to be spooled.
const OsCalls& withoutScratchFiles() {
    static const OsCalls calls = [] {
        OsCalls refusing = osCalls();
        refusing.open = [](const char*, int, mode_t) {
            errno = EMFILE;
            return -1;
        };
        refusing.memfdCreate = [](const char*, unsigned) {
            errno = EMFILE;
            return -1;
        };
        return refusing;
    }();
    return calls;
}

} // namespace

class PrintPdfTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    std::unique_ptr<CupsScheduler> cups_;

    // The one document that reached the queue since the last one taken, kept as name in the
    // test's folder; empty when there is not exactly one.
    QString takeDocument(const QString& name) {
        const QStringList jobs = cups_->capturedJobs();
        const QString path = dir_.filePath(name);
        const bool taken = jobs.size() == 1 && QFile::copy(jobs.front(), path);
        if (!taken) {
            qWarning() << "jobs captured:" << jobs << cups_->errorLog();
        }
        cups_->clearCapture();
        return taken ? path : QString();
    }

    QString printToQueue(const Grid& grid, const QString& name) {
        Printer printer(std::make_unique<QtPrintDevice>());
        printListing(grid, printer);
        return takeDocument(name);
    }

  private slots:
    void initTestCase() {
        registerFontSubstitutes();
        QVERIFY(dir_.isValid());
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
        cups_ = std::make_unique<CupsScheduler>();
        if (!cups_->running()) {
            QSKIP(qPrintable("no CUPS scheduler can run here: " + cups_->failure()));
        }
        QVERIFY(cups_->addDefaultRawQueue());
    }

    void cleanupTestCase() { cups_.reset(); }

    void init() { cups_->clearCapture(); }

    // The text a PDF reader takes out is the listing's, blanks included: pdftotext -layout
    // gives its lines (poppler spaces the fields by its own measure, so runs of blanks are
    // compared as one), -raw its lines with a blank between fields, and plain pdftotext every
    // field as a word of its own, in order; none runs two fields or "Data =" together.
    void listingReadsBackAsItsLines() {
        const QString path =
            printToQueue(gridWithRows({{u"10", u"20", u"30"}, {u"400", u"5", u"6"}}), "two.pdf");
        QCOMPARE(pdfPageCount(path), 1);
        const QStringList listing{"Data =", "10 20 30", "400 5 6"};
        const auto textLines = [](const QString& text) {
            QStringList lines;
            for (const QString& line : text.split('\n')) {
                if (!line.trimmed().isEmpty()) {
                    lines << line.simplified();
                }
            }
            return lines;
        };
        const QString layout = pdfLayoutText(path);
        QCOMPARE(textLines(layout), listing);
        QVERIFY2(layout.contains(
                     QRegularExpression("^ {3,}10 +20 +30$", QRegularExpression::MultilineOption)),
                 qPrintable(layout));
        QCOMPARE(textLines(outputOf("pdftotext", {"-raw", path, "-"})), listing);
        QCOMPARE(outputOf("pdftotext", {path, "-"}).simplified(), listing.join(' '));
        QVERIFY(outputOf("pdffonts", {path}).contains("IPAMincho")); // "ＭＳ 明朝" as substituted
    }

    // The page has no margins: the heading starts at the left edge, below two empty lines.
    void fieldsEndEverySevenCharactersAndLinesFollowTheLineHeights() {
        const QString path =
            printToQueue(gridWithRows({{u"10", u"20", u"30"}, {u"400", u"5", u"6"}}), "pos.pdf");
        const QVector<PdfWord> words = pdfWords(path);
        QCOMPARE(wordTexts(words), QStringList({"Data", "=", "10", "20", "30", "400", "5", "6"}));
        const PdfDevice device;
        const double fieldWidth = device.points(device.metrics.horizontalAdvance(QString(7, '0')));
        QVERIFY2(words[0].xMin < 0.5, qPrintable(QString::number(words[0].xMin)));
        const double headingTop = device.points(2 * device.metrics.height());
        QVERIFY2(qAbs(words[0].yMin - headingTop) < 1.0,
                 qPrintable(QString("%1 vs %2").arg(words[0].yMin).arg(headingTop)));
        for (int field = 0; field < 3; ++field) {
            const double fieldEnd = (field + 1) * fieldWidth;
            QVERIFY(qAbs(words[2 + field].xMax - fieldEnd) < 0.5);
            QVERIFY(qAbs(words[5 + field].xMax - fieldEnd) < 0.5);
        }
        // From a text line's top to the next one's: the text line (height + 2) and an empty line.
        const double rowPitch = device.points(2 * device.metrics.height() + 2);
        QVERIFY(qAbs((words[2].yMin - words[0].yMin) - rowPitch) < 0.5);
        QVERIFY(qAbs((words[5].yMin - words[2].yMin) - rowPitch) < 0.5);
    }

    void longListingContinuesOnTheNextPages() {
        constexpr int rows = 80;
        Rows table;
        for (int r = 1; r <= rows; ++r) {
            table.push_back({QString::number(r).toStdU16String()});
        }
        const QString path = printToQueue(gridWithRows(table), "long.pdf");

        const PdfDevice device;
        const int pages = expectedListingPages(rows, device.metrics.height(),
                                               device.metrics.height(), device.printer.height());
        QVERIFY(pages > 2);
        QCOMPARE(pdfPageCount(path), pages);

        const QVector<PdfWord> words = pdfWords(path);
        QStringList numbers = wordTexts(words).mid(2);
        QStringList expected;
        for (int r = 1; r <= rows; ++r) {
            expected << QString::number(r);
        }
        QCOMPARE(numbers, expected);
        // Every later page begins at the top: its first line is no lower than the first page's.
        for (int page = 2; page <= pages; ++page) {
            const auto first = std::find_if(words.begin(), words.end(),
                                            [page](const PdfWord& w) { return w.page == page; });
            QVERIFY(first != words.end());
            QVERIFY(first->yMin <= words[0].yMin + 0.5);
        }
    }

    void twoPrintsGiveTwoDocumentsWithTheSameText() {
        Printer printer(std::make_unique<QtPrintDevice>());
        const Grid grid = gridWithRows({{u"1", u"-2147483648", u"3"}});
        printListing(grid, printer);
        const QString first = pdfLayoutText(takeDocument("first.pdf"));
        printListing(grid, printer);
        QCOMPARE(pdfLayoutText(takeDocument("second.pdf")), first);
        QVERIFY(first.contains(QRegularExpression("1-2147483648 +3")));
    }

    // The aborted job never reaches the queue: the next print is the only document there.
    void abortedJobFreesThePrinterForTheNextPrint() {
        Printer printer(std::make_unique<QtPrintDevice>());
        printer.beginDoc(u"");
        printer.surface().drawText(0, 0, u"discarded");
        printer.abort();
        QVERIFY(!printer.printing());
        printListing(gridWithRows({{u"5"}}), printer);
        QCOMPARE(pdfLayoutText(takeDocument("after-abort.pdf")).simplified(),
                 QStringLiteral("Data = 5"));
    }

    void documentWithNowhereToBeSpooledIsNoValidPrinterAndTheNextPrintWorks() {
        Printer printer(std::make_unique<QtPrintDevice>());
        {
            const ScopedOsCalls noSpool(withoutScratchFiles());
            const auto refusal =
                raisedBy<EPrinter>([&] { printListing(gridWithRows({{u"1"}}), printer); });
            QVERIFY2(refusal, "printed with nowhere to spool the document");
            QCOMPARE(refusal->reason(), EPrinter::Reason::InvalidPrinter);
        }
        QVERIFY(!printer.printing());
        QVERIFY(cups_->capturedJobs().isEmpty());
        printListing(gridWithRows({{u"1"}}), printer);
        QCOMPARE(pdfPageCount(takeDocument("spooled.pdf")), 1);
    }

    // A disk that fills while the document is written leaves it cut short; Qt's writer does not
    // say so, and the document must not be passed on as printed.
    void documentCutShortByAFullDiskIsNoValidPrinterAndTheNextPrintWorks() {
        const Grid grid = countsGrid(60, 60);
        Printer printer(std::make_unique<QtPrintDevice>());
        {
            const FileSizeLimit fullDisk(16 * 1024);
            const auto refusal = raisedBy<EPrinter>([&] { printListing(grid, printer); });
            QVERIFY2(refusal, "a document cut short was reported as printed");
            QCOMPARE(refusal->reason(), EPrinter::Reason::InvalidPrinter);
        }
        QVERIFY(!printer.printing());
        QVERIFY(cups_->capturedJobs().isEmpty());
        printListing(grid, printer);
        const QString path = takeDocument("after-full-disk.pdf");
        QCOMPARE(pdfLayoutText(path), pdfLayoutText(printToQueue(grid, "whole.pdf")));
        QCOMPARE(pdfPageCount(path), 10);
    }
};

} // namespace chisq::test

CHISQ_WINDOW_TEST(print_pdf_test, chisq::test::PrintPdfTest)
#include "print_pdf_test.moc"
