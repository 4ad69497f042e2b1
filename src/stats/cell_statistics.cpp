#include "stats/cell_statistics.h"

#include "textio/errors.h"
#include "textio/utf.h"

#include <algorithm>

namespace chisq {

namespace {

void refuseNegativeCounts(const CountTable& table) {
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            if (table.at(r, c) < 0) {
                throw ENegativeCount(BadCell{c, r, decimalText(table.at(r, c))});
            }
        }
    }
}

} // namespace

ENegativeCount::ENegativeCount(BadCell cell) : Exception(cell.message()), cell_(std::move(cell)) {}

CellStatistics::CellStatistics(const CountTable& table)
    : table_(table), rowTotals_(size_t(std::max(table.rows, 0)), 0),
      colTotals_(size_t(std::max(table.cols, 0)), 0) {
    refuseNegativeCounts(table);
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            rowTotals_[size_t(r - 1)] += table.at(r, c);
            colTotals_[size_t(c - 1)] += table.at(r, c);
        }
    }
    for (int64_t total : rowTotals_) {
        total_ += total;
    }
    // With no negative count, a zero total is a row or column of zeros: the report divides 0 by 0
    // there, and so would every statistic here.
    const auto isZero = [](int64_t total) { return total == 0; };
    if (total_ == 0 || std::ranges::any_of(rowTotals_, isZero) ||
        std::ranges::any_of(colTotals_, isZero)) {
        throw EInvalidOp();
    }
}

AdjustedResiduals::AdjustedResiduals(const CellStatistics& cells) {
    // 1 - T / N as (N - T) / N: exact up to one rounding even where T is nearly all of N.
    const long double n = static_cast<long double>(cells.total());
    const auto share = [&](int64_t total) {
        return static_cast<long double>(cells.total() - total) / n;
    };
    for (int32_t r = 1; r <= cells.table().rows; ++r) {
        rowShares_.push_back(share(cells.rowTotal(r)));
    }
    for (int32_t c = 1; c <= cells.table().cols; ++c) {
        colShares_.push_back(share(cells.colTotal(c)));
    }
}

} // namespace chisq
