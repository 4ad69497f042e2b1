// Odds ratio and relative risk with their 95 % intervals against exact values
// (tests/stats/statistics_references.py: rational estimates, mpmath at 60 digits for the rest),
// which SciPy's odds_ratio (kind="sample") and relative_risk give to about 1e-15; zero cells as
// SciPy gives them.

#include "stats/effect_sizes.h"
#include "support/named_cases.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace chisq {
namespace {

using test::PrintTo;

constexpr double infinity = std::numeric_limits<double>::infinity();

struct EffectCase {
    const char* name;
    int64_t a, b, c, d;
    EffectSize oddsRatio;
    EffectSize relativeRisk;
};

// clang-format off
const EffectCase effectCases[] = {
    {"Textbook", 12, 5, 3, 9,
     {7.2, 1.3526124296166463397, 38.325834411186321055},
     {2.8235294117647058824, 1.011152071829156467, 7.8843910438501709783}},
    {"TeaTasting", 3, 1, 1, 3,
     {9, 0.36663693192554544471, 220.92700692915743156},
     {3, 0.50128430938694061082, 17.953883318244683821}},
    // b = 0: the odds ratio is infinite, its lower bound undefined; the risks are both defined.
    {"NoSecondOutcomeInFirstGroup", 10, 0, 3, 7,
     {infinity, std::nullopt, infinity},
     {3.3333333333333333333, 1.293329956523446946, 8.5910877228719602005}},
    // a = 0: both estimates are 0 and their upper bounds undefined.
    {"NoEventInFirstGroup", 0, 5, 3, 7,
     {0, 0, std::nullopt},
     {0, 0, std::nullopt}},
    // c = 0: both estimates infinite.
    {"NoEventInSecondGroup", 5, 3, 0, 7,
     {infinity, std::nullopt, infinity},
     {infinity, std::nullopt, infinity}},
};
// clang-format on

testing::AssertionResult sameBound(const std::optional<double>& actual,
                                   const std::optional<double>& reference) {
    if (actual.has_value() != reference.has_value()) {
        return testing::AssertionFailure() << "defined: " << actual.has_value();
    }
    if (!actual || *actual == *reference ||
        std::fabs(*actual - *reference) <= 1e-13 * std::fabs(*reference)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << *actual << " is not " << *reference;
}

void expectEffect(const EffectSize& actual, const EffectSize& reference) {
    EXPECT_TRUE(sameBound(actual.estimate, reference.estimate));
    EXPECT_TRUE(sameBound(actual.ciLow, reference.ciLow));
    EXPECT_TRUE(sameBound(actual.ciHigh, reference.ciHigh));
}

class EffectSizes : public testing::TestWithParam<EffectCase> {};

TEST_P(EffectSizes, MatchExactValues) {
    const EffectCase& c = GetParam();
    expectEffect(oddsRatio(c.a, c.b, c.c, c.d), c.oddsRatio);
    expectEffect(relativeRisk(c.a, c.b, c.c, c.d), c.relativeRisk);
}

INSTANTIATE_TEST_SUITE_P(Tables, EffectSizes, testing::ValuesIn(effectCases), test::CaseName());

// Swapping the groups inverts both ratios and their intervals.
TEST(EffectSizes, SwappedGroupsInvert) {
    const EffectSize forward = relativeRisk(12, 5, 3, 9);
    const EffectSize swapped = relativeRisk(3, 9, 12, 5);
    EXPECT_TRUE(sameBound(swapped.estimate, 1 / forward.estimate));
    EXPECT_TRUE(sameBound(swapped.ciLow, 1 / *forward.ciHigh));
    EXPECT_TRUE(sameBound(swapped.ciHigh, 1 / *forward.ciLow));
    const EffectSize odds = oddsRatio(3, 9, 12, 5);
    EXPECT_TRUE(sameBound(odds.estimate, 1 / 7.2));
}

} // namespace
} // namespace chisq
