#include "stats/effect_sizes.h"

#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <limits>

namespace chisq {

namespace {

// The estimate is numerator / denominator, both exact products of counts; the interval
// estimate * exp(-+ z se), which keeps the estimate's digits where ln(estimate) is near 0.
EffectSize logMethod(__int128 numerator, __int128 denominator, long double variance) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (numerator == 0) {
        return {0.0, 0.0, std::nullopt};
    }
    if (denominator == 0) {
        return {infinity, std::nullopt, infinity};
    }
    static const long double z = boost::math::quantile(
        boost::math::normal_distribution<long double>(), (1 + effectSizeConfidence) / 2);
    const long double estimate =
        static_cast<long double>(numerator) / static_cast<long double>(denominator);
    const long double margin = z * std::sqrt(variance);
    return {static_cast<double>(estimate), static_cast<double>(estimate * std::exp(-margin)),
            static_cast<double>(estimate * std::exp(margin))};
}

long double inverse(int64_t count) {
    return 1 / static_cast<long double>(count);
}

} // namespace

EffectSize oddsRatio(int64_t a, int64_t b, int64_t c, int64_t d) {
    const long double variance =
        a > 0 && b > 0 && c > 0 && d > 0 ? inverse(a) + inverse(b) + inverse(c) + inverse(d) : 0;
    return logMethod(static_cast<__int128>(a) * d, static_cast<__int128>(b) * c, variance);
}

EffectSize relativeRisk(int64_t a, int64_t b, int64_t c, int64_t d) {
    // 1/a - 1/(a + b) as b / (a (a + b)): no cancellation when a is nearly all of its row.
    const auto share = [](int64_t events, int64_t others) {
        return static_cast<long double>(others) /
               (static_cast<long double>(events) * static_cast<long double>(events + others));
    };
    const long double variance = a > 0 && c > 0 ? share(a, b) + share(c, d) : 0;
    return logMethod(static_cast<__int128>(a) * (c + d), static_cast<__int128>(c) * (a + b),
                     variance);
}

} // namespace chisq
