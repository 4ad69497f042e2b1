// A spreadsheet's block pasted into the real window with Ctrl+V, timed as a whole: the clipboard
// read, the decoding and reading of the block beside the window's thread, the check of every
// field and the writing of the cells, the grid's growth included. The block is random counts from
// 0 to 99999 (a fixed seed), tab-separated with CR LF after every row, as LibreOffice Calc copies
// them, and it is offered as UTF-8 under the name Calc gives it. Offscreen the program holds the
// bytes itself; under X another program (xclip) holds them and they come over the X server, as
// from a spreadsheet. Prints the size of the block, the time of reading it alone and of the
// whole paste (wall and CPU), and the memory the paste took at its peak, each also per field.
// --over pastes the block a second time, over the counts the first paste left, and answers the
// overwrite question Yes: a paste that keeps every text it replaces for a cancel.
//
//   QT_QPA_PLATFORM=offscreen bench_window_paste [--over] [ROWS COLS]   (default 1000 1000)
//   QT_QPA_PLATFORM=xcb bench_window_paste [--over] [ROWS COLS]         (on an X server, with
//   xclip)

#include "app/application.h"
#include "app/clipboard_block.h"
#include "app/grid_view.h"
#include "app/progress_dialog.h"
#include "app/t_form1.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <sys/resource.h>

namespace {

const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");

QByteArray randomBlock(int32_t rows, int32_t cols) {
    QByteArray block;
    block.reserve(qsizetype(rows) * cols * 6 + rows);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> count(0, 99999);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            block += QByteArray::number(count(random));
            block += c + 1 < cols ? "\t" : "\r\n";
        }
    }
    return block;
}

// Under X the bytes go to xclip, which holds the clipboard from then on; offscreen the program's
// own clipboard holds them under the same name.
void offer(const QByteArray& block) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        auto* data = new QMimeData;
        data->setData(utf8Text, block);
        QGuiApplication::clipboard()->setMimeData(data);
        return;
    }
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), utf8Text});
    xclip.write(block);
    xclip.closeWriteChannel();
    xclip.waitForFinished(-1);
    while (!QGuiApplication::clipboard()->mimeData()->formats().contains(utf8Text)) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::strlen(field));
        }
    }
    return 0;
}

// The resident memory now, with the freed memory the heap kept handed back first, and the peak
// counted afresh from here.
long memoryBeforeKb() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKb("VmRSS:");
}

void printMemory(long beforeKb, double fields) {
    const long peak = statusKb("VmHWM:");
    std::printf("memory   %ld KB before, %ld KB at the peak: %.1f bytes a field\n", beforeKb, peak,
                double(peak - beforeKb) * 1024 / fields);
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timed {
    double wall;
    double cpu;
};

template <typename Work> Timed timed(Work work) {
    QElapsedTimer clock;
    clock.start();
    const double cpu = cpuSeconds();
    work();
    return {double(clock.nsecsElapsed()) / 1e9, cpuSeconds() - cpu};
}

void print(const char* what, Timed time, double fields) {
    std::printf("%-8s %8.3f s wall %8.3f s CPU   %6.0f ns a field wall, %6.0f CPU\n", what,
                time.wall, time.cpu, time.wall * 1e9 / fields, time.cpu * 1e9 / fields);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    chisq::prepareApplication(application);
    const bool over = argc > 1 && std::strcmp(argv[1], "--over") == 0;
    if (over) {
        --argc;
        ++argv;
    }
    const int32_t rows = argc > 2 ? std::atoi(argv[1]) : 1000;
    const int32_t cols = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (rows < 1 || cols < 1) {
        std::fprintf(stderr, "usage: bench_window_paste [--over] [ROWS COLS]\n");
        return 2;
    }
    chisq::TForm1 form;
    form.show();
    QApplication::processEvents();
    const double fields = double(rows) * cols;
    {
        const QByteArray block = randomBlock(rows, cols);
        offer(block);
        std::printf("block    %d x %d, %.0f fields, %lld bytes of UTF-8 (%s)\n", rows, cols, fields,
                    (long long)block.size(), qPrintable(QGuiApplication::platformName()));
    }
    const long before = memoryBeforeKb();

    // The reading alone, as the paste begins: the clipboard, the decoding, the block.
    print("reading", timed([] {
              chisq::ProgressDialog progress(nullptr, QStringLiteral("貼り付けています…"));
              const chisq::ClipboardBlock block(progress);
          }),
          fields);

    // The whole paste through the grid's Ctrl+V.
    QKeyEvent ctrlV(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    print("paste", timed([&] { QApplication::sendEvent(form.StringGrid1, &ctrlV); }), fields);
    if (form.StringGrid1->grid().colCount() != cols + 1) {
        std::fprintf(stderr, "the block was not pasted whole\n");
        return 1;
    }
    printMemory(before, fields);
    if (!over) {
        return 0;
    }
    // The same block again, over the counts it left, the question answered Yes.
    const long beforeOver = memoryBeforeKb();
    QTimer yes;
    QObject::connect(&yes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->button(QMessageBox::Yes)->click();
        }
    });
    yes.start(10);
    print("over", timed([&] { QApplication::sendEvent(form.StringGrid1, &ctrlV); }), fields);
    printMemory(beforeOver, fields);
    return 0;
}
