#pragma once

#include "table/count_rule.h"
#include "textio/errors.h"

#include <cstdint>
#include <optional>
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

// A statistic that follows a chi-square distribution under independence.
struct ChiSquareTest {
    double statistic = 0;
    int32_t df = 0;
    // The upper tail of chi-square(df) beyond the statistic; undefined when df = 0.
    std::optional<double> pValue;
};

// What the test of independence says about a table, beyond the report's statistic.
struct IndependenceStatistics {
    int32_t rows = 0;
    int32_t cols = 0;
    int64_t total = 0;
    ChiSquareTest pearson; // the report's statistic
    ChiSquareTest likelihoodRatio;
    std::optional<ChiSquareTest> yates;      // 2 x 2 tables only
    std::optional<double> fisherExactPValue; // 2 x 2 tables only; two-sided
    std::optional<double> cramersV;          // undefined for a single row or column
    double minExpected = 0;
    int64_t expectedBelow5 = 0;            // cells whose expected count is below 5
    std::vector<double> expected;          // row by row, as the counts
    std::vector<double> adjustedResiduals; // row by row; empty for a single row or column
};

// The tests of independence on a table. A negative count raises ENegativeCount (the first in
// reading order); a table with a row or column whose total is 0, or with no cells, raises
// EInvalidOp, the fault the report meets on the same table.
IndependenceStatistics independenceStatistics(const CountTable& table);

// The upper tail of chi-square(df) beyond x, for df > 0 and x >= 0; 0 below the range of double.
double chiSquareUpperTail(double x, int32_t df);

// Fisher's exact test on the 2 x 2 table {{a, b}, {c, d}} of counts >= 0 whose row and column
// totals are all positive: the sum of the probabilities of all tables with the same margins that
// are no more probable than this one (relative tolerance 1e-7 for ties).
double fisherExact2x2(int64_t a, int64_t b, int64_t c, int64_t d);

} // namespace chisq
