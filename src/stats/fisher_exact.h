#pragma once

#include <cstdint>

namespace chisq {

// Fisher's exact test on a 2 x 2 table, in R's fisher.test terms.
struct FisherExactTest {
    // The probabilities of all tables with the same margins that are no more probable than this
    // one (relative tolerance 1e-7 for ties).
    double pValue = 0;
    // P(first cell <= a): the alternative that the odds ratio is below 1.
    double pLess = 0;
    // P(first cell >= a): the alternative that the odds ratio is above 1.
    double pGreater = 0;
};

// Fisher's exact test on the 2 x 2 table {{a, b}, {c, d}} of counts >= 0 whose row and column
// totals are all positive.
FisherExactTest fisherExact2x2(int64_t a, int64_t b, int64_t c, int64_t d);

} // namespace chisq
