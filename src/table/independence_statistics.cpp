#include "table/independence_statistics.h"

#include "textio/utf.h"

#include <algorithm>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <limits>
#include <string>

namespace chisq {

namespace {

constexpr long double smallExpected = 5;
constexpr long double tieTolerance = 1e-7L;

struct Margins {
    std::vector<int64_t> rows;
    std::vector<int64_t> cols;
    int64_t total = 0;
};

void refuseNegativeCounts(const CountTable& table) {
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            if (table.at(r, c) < 0) {
                throw ENegativeCount(BadCell{c, r, decimalText(table.at(r, c))});
            }
        }
    }
}

// With no negative count, a zero total is a row or column of zeros: the report divides 0 by 0
// there, and so would every statistic here.
Margins marginsOf(const CountTable& table) {
    Margins m;
    m.rows.assign(size_t(table.rows), 0);
    m.cols.assign(size_t(table.cols), 0);
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            m.rows[size_t(r - 1)] += table.at(r, c);
            m.cols[size_t(c - 1)] += table.at(r, c);
        }
    }
    for (int64_t total : m.rows) {
        m.total += total;
    }
    const auto isZero = [](int64_t total) { return total == 0; };
    if (m.total == 0 || std::ranges::any_of(m.rows, isZero) ||
        std::ranges::any_of(m.cols, isZero)) {
        throw EInvalidOp();
    }
    return m;
}

// As the report forms it: the product of the totals exactly, the division in extended precision.
long double expectedCount(int64_t rowTotal, int64_t colTotal, long double total) {
    return static_cast<long double>(static_cast<__int128>(rowTotal) * colTotal) / total;
}

ChiSquareTest chiSquareTest(long double statistic, int32_t df) {
    ChiSquareTest test{static_cast<double>(statistic), df, std::nullopt};
    if (df > 0) {
        test.pValue = chiSquareUpperTail(test.statistic, df);
    }
    return test;
}

// Yates' correction: every cell of a 2 x 2 table is the same distance |o - e| from its expected
// count, and the correction takes min(0.5, |o - e|) off that distance.
ChiSquareTest yatesTest(const CountTable& table, const Margins& margins) {
    long double statistic = 0;
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            const long double e = expectedCount(margins.rows[size_t(r - 1)],
                                                margins.cols[size_t(c - 1)], margins.total);
            const long double distance = std::fabs(table.at(r, c) - e);
            const long double corrected = distance - std::min(0.5L, distance);
            statistic += corrected * corrected / e;
        }
    }
    return chiSquareTest(statistic, 1);
}

// The probability of a 2 x 2 table with first cell k among those with the margins: rows r1 and
// r2, first column c1, total n = r1 + r2. It is C(r1, k) C(r2, c1 - k) / C(n, c1), formed as
// binomial probabilities with p = c1 / n, whose powers of p and 1 - p cancel: each factor stays
// within range where the binomial coefficients alone would not. Extended precision keeps the
// relative error near 1e-13 for totals near 2^33, and keeps probabilities far below the range of
// double apart for the comparisons and the sums.
class HypergeometricProbability {
  public:
    HypergeometricProbability(int64_t r1, int64_t r2, int64_t c1)
        : r1_(r1), r2_(r2), c1_(c1), p_(c1_ / (r1_ + r2_)), whole_(binomial(r1_ + r2_, c1_)) {}

    long double operator()(int64_t k) const {
        const long double x = k;
        return binomial(r1_, x) * (binomial(r2_, c1_ - x) / whole_);
    }

    // P(k - 1) / P(k) and P(k + 1) / P(k).
    long double ratioDown(int64_t k) const {
        const long double x = k;
        return x * (r2_ - c1_ + x) / ((r1_ - x + 1) * (c1_ - x + 1));
    }
    long double ratioUp(int64_t k) const {
        const long double x = k;
        return (r1_ - x) * (c1_ - x) / ((x + 1) * (r2_ - c1_ + x + 1));
    }

  private:
    long double binomial(long double trials, long double successes) const {
        return boost::math::pdf(boost::math::binomial_distribution<long double>(trials, p_),
                                successes);
    }

    long double r1_, r2_, c1_, p_, whole_;
};

// The sum of P(k) over a tail from `from` to `end`, away from the mode, one step at a time, until
// the end of the support or until what is left cannot change the sum. Away from the mode each
// step's ratio is smaller than the last (the distribution is log-concave), so the rest of the
// tail is at most term * ratio / (1 - ratio).
long double tailSum(const HypergeometricProbability& probability, int64_t from, int64_t end) {
    constexpr long double negligible = std::numeric_limits<long double>::epsilon() / 16;
    const int64_t step = from < end ? 1 : -1;
    long double term = probability(from);
    long double sum = term;
    for (int64_t k = from; k != end; k += step) {
        const long double ratio = step > 0 ? probability.ratioUp(k) : probability.ratioDown(k);
        term *= ratio;
        sum += term;
        if (term == 0 || (ratio < 1 && term * ratio < negligible * sum * (1 - ratio))) {
            break;
        }
    }
    return sum;
}

