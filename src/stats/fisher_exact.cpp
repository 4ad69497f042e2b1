#include "stats/fisher_exact.h"

#include "stats/hypergeometric.h"

#include <algorithm>
#include <boost/math/distributions/binomial.hpp>
#include <limits>

namespace chisq {

namespace {

constexpr long double tieTolerance = 1e-7L;

// The probability of a 2 x 2 table with first cell k among those with its margins. It is
// C(r1, k) C(r2, c1 - k) / C(n, c1), formed as binomial probabilities with p = c1 / n, whose
// powers of p and 1 - p cancel: each factor stays within range where the binomial coefficients
// alone would not. Extended precision keeps the relative error near 1e-13 for totals near 2^33,
// and keeps probabilities far below the range of double apart for the comparisons and the sums.
class HypergeometricProbability {
  public:
    explicit HypergeometricProbability(const Hypergeometric& distribution)
        : distribution_(distribution), r1_(distribution.r1()), r2_(distribution.r2()),
          c1_(distribution.c1()), p_(c1_ / (r1_ + r2_)), whole_(binomial(r1_ + r2_, c1_)) {}

    long double operator()(int64_t k) const {
        const long double x = k;
        return binomial(r1_, x) * (binomial(r2_, c1_ - x) / whole_);
    }

    // The sum of P(k) over a tail from `from` to `end`, one step at a time, until the end of the
    // support or until what is left cannot change the sum. Away from the mode each step's ratio
    // is smaller than the last (the distribution is log-concave), so once it is below 1 the rest
    // of the tail is at most term * ratio / (1 - ratio).
    long double tailSum(int64_t from, int64_t end) const {
        constexpr long double negligible = std::numeric_limits<long double>::epsilon() / 16;
        const int64_t step = from < end ? 1 : -1;
        long double term = (*this)(from);
        long double sum = term;
        for (int64_t k = from; k != end; k += step) {
            const long double ratio = step > 0 ? distribution_.ratioUp<long double>(k)
                                               : distribution_.ratioDown<long double>(k);
            term *= ratio;
            sum += term;
            if (term == 0 || (ratio < 1 && term * ratio < negligible * sum * (1 - ratio))) {
                break;
            }
        }
        return sum;
    }

  private:
    long double binomial(long double trials, long double successes) const {
        return boost::math::pdf(boost::math::binomial_distribution<long double>(trials, p_),
                                successes);
    }

    const Hypergeometric& distribution_;
    long double r1_, r2_, c1_, p_, whole_;
};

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

double probabilityOf(long double sum) {
    return static_cast<double>(std::clamp(sum, 0.0L, 1.0L));
}

double twoSided(const Hypergeometric& distribution, const HypergeometricProbability& probability,
                int64_t a) {
    const int64_t low = distribution.low();
    const int64_t high = distribution.high();
    const int64_t mode = distribution.mode();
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
        sum += probability.tailSum(left, low);
    }
    if (right <= high) {
        sum += probability.tailSum(right, high);
    }
    return probabilityOf(sum);
}

} // namespace

FisherExactTest fisherExact2x2(int64_t a, int64_t b, int64_t c, int64_t d) {
    const Hypergeometric distribution(a + b, c + d, a + c);
    const HypergeometricProbability probability(distribution);
    FisherExactTest test;
    test.pValue = twoSided(distribution, probability, a);
    // The tail on the far side of a from the mode is summed; the other is what it leaves of 1,
    // a share that holds the mode, so the subtraction keeps its digits.
    if (a <= distribution.mode()) {
        test.pLess = probabilityOf(probability.tailSum(a, distribution.low()));
        test.pGreater = a > distribution.low()
                            ? probabilityOf(1 - probability.tailSum(a - 1, distribution.low()))
                            : 1;
    } else {
        test.pGreater = probabilityOf(probability.tailSum(a, distribution.high()));
        test.pLess = a < distribution.high()
                         ? probabilityOf(1 - probability.tailSum(a + 1, distribution.high()))
                         : 1;
    }
    return test;
}

} // namespace chisq
