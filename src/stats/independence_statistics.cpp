#include "stats/independence_statistics.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <limits>

namespace chisq {

namespace {

constexpr long double smallExpected = 5;

ChiSquareTest chiSquareTest(long double statistic, int32_t df) {
    ChiSquareTest test{static_cast<double>(statistic), df, std::nullopt};
    if (df > 0) {
        test.pValue = chiSquareUpperTail(test.statistic, df);
    }
    return test;
}

// Below this |x| = |o - e| / e, ln(1 + x) - x is summed from its series.
constexpr long double seriesLimit = 1.0L / 64;

// o ln(o / e) - (o - e), a term of G / 2, which is never negative. With d = o - e and x = d / e
// it is d^2 / e + o (ln(1 + x) - x): for small x the bracket comes from its series
// -(x^2 / 2 - x^3 / 3 + ...), so nothing cancels but a factor of about 2 however close o and e
// are. For larger x, o ln(1 + x) - d loses at most 2 / |x| <= 128 ulps.
long double likelihoodTerm(int64_t count, const CellDeviation& cell) {
    if (count == 0) {
        return cell.expected;
    }
    const long double o = count;
    const long double x = cell.difference / cell.expected;
    if (std::fabs(x) >= seriesLimit) {
        return o * std::log1p(x) - cell.difference;
    }
    // sum = y^2 / 2 + y^3 / 3 + ... with y = -x, so that ln(1 + x) - x = -sum.
    const long double y = -x;
    long double power = y * y;
    long double sum = 0;
    for (int k = 2; power != 0; ++k) {
        const long double term = power / k;
        sum += term;
        if (std::fabs(term) <= std::numeric_limits<long double>::epsilon() / 4 * sum) {
            break;
        }
        power *= y;
    }
    return cell.difference * cell.difference / cell.expected - o * sum;
}

// Yates' correction: every cell of a 2 x 2 table is the same distance |o - e| from its expected
// count, and the correction takes min(0.5, |o - e|) off that distance.
ChiSquareTest yatesTest(const CellStatistics& cells) {
    long double statistic = 0;
    for (int32_t r = 1; r <= 2; ++r) {
        for (int32_t c = 1; c <= 2; ++c) {
            const CellDeviation cell = cells.deviation(r, c);
            const long double distance = std::fabs(cell.difference);
            const long double corrected = distance - std::min(0.5L, distance);
            statistic += corrected * corrected / cell.expected;
        }
    }
    return chiSquareTest(statistic, 1);
}

// The mean score of the rows (scores 1 to R) or the columns, weighted by their totals.
template <class Total> long double meanScore(int32_t count, int64_t total, Total totalOf) {
    __int128 sum = 0;
    for (int32_t i = 1; i <= count; ++i) {
        sum += static_cast<__int128>(i) * totalOf(i);
    }
    return static_cast<long double>(sum) / static_cast<long double>(total);
}

// The sum of squares of the scores about their mean, weighted by the totals.
template <class Total> long double scoreSquares(int32_t count, long double mean, Total totalOf) {
    long double sum = 0;
    for (int32_t i = 1; i <= count; ++i) {
        sum += totalOf(i) * (i - mean) * (i - mean);
    }
    return sum;
}

// Whether P(X <= x) for X ~ chi-square(df) is below 2^-54, half the spacing of the doubles just
// below 1, so that the upper tail rounds to 1. Boost's upper tail cannot be asked there for
// df above about 3,500: at x = 0 and below about 6e-10 it forms the gamma function of df / 2,
// which overflows, and throws. The Chernoff bound P(X <= x) <= (r e^(1 - r))^(df / 2), r = x / df,
// decides it; an r that underflows to 0 makes the bound 0, as it is for x <= 0.
bool lowerTailBelowHalfUlp(double x, int32_t df) {
    if (x <= 0) {
        return true;
    }
    const double r = x / df;
    return r < 1 && df / 2.0 * (std::log(r) + 1 - r) < std::log(0x1p-54);
}

void listCellTests(const CellStatistics& cells, IndependenceStatistics& s) {
    const CellTests tests(cells);
    s.testedCells = tests.size();
    if (s.testedCells > int64_t(listedCellTests)) {
        s.listedCells = tests.largest(listedCellTests);
        return;
    }
    for (int32_t r = 1; r <= s.rows && s.testedCells > 0; ++r) {
        for (int32_t c = 1; c <= s.cols; ++c) {
            s.listedCells.push_back(tests.at(r, c));
        }
    }
}

} // namespace

double chiSquareUpperTail(double x, int32_t df) {
    if (lowerTailBelowHalfUlp(x, df)) {
        return 1;
    }
    return boost::math::cdf(
        boost::math::complement(boost::math::chi_squared_distribution<double>(df), x));
}

IndependenceStatistics independenceStatistics(const CountTable& table) {
    return independenceStatistics(CellStatistics(table));
}

IndependenceStatistics independenceStatistics(const CellStatistics& cells,
                                              ProgressReporter* progress) {
    const CountTable& table = cells.table();
    IndependenceStatistics s;
    s.rows = table.rows;
    s.cols = table.cols;
    s.total = cells.total();

    const auto rowTotal = [&](int32_t r) { return cells.rowTotal(r); };
    const auto colTotal = [&](int32_t c) { return cells.colTotal(c); };
    const long double rowMean = meanScore(table.rows, s.total, rowTotal);
    const long double colMean = meanScore(table.cols, s.total, colTotal);
    long double pearson = 0;
    long double deviance = 0;
    // The covariance of the scores times N, as the sum over the cells of their deviations from
    // the means times o - e (the expected counts add nothing to it): it keeps its digits however
    // close the table is to independence.
    long double covariance = 0;
    long double minExpected = std::numeric_limits<long double>::infinity();
    ProgressMeter meter(progress, int64_t(table.rows) * table.cols);
    for (int32_t r = 1; r <= table.rows; ++r) {
        long double rowCovariance = 0;
        for (int32_t c = 1; c <= table.cols; ++c) {
            const CellDeviation cell = cells.deviation(r, c);
            pearson += cell.pearsonTerm();
            deviance += likelihoodTerm(table.at(r, c), cell);
            rowCovariance += (c - colMean) * cell.difference;
            minExpected = std::min(minExpected, cell.expected);
            s.expectedBelow5 += cell.expected < smallExpected ? 1 : 0;
            meter.advance();
        }
        covariance += (r - rowMean) * rowCovariance;
    }
    meter.finish();
    s.minExpected = static_cast<double>(minExpected);
    listCellTests(cells, s);
    const int32_t df = static_cast<int32_t>(int64_t(table.rows - 1) * int64_t(table.cols - 1));
    s.pearson = chiSquareTest(pearson, df);
    s.likelihoodRatio = chiSquareTest(2 * deviance, df);
    if (cells.residualsDefined()) {
        const long double n = static_cast<long double>(s.total);
        const long double shorterSide = std::min(table.rows, table.cols) - 1;
        s.cramersV = static_cast<double>(std::sqrt(pearson / (n * shorterSide)));
        // M^2 = (N - 1) r^2, r the correlation of the row and column scores.
        const long double correlationSquared = covariance * covariance /
                                               (scoreSquares(table.rows, rowMean, rowTotal) *
                                                scoreSquares(table.cols, colMean, colTotal));
        s.linearByLinear = chiSquareTest((n - 1) * correlationSquared, 1);
    }
    if (table.rows == 2 && table.cols == 2) {
        const int64_t a = table.at(1, 1);
        const int64_t b = table.at(1, 2);
        const int64_t c = table.at(2, 1);
        const int64_t d = table.at(2, 2);
        s.yates = yatesTest(cells);
        s.fisherExact = fisherExact2x2(a, b, c, d);
        s.oddsRatio = oddsRatio(a, b, c, d);
        s.relativeRisk = relativeRisk(a, b, c, d);
    }
    return s;
}

} // namespace chisq
