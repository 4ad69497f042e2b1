#pragma once

#include "table/count_rule.h"
#include "textio/errors.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace chisq {

// A negative count, which no test of independence can take. The message names the cell in the
// form of the message for a cell that is not a count.
class ENegativeCount : public Exception {
  public:
    explicit ENegativeCount(BadCell cell);

    const BadCell& cell() const noexcept { return cell_; }

  private:
    BadCell cell_;
};

// How far a count lies from the count expected under independence.
struct CellDeviation {
    long double expected;   // e = T(r) U(c) / N, as the report forms it
    long double difference; // o - e

    long double pearsonTerm() const { return difference * difference / expected; }
};

// The margins of a table and what each cell's statistics are formed from, worked out cell by
// cell when asked: the expected counts and residuals are never held as matrices.
class CellStatistics {
  public:
    // A negative count raises ENegativeCount (the first in reading order); a table with a row or
    // column whose total is 0, or with no cells, raises EInvalidOp, the fault the report meets on
    // the same table.
    explicit CellStatistics(const CountTable& table);

    const CountTable& table() const { return table_; }
    int64_t total() const { return total_; }
    int64_t rowTotal(int32_t r) const { return rowTotals_[size_t(r - 1)]; }
    int64_t colTotal(int32_t c) const { return colTotals_[size_t(c - 1)]; }
    // Adjusted residuals need two rows and two columns.
    bool residualsDefined() const { return table_.rows > 1 && table_.cols > 1; }

    // The deviation of `count` in cell (r, c). The expected count is the report's: the product of
    // the totals exactly, the division in extended precision. o - e is (o N - T(r) U(c)) / N with
    // the numerator exact in 128 bits, so it keeps its digits however close o and e are.
    // Defined here so that the passes over the cells inline it: an out-of-line call per cell
    // keeps the processor from overlapping one cell's divisions with the next cell's.
    CellDeviation deviation(int64_t count, int32_t r, int32_t c) const {
        const __int128 numerator = static_cast<__int128>(count) * total_ -
                                   static_cast<__int128>(rowTotal(r)) * colTotal(c);
        return CellDeviation{expected(r, c),
                             extended(numerator) / static_cast<long double>(total_)};
    }
    CellDeviation deviation(int32_t r, int32_t c) const { return deviation(table_.at(r, c), r, c); }
    // The expected count alone, the same value as deviation's.
    long double expected(int32_t r, int32_t c) const {
        return extended(static_cast<__int128>(rowTotal(r)) * colTotal(c)) /
               static_cast<long double>(total_);
    }

  private:
    // An exact 128-bit integer in extended precision, rounded once. Through 64 bits where it
    // fits, which the processor converts in one instruction; the 128-bit conversion is a library
    // call.
    static long double extended(__int128 value) {
        const auto narrow = static_cast<int64_t>(value);
        return narrow == value ? static_cast<long double>(narrow) : static_cast<long double>(value);
    }

    const CountTable& table_;
    std::vector<int64_t> rowTotals_;
    std::vector<int64_t> colTotals_;
    int64_t total_ = 0;
};

// The adjusted residuals (o - e) / sqrt(e (1 - T(r) / N)(1 - U(c) / N)) of a table where
// residualsDefined(), with 1 - T / N formed once per row and column. Only what writes the
// residuals holds these shares.
class AdjustedResiduals {
  public:
    explicit AdjustedResiduals(const CellStatistics& cells);

    long double at(const CellDeviation& cell, int32_t r, int32_t c) const {
        return cell.difference /
               std::sqrt(cell.expected * rowShares_[size_t(r - 1)] * colShares_[size_t(c - 1)]);
    }

  private:
    std::vector<long double> rowShares_;
    std::vector<long double> colShares_;
};

} // namespace chisq
