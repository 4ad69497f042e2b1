#include "stats/hypergeometric.h"

namespace chisq {

namespace {

constexpr double negligible = 0x1p-60;

// Away from the mode each step's ratio is smaller than the last (the distribution is
// log-concave), so once it is below 1 the rest of the tail is at most term * ratio / (1 - ratio).
bool restIsNegligible(double term, double ratio, double sum) {
    return ratio < 1 && term * ratio < negligible * sum * (1 - ratio);
}

} // namespace

int64_t Hypergeometric::draw(double uniform, std::vector<double>& weights) const {
    const int64_t lowest = low();
    const int64_t highest = high();
    const int64_t top = mode();
    weights.clear();
    // Below the mode, from the mode down; then reversed, so the weights rise with k.
    double sum = 1;
    double term = 1;
    int64_t first = top;
    while (first > lowest) {
        const double ratio = ratioDown<double>(first);
        term *= ratio;
        if (term == 0) {
            break;
        }
        weights.push_back(term);
        --first;
        sum += term;
        if (restIsNegligible(term, ratio, sum)) {
            break;
        }
    }
    std::reverse(weights.begin(), weights.end());
    weights.push_back(1);
    term = 1;
    for (int64_t k = top; k < highest; ++k) {
        const double ratio = ratioUp<double>(k);
        term *= ratio;
        if (term == 0) {
            break;
        }
        weights.push_back(term);
        sum += term;
        if (restIsNegligible(term, ratio, sum)) {
            break;
        }
    }
    // Inversion: the first value whose partial sum passes uniform times the whole mass, with the
    // last one taken should rounding keep the partial sums below it.
    double whole = 0;
    for (double weight : weights) {
        whole += weight;
    }
    const double target = uniform * whole;
    double below = 0;
    size_t i = 0;
    while (i + 1 < weights.size() && below + weights[i] <= target) {
        below += weights[i];
        ++i;
    }
    return first + int64_t(i);
}

} // namespace chisq
