// Printing from the window's button through a CUPS scheduler of the test's own, whose default
// printer is a cups-pdf queue: the job's PDF is found where cups-pdf puts it and counted.

#include "app/font_faces.h"
#include "app/grid_view.h"
#include "print_cups_scheduler.h"
#include "print_expected_pages.h"
#include "print_pdf_reading.h"
#include "support/modal_driver.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <memory>
#include <pwd.h>
#include <unistd.h>

using chisq::test::CupsScheduler;
using chisq::test::ModalWatch;
using chisq::test::SeenMessageBox;
using chisq::test::WindowFixture;

namespace {

// Where cups-pdf writes the jobs of the user running the test: its "Out" setting, with the
// user's home and name put in.
QString cupsPdfOutputFolder() {
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        const QRegularExpression setting(QStringLiteral("^\\s*Out\\s+(\\S.*?)\\s*$"),
                                         QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = setting.match(QString::fromUtf8(conf.readAll()));
        if (match.hasMatch()) {
            out = match.captured(1);
        }
    }
    const passwd* user = getpwuid(getuid());
    return out.replace(QStringLiteral("${HOME}"), QString::fromLocal8Bit(user->pw_dir))
        .replace(QStringLiteral("${USER}"), QString::fromLocal8Bit(user->pw_name));
}

QSet<QString> pdfsIn(const QString& folder) {
    const QStringList names = QDir(folder).entryList({"*.pdf"}, QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

// The pages of the listing of one-column rows on the queue's paper in the listing's font.
int expectedPagesOnQueue(int rows) {
    QPrinter printer(QPrinterInfo::printerInfo(QStringLiteral("PDF")), QPrinter::HighResolution);
    QFont font(chisq::minchoFace);
    font.setPointSize(16);
    const QFontMetrics metrics(font, &printer);
    return chisq::test::expectedListingPages(rows, metrics.height(), metrics.height(),
                                             printer.height());
}

// Puts a table of one column of counts into the window's grid.
void fillOneColumn(chisq::Grid& grid, int rows) {
    grid.setColCount(2);
    grid.setRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        grid.setCell(1, r, QString::number(r * 7).toStdU16String());
    }
}

} // namespace

class PrintCupsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<CupsScheduler> cups_;
    QString outputFolder_;
    bool outputFolderExisted_ = false;
    QSet<QString> pdfsBefore_;

    // Clicks "印  刷" and gives the text of the message box it shows; empty when none comes.
    QString printAndReadMessage(WindowFixture& fixture) {
        SeenMessageBox box;
        ModalWatch watch;
        watch.closeMessageBox(&box);
        fixture.click(fixture.window().PButton);
        return box.shown ? box.text : QString();
    }

    // The PDFs cups-pdf wrote since the test began, once the scheduler has finished every job.
    QStringList newPdfs() {
        QElapsedTimer waited;
        waited.start();
        while (!CupsScheduler::idle() && waited.elapsed() < 120000) {
            QTest::qWait(200);
        }
        QStringList fresh;
        for (const QString& name : pdfsIn(outputFolder_)) {
            if (!pdfsBefore_.contains(name)) {
                fresh << QDir(outputFolder_).filePath(name);
            }
        }
        return fresh;
    }

  private slots:
    void initTestCase() {
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
        cups_ = std::make_unique<CupsScheduler>();
        if (!cups_->running()) {
            QSKIP(qPrintable("no CUPS scheduler can run here: " + cups_->failure()));
        }
        outputFolder_ = cupsPdfOutputFolder();
        outputFolderExisted_ = QFileInfo::exists(outputFolder_);
        pdfsBefore_ = pdfsIn(outputFolder_);
    }

    void cleanupTestCase() {
        if (outputFolder_.isEmpty()) {
            return;
        }
        for (const QString& name : pdfsIn(outputFolder_) - pdfsBefore_) {
            QFile::remove(QDir(outputFolder_).filePath(name));
        }
        if (!outputFolderExisted_) {
            QDir().rmdir(outputFolder_);
        }
        cups_.reset();
    }

    void withoutDefaultPrinterTheClickShowsTheMessageAndEveryButtonStillWorks() {
        QVERIFY(QPrinterInfo::defaultPrinter().isNull());
        WindowFixture fixture;
        chisq::Grid& grid = fixture.window().StringGrid1->grid();
        grid.setCell(1, 1, u"1");
        QCOMPARE(printAndReadMessage(fixture),
                 QStringLiteral("デフォルト プリンタが存在しません."));

        fixture.click(fixture.window().AddButton);
        QCOMPARE(grid.rowCount(), 3);
        fixture.click(fixture.window().AddColButton);
        QCOMPARE(grid.colCount(), 3);
        fixture.click(fixture.window().DelButton);
        QCOMPARE(grid.rowCount(), 2);
        fixture.click(fixture.window().DelColButton);
        QCOMPARE(grid.colCount(), 2);
        grid.setCell(1, 1, u"1"); // the row and column commands left a blank cell
        QCOMPARE(printAndReadMessage(fixture),
                 QStringLiteral("デフォルト プリンタが存在しません."));
        QVERIFY(newPdfs().isEmpty());
    }

    // The same window: the print that found no printer kept none, so once a default printer
    // exists the next click prints on it.
    void listingPrintsOnTheDefaultQueueOnItsPages() {
        WindowFixture fixture;
        constexpr int rows = 45;
        chisq::Grid& grid = fixture.window().StringGrid1->grid();
        fillOneColumn(grid, rows);
        QCOMPARE(printAndReadMessage(fixture),
                 QStringLiteral("デフォルト プリンタが存在しません."));

        QVERIFY(CupsScheduler::addDefaultPdfQueue());
        QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), QStringLiteral("PDF"));
        QCOMPARE(printAndReadMessage(fixture), QString());

        const QStringList pdfs = newPdfs();
        QVERIFY2(pdfs.size() == 1, qPrintable(cups_->errorLog()));
        const int pages = expectedPagesOnQueue(rows);
        QVERIFY(pages >= 2);
        QCOMPARE(chisq::test::pdfPageCount(pdfs.front()), pages);
        QVERIFY(QFile::remove(pdfs.front()));

        // A cell that is not a count stops the command before a job starts.
        grid.setCell(1, 3, u"abc");
        QCOMPARE(printAndReadMessage(fixture), QStringLiteral("''abc'' は整数ではありません."));
        QVERIFY(newPdfs().isEmpty());
    }
};

QTEST_MAIN(PrintCupsTest)
#include "print_cups_test.moc"
