// chisq-plot IMAGE TABLE: the mosaic plot of a table file's counts (TABLE "-": standard input),
// saved as PNG, SVG or PDF by IMAGE's extension. chisq-report --plot hands its work to this
// program, so that only a run that draws loads Qt. The counts are read as every mode of
// chisq-report reads them, with the same messages and exit codes.

#include "app/font_faces.h"
#include "app/mosaic_image.h"
#include "app/mosaic_plot.h"
#include "command_line.h"
#include "files/table_file.h"
#include "stats/cell_statistics.h"
#include "table/row_column_editing.h"

#include <QGuiApplication>
#include <clocale>
#include <cstdio>
#include <optional>

namespace {

// Standard error carries the tool's own messages, which callers read: Qt's remarks about the
// environment it finds (no runtime folder on a bare machine, and the like) are left out.
void onlyQtFailures(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        chisq::printLine(stderr, message.toStdU16String());
    }
}

int run(const char* image, const char* tableName) {
    chisq::CountTable table;
    if (const std::optional<chisq::BadCell> bad =
            chisq::readTableCounts(chisq::fileNameArgument(tableName), table)) {
        chisq::printLine(stderr, bad->message());
        return 1;
    }
    const chisq::CellStatistics cells(table);
    const chisq::MosaicPicture picture = chisq::mosaicPicture(
        cells, [](int32_t r) { return QString::fromStdU16String(chisq::rowLabel(r)); },
        [](int32_t c) { return QString::fromStdU16String(chisq::columnLabel(c)); });
    chisq::saveMosaicImage(picture, chisq::FileName::fromBytes(image));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc != 3) {
        std::fputs("usage: chisq-plot IMAGE TABLE\n", stderr);
        return 2;
    }
    // Text is drawn through a GUI application, which needs a platform. Nothing is ever shown, so
    // the one that draws without a display serves everywhere, whatever the environment names;
    // Qt sees none of the arguments, which are file names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(onlyQtFailures);
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    chisq::registerFontSubstitutes();
    try {
        return run(argv[1], argv[2]);
    } catch (...) {
        return chisq::reportFailure();
    }
}
