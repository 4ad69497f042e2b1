// The printed listing as the window prints it, timed as a whole: the count reading, the placement
// on the pages, Qt's PDF writing into the unnamed spool, and the hand-over to the CUPS default
// destination until the scheduler confirms the job. Random counts from 0 to 99999 (a fixed seed),
// so that nearly every field is a text of its own, as in real tables. Prints the wall and CPU time,
// the document's size and the peak memory.
//
//   QT_QPA_PLATFORM=offscreen bench_window_print [ROWS COLS [RUNS [PDF [MAX]]]]
//       (default 1000 1000 1, no copy kept, 99999)
//   QT_QPA_PLATFORM=offscreen bench_window_print --queue [ROWS COLS [RUNS [MAX]]]
//
// The destination is the raw queue of a CUPS scheduler of the bench's own, the print tests'
// (tests/support/window/cups_scheduler.h), which keeps each document: PDF keeps a copy of the last
// one, to compare the pages of two builds (pdftotext -bbox). MAX is the largest count (1 gives a
// listing of two texts). --queue prints on the machine's default destination instead.

#include "files/print_listing.h"

#include "app/application.h"
#include "app/qt_printer.h"
#include "files/printer.h"
#include "support/window/cups_scheduler.h"
#include "table/grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>

namespace {

chisq::Grid randomCounts(int32_t rows, int32_t cols, int maxCount) {
    chisq::Grid grid;
    grid.setColCount(cols + 1);
    grid.setRowCount(rows + 1);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> count(0, maxCount);
    for (int32_t c = 1; c <= cols; ++c) {
        for (int32_t r = 1; r <= rows; ++r) {
            const std::string text = std::to_string(count(random));
            grid.setCell(c, r, std::u16string(text.begin(), text.end()));
        }
    }
    return grid;
}

long peakMemoryKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// User and system time of the process: on a shared machine it varies less than the wall time.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    chisq::prepareApplication(app);
    const bool queue = argc > 1 && std::strcmp(argv[1], "--queue") == 0;
    if (queue) {
        --argc;
        ++argv;
    }
    const int32_t rows = argc > 2 ? std::atoi(argv[1]) : 1000;
    const int32_t cols = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 1;
    const int maxArgument = queue ? 4 : 5;
    const int maxCount = argc > maxArgument ? std::atoi(argv[maxArgument]) : 99999;
    if (rows < 1 || cols < 1 || runs < 1 || maxCount < 0) {
        std::fprintf(stderr, "usage: bench_window_print [ROWS COLS [RUNS [PDF [MAX]]]]\n"
                             "       bench_window_print --queue [ROWS COLS [RUNS [MAX]]]\n");
        return 2;
    }
    const chisq::Grid grid = randomCounts(rows, cols, maxCount);
    const QString path = !queue && argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    std::optional<chisq::test::CupsScheduler> cups;
    if (!queue) {
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
        cups.emplace();
        if (!cups->running() || !cups->addDefaultRawQueue()) {
            std::fprintf(stderr, "no CUPS scheduler of its own can run here: %s\n",
                         qPrintable(cups->failure()));
            return 1;
        }
    }
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = cpuSeconds();
        try {
            chisq::Printer printer(std::make_unique<chisq::QtPrintDevice>());
            chisq::printListing(grid, printer);
        } catch (const chisq::Exception& error) {
            std::fprintf(stderr, "print failed: %s\n",
                         QString::fromStdU16String(error.message()).toLocal8Bit().constData());
            return 1;
        }
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        const double cpu = cpuSeconds() - cpuStart;
        if (queue) {
            std::printf("print %d x %d (counts 0-%d) to the default queue: %.3f s wall, %.3f s "
                        "CPU\n",
                        rows, cols, maxCount, wall, cpu);
            continue;
        }
        const QStringList documents = cups->capturedJobs();
        if (documents.size() != 1) {
            std::fprintf(stderr, "the queue holds %d documents\n", int(documents.size()));
            return 1;
        }
        if (!path.isEmpty()) {
            QFile::remove(path);
            QFile::copy(documents.front(), path);
        }
        std::printf("print %d x %d (counts 0-%d) to a private CUPS queue: %.3f s wall, %.3f s "
                    "CPU, %.1f MB PDF\n",
                    rows, cols, maxCount, wall, cpu,
                    double(QFileInfo(documents.front()).size()) / 1e6);
        cups->clearCapture();
    }
    std::printf("peak memory %.1f MB\n", double(peakMemoryKb()) / 1024);
    return 0;
}
