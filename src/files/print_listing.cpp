#include "files/print_listing.h"

#include "files/printer.h"
#include "files/printer_channel.h"
#include "table/chi_square.h"
#include "table/count_rule.h"
#include "textio/failure_code.h"
#include "textio/text_file.h"

#include <cstdint>

namespace chisq {

namespace {

constexpr std::u16string_view listingFont = u"ＭＳ 明朝";
constexpr int32_t listingFontPoints = 16;
constexpr int32_t countFieldWidth = 7;

// The first cell that is not a count, row by row, raises the count rule's own error.
CountTable readAllCounts(const Grid& grid) {
    CountTable table;
    if (const auto bad = readCounts(grid, table)) {
        throw EConvertError(bad->text);
    }
    return table;
}

void endLine(TextFile& file) {
    file.endLine();
    ioCheck();
}

void writeRows(TextFile& file, const CountTable& table) {
    for (int32_t r = 1; r <= table.rows; ++r) {
        endLine(file);
        for (int32_t c = 1; c <= table.cols; ++c) {
            file.writeInteger(table.at(r, c), countFieldWidth);
            file.flush();
            ioCheck();
        }
        endLine(file);
    }
}

void writeListing(TextFile& file, Printer& printer, const CountTable& table) {
    printer.surface().setFont(listingFont, listingFontPoints);
    endLine(file);
    endLine(file);
    file.writeText(u"Data =");
    endLine(file);
    writeRows(file, table);
    file.close();
    ioCheck();
}

} // namespace

void printListing(const Grid& grid, Printer& printer) {
    const CountTable table = readAllCounts(grid);
    const CodePage& codePage = CodePage::system();
    PrinterChannel channel(printer, codePage);
    TextFile file(codePage, TextFile::LineEnd::Lf);
    file.bind(channel);
    file.openWrite(u"");
    ioCheck();
    try {
        writeListing(file, printer, table);
    } catch (...) {
        channel.abandon();
        throw;
    }
}

} // namespace chisq
