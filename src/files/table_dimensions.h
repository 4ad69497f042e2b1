#pragma once

#include "textio/errors.h"

#include <cstdint>

namespace chisq {

class TextFile;

// The most data cells a table file may declare; a larger one is refused before the grid changes.
inline constexpr int64_t maxTableCells = 10'000'000;

// A table file that declares more cells than the program holds; the message names the limit.
class ETableTooLarge : public Exception {
  public:
    ETableTooLarge();
};

// The ColCount and RowCount that a table file's two counts give the grid: one more than each
// count, and at least 1.
struct TableDimensions {
    int32_t colCount = 1;
    int32_t rowCount = 1;
};

// Reads the two counts from a file just opened, each followed by a skip to the next line and a
// check. More than Grid::maxColCount columns raises EInvalidGridOperation, more than
// maxTableCells cells (a count below 1 counting as 1) ETableTooLarge.
TableDimensions readTableDimensions(TextFile& file);

} // namespace chisq
