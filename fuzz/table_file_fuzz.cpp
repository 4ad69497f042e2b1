// Loading arbitrary table files: a table or one of the program's own failures, never anything
// else. A table that loads saves to a file that loads back as the same grid, its cells trimmed
// as the save trims them and holding only what the code page can (the rest comes back as '?').
// Reading the counts straight from the file ends as the load and the grid's count reading do.

#include "files/table_file.h"
#include "fuzz_input.h"
#include "table/grid.h"
#include "table/row_column_editing.h"
#include "textio/code_page.h"
#include "textio/io_errors.h"
#include "textio/text_file.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <typeinfo>

namespace {

constexpr int32_t labelWidth = 64;

std::u16string trimmed(std::u16string_view text) {
    const auto blank = [](char16_t ch) { return ch <= u' '; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::u16string(first, last) : std::u16string();
}

// Tables of millions of cells cost seconds each and would starve the search; the hostile-file
// tests load those. The declared size is read as the load reads it.
constexpr int64_t largestFuzzedTable = 100'000;

bool declaresLargeTable(const std::u16string& name, const chisq::CodePage& codePage) {
    chisq::TextFile file(codePage);
    file.openRead(name);
    int64_t cells = 1;
    for (int i = 0; i < 2; ++i) {
        cells *= std::max<int64_t>(file.readInteger(), 1);
        file.skipLine();
    }
    file.close();
    try {
        chisq::ioCheck();
    } catch (const chisq::Exception&) {
        return false;
    }
    return cells > largestFuzzedTable;
}

chisq::Grid startupGrid() {
    chisq::Grid grid;
    chisq::applyStartupState(grid, labelWidth);
    return grid;
}

bool sameAfterSave(const chisq::Grid& loaded, const chisq::Grid& reloaded,
                   const chisq::CodePage& codePage) {
    if (loaded.colCount() != reloaded.colCount() || loaded.rowCount() != reloaded.rowCount() ||
        loaded.fixedCols() != reloaded.fixedCols() || loaded.fixedRows() != reloaded.fixedRows()) {
        return false;
    }
    for (int32_t c = 0; c < loaded.colCount(); ++c) {
        for (int32_t r = 0; r < loaded.rowCount(); ++r) {
            const bool dataCell = c > 0 && r > 0;
            const std::u16string expected =
                dataCell ? codePage.decode(codePage.encode(trimmed(loaded.cell(c, r))))
                         : std::u16string(loaded.cell(c, r));
            if (reloaded.cell(c, r) != expected) {
                return false;
            }
        }
    }
    return true;
}

bool sameBadCell(const std::optional<chisq::BadCell>& a, const std::optional<chisq::BadCell>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->col == b->col && a->row == b->row && a->text == b->text));
}

// The counts of a loaded grid against those read straight from its file.
bool sameCounts(const chisq::Grid& loaded, const std::u16string& table,
                const chisq::CodePage& codePage) {
    chisq::CountTable fromGrid;
    chisq::CountTable fromFile;
    const std::optional<chisq::BadCell> gridBad = chisq::readCounts(loaded, fromGrid);
    const std::optional<chisq::BadCell> fileBad = chisq::readTableCounts(table, fromFile, codePage);
    return sameBadCell(gridBad, fileBad) &&
           (gridBad || (fromGrid.rows == fromFile.rows && fromGrid.cols == fromFile.cols &&
                        fromGrid.counts == fromFile.counts));
}

// A file the load refuses is refused alike when only its counts are read.
bool refusedAlike(const chisq::Exception& refusal, const std::u16string& table,
                  const chisq::CodePage& codePage) {
    chisq::clearFailure();
    try {
        chisq::CountTable counts;
        chisq::readTableCounts(table, counts, codePage);
    } catch (const chisq::Exception& e) {
        return typeid(e) == typeid(refusal) && e.message() == refusal.message();
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const chisq::CodePage codePages[] = {chisq::CodePage("UTF-8"), chisq::CodePage("CP932")};
    chisq::fuzz::InputReader input(data, size);
    const chisq::CodePage& codePage = codePages[input.take<uint8_t>() & 1];
    const std::u16string table = chisq::fuzz::fileHolding(input.rest(), "table.tbl");

    if (declaresLargeTable(table, codePage)) {
        return 0;
    }
    chisq::Grid loaded = startupGrid();
    try {
        chisq::loadTable(loaded, table, labelWidth, codePage);
    } catch (const chisq::Exception& refusal) {
        if (!refusedAlike(refusal, table, codePage)) {
            std::abort();
        }
        return 0;
    }
    if (!sameCounts(loaded, table, codePage)) {
        std::abort();
    }
    const std::u16string saved = chisq::fuzz::fileHolding({}, "saved.tbl");
    chisq::saveTable(loaded, saved, codePage);
    chisq::Grid reloaded = startupGrid();
    chisq::loadTable(reloaded, saved, labelWidth, codePage);
    if (!sameAfterSave(loaded, reloaded, codePage)) {
        std::abort();
    }
    return 0;
}
