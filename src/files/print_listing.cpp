#include "files/print_listing.h"

#include "files/printer.h"
#include "table/count_rule.h"
#include "table/progress.h"
#include "textio/io_errors.h"
#include "textio/text_file.h"

#include <cstdint>

namespace chisq {

namespace {

constexpr std::u16string_view listingFont = u"ＭＳ 明朝";
constexpr int32_t listingFontPoints = 16;
constexpr int32_t countFieldWidth = 7;

// The first cell that is not a count, row by row, raises the count rule's own error.
CountTable readAllCounts(const Grid& grid, ProgressReporter* progress) {
    CountTable table;
    if (const auto bad = readCounts(grid, table, progress)) {
        throw EConvertError(bad->text);
    }
    return table;
}

void endLine(TextFile& file) {
    file.endLine();
    ioCheck();
}

void writeRows(TextFile& file, const CountTable& table, ProgressMeter& meter) {
    for (int32_t r = 1; r <= table.rows; ++r) {
        endLine(file);
        for (int32_t c = 1; c <= table.cols; ++c) {
            file.writeInteger(table.at(r, c), countFieldWidth);
            file.flush();
            ioCheck();
            meter.advance();
        }
        endLine(file);
    }
}

// The meter stays until the job has ended, which for a long listing takes a while of its own.
void writeListing(TextFile& file, Printer& printer, const CountTable& table,
                  ProgressReporter* progress) {
    ProgressMeter meter(progress, int64_t{table.rows} * table.cols);
    printer.surface().setFont(listingFont, listingFontPoints);
    endLine(file);
    endLine(file);
    file.writeText(u"Data =");
    endLine(file);
    writeRows(file, table, meter);
    meter.finish();
    file.close();
    ioCheck();
}

} // namespace

void printListing(const Grid& grid, Printer& printer, ProgressReporter* progress) {
    const CountTable table = readAllCounts(grid, progress);
    const CodePage& codePage = CodePage::system();
    PrinterChannel channel(printer, codePage, progress);
    TextFile file(codePage, TextFile::LineEnd::Lf);
    file.bind(channel);
    file.openWrite(u"");
    ioCheck();
    try {
        writeListing(file, printer, table, progress);
    } catch (...) {
        channel.abandon();
        throw;
    }
}

} // namespace chisq
