#pragma once

#include "textio/errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chisq {

class Grid;
class ProgressReporter;

// A cell text that is not a count.
class EConvertError : public Exception {
  public:
    explicit EConvertError(std::u16string_view text); // "''<text>'' は整数ではありません"
};

// The one rule by which every command turns a cell text into a count: read up to the first NUL,
// skip leading ASCII spaces, then the number syntax of integer_syntax.h and nothing after it.
// Nothing when the text is not a count.
std::optional<int32_t> countOf(std::u16string_view text);

// The counts of the data cells, row by row.
struct CountTable {
    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<int32_t> counts; // counts[(r - 1) * cols + (c - 1)]

    int32_t at(int32_t row, int32_t col) const {
        return counts[size_t(row - 1) * cols + (col - 1)];
    }
    size_t cellCount() const { return size_t(std::max(rows, 0)) * size_t(std::max(cols, 0)); }
};

// The first cell that is not a count, in reading order.
struct BadCell {
    int32_t col;
    int32_t row;
    std::u16string text;

    // "Error ===>  Cells[c,r] = text"
    std::u16string message() const;
};

// Reads every count. The cell named when some are not counts is the first of them row by row.
std::optional<BadCell> readCounts(const Grid& grid, CountTable& out,
                                  ProgressReporter* progress = nullptr);

} // namespace chisq
