#include "table/count_rule.h"

#include "table/grid.h"
#include "table/progress.h"
#include "textio/integer_syntax.h"
#include "textio/utf.h"

#include <string>

namespace chisq {

EConvertError::EConvertError(std::u16string_view text)
    : Exception(u"''" + std::u16string(text) + u"'' は整数ではありません") {}

std::optional<int32_t> countOf(std::u16string_view text) {
    std::u16string_view number = text.substr(0, text.find(u'\0'));
    number.remove_prefix(std::min(number.find_first_not_of(u' '), number.size()));
    return parseInteger(number);
}

std::u16string BadCell::message() const {
    return u"Error ===>  Cells[" + decimalText(col) + u"," + decimalText(row) + u"] = " + text;
}

std::optional<BadCell> readCounts(const Grid& grid, CountTable& out, ProgressReporter* progress) {
    out.rows = grid.rowCount() - 1;
    out.cols = grid.colCount() - 1;
    out.counts.assign(out.cellCount(), 0);
    ProgressMeter meter(progress, int64_t(out.cellCount()));
    // The grid keeps its cells column by column, and reading them in that order keeps to memory
    // in order; row by row, every cell would be in another column. The cell to name is the first
    // bad one in row order: the one in the earliest row, and within it the leftmost.
    std::optional<CellPos> bad;
    for (int32_t c = 1; c <= out.cols; ++c) {
        for (int32_t r = 1; r <= out.rows; ++r) {
            if (!bad || r < bad->row) {
                if (const std::optional<int32_t> count = countOf(grid.cell(c, r))) {
                    out.counts[size_t(r - 1) * size_t(out.cols) + size_t(c - 1)] = *count;
                } else {
                    bad = CellPos{c, r};
                }
            }
            meter.advance();
        }
    }
    meter.finish();
    if (bad) {
        return BadCell{bad->col, bad->row, std::u16string(grid.cell(bad->col, bad->row).view())};
    }
    return std::nullopt;
}

} // namespace chisq
