#include "files/table_dimensions.h"

#include "table/grid.h"
#include "textio/io_errors.h"
#include "textio/text_file.h"
#include "textio/utf.h"

#include <algorithm>
#include <string>

namespace chisq {

namespace {

// A ColCount or RowCount as the grid takes it: a value below 1 is 1. Computed in 64 bits so that
// the largest count in a file cannot wrap round to a small table.
int64_t gridCount(int32_t dataLines) {
    return std::max<int64_t>(int64_t(dataLines) + 1, 1);
}

int32_t readCount(TextFile& file) {
    const int32_t count = file.readInteger();
    file.skipLine();
    ioCheck();
    return count;
}

} // namespace

ETableTooLarge::ETableTooLarge()
    : Exception(u"表が大きすぎます（データセルは " + decimalText(maxTableCells) + u" 個まで）") {}

TableDimensions readTableDimensions(TextFile& file) {
    const int64_t colCount = gridCount(readCount(file));
    if (colCount > Grid::maxColCount) {
        throw EInvalidGridOperation();
    }
    const int64_t rowCount = gridCount(readCount(file));
    // The label lines count as one data line each, so that a file without data cells still
    // cannot ask for millions of labels.
    if (std::max<int64_t>(colCount - 1, 1) * std::max<int64_t>(rowCount - 1, 1) > maxTableCells) {
        throw ETableTooLarge();
    }
    return {static_cast<int32_t>(colCount), static_cast<int32_t>(rowCount)};
}

} // namespace chisq
