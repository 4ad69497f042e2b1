#include "files/table_counts.h"

#include "files/table_dimensions.h"
#include "table/count_rule.h"
#include "textio/io_errors.h"
#include "textio/text_file.h"

namespace chisq {

std::optional<BadCell> readTableCounts(const FileName& name, CountTable& out,
                                       const CodePage& codePage) {
    TextFile file(codePage);
    file.openRead(name);
    ioCheck();
    const TableDimensions dimensions = readTableDimensions(file);
    out.rows = dimensions.rowCount - 1;
    out.cols = dimensions.colCount - 1;
    out.counts.assign(size_t(out.rows) * size_t(out.cols), 0);
    // The file holds the cells column by column, the counts are read row by row: of the cells
    // that are not counts, the one to name is the one in the earliest row, and within it the
    // leftmost, which is the first found in that row.
    std::optional<BadCell> bad;
    std::u16string line;
    for (int32_t c = 1; c <= out.cols; ++c) {
        for (int32_t r = 1; r <= out.rows; ++r) {
            file.readLine(line);
            file.skipLine();
            ioCheck();
            if (bad && r >= bad->row) {
                continue;
            }
            if (const std::optional<int32_t> count = countOf(line)) {
                out.counts[size_t(r - 1) * size_t(out.cols) + size_t(c - 1)] = *count;
            } else {
                bad = BadCell{c, r, line};
            }
        }
    }
    file.close();
    ioCheck();
    return bad;
}

} // namespace chisq