// The first k in [low, high] for which below(k) holds, where below is false and then true along
// the range; high + 1 when it never holds.
template <class Predicate> int64_t firstWhere(int64_t low, int64_t high, Predicate below) {
    int64_t first = high + 1;
    while (low <= high) {
        const int64_t middle = low + (high - low) / 2;
        if (below(middle)) {
            first = middle;
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return first;
}

} // namespace

ENegativeCount::ENegativeCount(BadCell cell) : Exception(cell.message()), cell_(std::move(cell)) {}

double chiSquareUpperTail(double x, int32_t df) {
    return boost::math::cdf(
        boost::math::complement(boost::math::chi_squared_distribution<double>(df), x));
}

double fisherExact2x2(int64_t a, int64_t b, int64_t c, int64_t d) {
    const int64_t r1 = a + b;
    const int64_t r2 = c + d;
    const int64_t c1 = a + c;
    const int64_t n = r1 + r2;
    const int64_t low = std::max<int64_t>(0, c1 - r2);
    const int64_t high = std::min(r1, c1);
    // The mode of the first cell, floor((r1 + 1)(c1 + 1) / (n + 2)), whose product can pass 2^63.
    const int64_t mode = static_cast<int64_t>(static_cast<__int128>(r1 + 1) * (c1 + 1) / (n + 2));
    const HypergeometricProbability probability(r1, r2, c1);
    const long double threshold = probability(a) * (1 + tieTolerance);
    if (probability(mode) <= threshold) {
        return 1;
    }
    // The probability rises up to the mode and falls after it, so the tables no more probable
    // than the observed one are two tails: [low, left] and [right, high].
    const auto atMost = [&](int64_t k) { return probability(k) <= threshold; };
    const int64_t left = firstWhere(low, mode, [&](int64_t k) { return !atMost(k); }) - 1;
    const int64_t right = firstWhere(mode, high, atMost);
    long double sum = 0;
    if (left >= low) {
        sum += tailSum(probability, left, low);
    }
    if (right <= high) {
        sum += tailSum(probability, right, high);
    }
    return static_cast<double>(std::min(sum, 1.0L));
}

IndependenceStatistics independenceStatistics(const CountTable& table) {
    refuseNegativeCounts(table);
    const Margins margins = marginsOf(table);
    IndependenceStatistics s;
    s.rows = table.rows;
    s.cols = table.cols;
    s.total = margins.total;

    // Expected counts and the statistic are formed as the report forms them, the sums in
    // extended precision.
    const long double n = static_cast<long double>(margins.total);
    const bool residualsDefined = table.rows > 1 && table.cols > 1;
    s.expected.reserve(table.counts.size());
    if (residualsDefined) {
        s.adjustedResiduals.reserve(table.counts.size());
    }
    long double pearson = 0;
    long double deviance = 0;
    long double minExpected = std::numeric_limits<long double>::infinity();
    for (int32_t r = 1; r <= table.rows; ++r) {
        const int64_t rowTotal = margins.rows[size_t(r - 1)];
        const long double rowShare = 1 - rowTotal / n;
        for (int32_t c = 1; c <= table.cols; ++c) {
            const int64_t colTotal = margins.cols[size_t(c - 1)];
            const long double e = expectedCount(rowTotal, colTotal, n);
            const long double o = table.at(r, c);
            const long double difference = o - e;
            pearson += difference * difference / e;
            // o ln(o / e) - (o - e) is never negative, so the sum has no cancellation; the
            // added terms sum to 0 over the table. ln(o / e) is taken as ln(1 + (o - e) / e):
            // for large counts o / e is so close to 1 that its rounding would swamp the term.
            // Where e rounds next to o the term is a rounding residue that may come out below 0;
            // it is 0 then, so that G is never negative.
            const long double term = (o == 0 ? 0 : o * std::log1p(difference / e)) - difference;
            deviance += std::max<long double>(term, 0);
            minExpected = std::min(minExpected, e);
            s.expectedBelow5 += e < smallExpected ? 1 : 0;
            s.expected.push_back(static_cast<double>(e));
            if (residualsDefined) {
                const long double colShare = 1 - colTotal / n;
                s.adjustedResiduals.push_back(
                    static_cast<double>(difference / std::sqrt(e * rowShare * colShare)));
            }
        }
    }
    s.minExpected = static_cast<double>(minExpected);
    const int32_t df = static_cast<int32_t>(int64_t(table.rows - 1) * int64_t(table.cols - 1));
    s.pearson = chiSquareTest(pearson, df);
    s.likelihoodRatio = chiSquareTest(2 * deviance, df);
    if (residualsDefined) {
        const long double shorterSide = std::min(table.rows, table.cols) - 1;
        s.cramersV = static_cast<double>(std::sqrt(pearson / (n * shorterSide)));
    }
    if (table.rows == 2 && table.cols == 2) {
        s.yates = yatesTest(table, margins);
        s.fisherExactPValue =
            fisherExact2x2(table.at(1, 1), table.at(1, 2), table.at(2, 1), table.at(2, 2));
    }
    return s;
}

} // namespace chisq
