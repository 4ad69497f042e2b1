#include "table/cell_statistics.h"

#include "textio/errors.h"
#include "textio/utf.h"

#include <algorithm>
#include <cmath>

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

CellDeviation CellStatistics::deviation(int64_t count, int32_t r, int32_t c) const {
    const __int128 product = static_cast<__int128>(rowTotal(r)) * colTotal(c);
    const long double n = static_cast<long double>(total_);
    const __int128 numerator = static_cast<__int128>(count) * total_ - product;
    return CellDeviation{static_cast<long double>(product) / n,
                         static_cast<long double>(numerator) / n};
}

long double CellStatistics::adjustedResidual(const CellDeviation& cell, int32_t r,
                                             int32_t c) const {
    // 1 - T / N as (N - T) / N: exact up to one rounding even where T is nearly all of N.
    const long double n = static_cast<long double>(total_);
    const long double rowShare = static_cast<long double>(total_ - rowTotal(r)) / n;
    const long double colShare = static_cast<long double>(total_ - colTotal(c)) / n;
    return cell.difference / std::sqrt(cell.expected * rowShare * colShare);
}

} // namespace chisq
