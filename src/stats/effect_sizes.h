#pragma once

#include <cstdint>
#include <optional>

namespace chisq {

// The confidence of the effect sizes' intervals.
inline constexpr double effectSizeConfidence = 0.95;

// An effect size of a 2 x 2 table with its confidence interval. A value may be 0 or infinite;
// nothing stands for a bound that is undefined.
struct EffectSize {
    double estimate = 0;
    std::optional<double> ciLow;
    std::optional<double> ciHigh;
};

// The table {{a, b}, {c, d}} of counts >= 0 with positive row and column totals: the rows are the
// groups (the first exposed or treated), the columns the outcome (the first the event). Both
// intervals are the log method's, exp(ln(estimate) -+ z se) with z the normal quantile at 0.975,
// as SciPy and statsmodels compute them. A zero cell follows SciPy (and R's epitools): no
// correction is added; where the estimate is 0 the interval is [0, undefined], where it is
// infinite [undefined, infinity]. (With every total positive, numerator and denominator are
// never both 0.)

// (a d) / (b c), se = sqrt(1/a + 1/b + 1/c + 1/d).
EffectSize oddsRatio(int64_t a, int64_t b, int64_t c, int64_t d);

// (a / (a + b)) / (c / (c + d)), se = sqrt(1/a - 1/(a + b) + 1/c - 1/(c + d)).
EffectSize relativeRisk(int64_t a, int64_t b, int64_t c, int64_t d);

} // namespace chisq
