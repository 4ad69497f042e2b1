// The hypergeometric draws of the random tables: P(mode) from the factorial table and from
// Loader's saddle-point form against references at 60 digits (monte_carlo_references.py), the two
// forms against each other, the walk from the mode over the whole support in its order with the
// exact probabilities, a kept walk drawing exactly what the walk draws, and the uniforms as the
// standard engine gives them.

#include "stats/hypergeometric.h"
#include "stats/monte_carlo.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace chisq {
namespace {

struct ModeReference {
    int64_t r1, r2, c1, mode;
    long double probability;
};

// python3 tests/stats/monte_carlo_references.py
const ModeReference modeReferences[] = {
    {3, 4, 2, 1, 5.7142857142857142857e-1L},
    {10, 990, 100, 1, 3.89368927937155988e-1L},
    {500, 500, 500, 250, 5.0424817673161197197e-2L},
    {1, 1048575, 524288, 1, 5.0e-1L},
    {524288, 524288, 524289, 262145, 1.5583641958484908126e-3L},
    {1048576, 1048576, 1048576, 524288, 1.1019323862849103246e-3L},
    {3, 2097152, 1048576, 1, 3.7500071525479938893e-1L},
    {123456789, 987654321, 555555555, 61728395, 7.6165593583534747352e-5L},
    {2147483647, 2147483647, 2147483648, 1073741824, 2.4349504420450083921e-5L},
    {1, 1000000000000, 500000000000, 0, 5.000000000005e-1L},
    {7, 1000000000000000, 300000000000000, 2, 3.1765230000000139162e-1L},
    {40000000000, 2, 20000000001, 20000000000, 5.000000000125e-1L},
};

long double relativeError(long double value, long double reference) {
    return std::fabs(value - reference) / reference;
}

// Both forms within what README states: 2e-15 from the table, a double's rounding from Loader's
// (its extended value within 1e-17).
TEST(ModeProbability, AgreesWithReferences) {
    for (const ModeReference& c : modeReferences) {
        const Hypergeometric d(c.r1, c.r2, c.c1);
        ASSERT_EQ(d.mode(), c.mode) << c.r1 << " " << c.r2 << " " << c.c1;
        const ModeProbability probability(c.r1 + c.r2);
        EXPECT_EQ(probability.tabulated(), c.r1 + c.r2 <= ModeProbability::tableLimit);
        const double p = probability(d, c.mode);
        EXPECT_LE(relativeError(p, c.probability), probability.tabulated() ? 2e-15 : 2e-16)
            << c.r1 << " " << c.r2 << " " << c.c1;
        EXPECT_LE(relativeError(ModeProbability::saddlePoint(d, c.mode), c.probability), 1e-17L)
            << c.r1 << " " << c.r2 << " " << c.c1;
    }
}

// Over random distributions of every size up to the table's limit, and every distribution of a
// small whole, the table's P(mode) and Loader's agree within 2e-15.
TEST(ModeProbability, TableAndSaddlePointAgree) {
    const ModeProbability table(ModeProbability::tableLimit);
    ASSERT_TRUE(table.tabulated());
    const auto check = [&](int64_t r1, int64_t r2, int64_t c1) {
        const Hypergeometric d(r1, r2, c1);
        if (d.low() == d.high()) {
            return;
        }
        const int64_t mode = d.mode();
        const long double loader = ModeProbability::saddlePoint(d, mode);
        ASSERT_LE(relativeError(table(d, mode), loader), 2e-15L) << r1 << " " << r2 << " " << c1;
    };
    for (int64_t n = 2; n <= 40; ++n) {
        for (int64_t r1 = 1; r1 < n; ++r1) {
            for (int64_t c1 = 1; c1 < n; ++c1) {
                check(r1, n - r1, c1);
            }
        }
    }
    std::mt19937_64 random(5);
    for (int i = 0; i < 200000; ++i) {
        const int64_t n = 2 + int64_t(random() % uint64_t(ModeProbability::tableLimit - 1));
        const int64_t r1 = 1 + int64_t(random() % uint64_t(n - 1));
        const int64_t c1 = 1 + int64_t(random() % uint64_t(n - 1));
        check(r1, n - r1, c1);
    }
}

// The mode from 1 / (n + 2) is the exact floor, at the edges of its range as well.
TEST(Hypergeometric, ModeFromInverseDivisor) {
    std::mt19937_64 random(9);
    const auto check = [](int64_t r1, int64_t r2, int64_t c1) {
        const Hypergeometric d(r1, r2, c1);
        const auto exact =
            static_cast<int64_t>(static_cast<__int128>(r1 + 1) * (c1 + 1) / (r1 + r2 + 2));
        ASSERT_EQ(d.mode(), exact) << r1 << " " << r2 << " " << c1;
        ASSERT_EQ(d.mode(1 / double(r1 + r2 + 2)), exact) << r1 << " " << r2 << " " << c1;
    };
    for (int i = 0; i < 1000000; ++i) {
        const int64_t r1 = int64_t(random() >> (33 + random() % 30));
        const int64_t r2 = int64_t(random() >> (20 + random() % 43));
        const int64_t c1 = r1 + r2 == 0 ? 0 : int64_t(random() % uint64_t(r1 + r2 + 1));
        check(r1, r2, c1);
    }
    check(2147483646, 2147483647, 2147483647);
    check(2147483647, 2147483647, 2147483647);
    check(2147483647, 4611686018427387904, 2147483647);
    check(0, 0, 0);
}

// The probability of each value, from its factorials in extended precision: for small wholes
// only, where that is exact to about 1e-17.
long double exactProbability(int64_t r1, int64_t r2, int64_t c1, int64_t k) {
    const auto logFactorial = [](int64_t x) {
        return std::lgamma(static_cast<long double>(x + 1));
    };
    return std::exp(logFactorial(r1) + logFactorial(r2) + logFactorial(c1) +
                    logFactorial(r1 + r2 - c1) - logFactorial(r1 + r2) - logFactorial(k) -
                    logFactorial(r1 - k) - logFactorial(c1 - k) - logFactorial(r2 - c1 + k));
}

struct Walked {
    std::vector<int64_t> values;
    std::vector<double> sums;
    double mass = 0;
};

Walked walkWhole(const Hypergeometric& d, double modeProbability) {
    Walked walked;
    const bool stopped = walkFromMode(
        d, d.mode(), modeProbability,
        [&](int64_t value, double sum) {
            walked.values.push_back(value);
            walked.sums.push_back(sum);
            return false;
        },
        walked.mass);
    EXPECT_FALSE(stopped);
    return walked;
}

// The walk takes the mode, then mode + 1, mode - 1, mode + 2, ..., one side alone once the other
// ends; every value of the support at most once; each sum within 4e-15 of the exact probability
// of the values taken; the whole mass within 1e-14 of 1.
TEST(WalkFromMode, TakesTheSupportOutwardWithItsProbabilities) {
    const ModeProbability probability(200);
    for (int64_t n = 2; n <= 200; n += 9) {
        for (int64_t r1 = 1; r1 < n; r1 += 3) {
            for (int64_t c1 = 1; c1 < n; c1 += 5) {
                const Hypergeometric d(r1, n - r1, c1);
                if (d.low() == d.high()) {
                    continue;
                }
                const int64_t mode = d.mode();
                const Walked walked = walkWhole(d, probability(d, mode));
                std::set<int64_t> seen;
                int64_t up = mode;
                int64_t down = mode;
                bool lastUp = false;
                long double cumulative = 0;
                for (size_t i = 0; i < walked.values.size(); ++i) {
                    const int64_t value = walked.values[i];
                    ASSERT_TRUE(seen.insert(value).second);
                    ASSERT_GE(value, d.low());
                    ASSERT_LE(value, d.high());
                    if (i > 0) {
                        // Each side goes on from where it stopped, and they take turns, up
                        // first, for as long as both have values still to come.
                        const auto rest = walked.values.begin() + ptrdiff_t(i);
                        const bool upLeft = std::any_of(rest, walked.values.end(),
                                                        [&](int64_t v) { return v > up; });
                        const bool downLeft = std::any_of(rest, walked.values.end(),
                                                          [&](int64_t v) { return v < down; });
                        const bool goesUp = upLeft && (!downLeft || !lastUp);
                        ASSERT_EQ(value, goesUp ? up + 1 : down - 1)
                            << r1 << " " << n - r1 << " " << c1 << " step " << i;
                        (goesUp ? up : down) = value;
                        lastUp = goesUp;
                    }
                    cumulative += exactProbability(r1, n - r1, c1, value);
                    ASSERT_NEAR(walked.sums[i], cumulative, 4e-15L)
                        << r1 << " " << n - r1 << " " << c1 << " value " << value;
                }
                EXPECT_NEAR(walked.mass, 1, 1e-14) << r1 << " " << n - r1 << " " << c1;
            }
        }
    }
}

// Large distributions, each side ended where its rest falls below 2^-60 of the sum: the sides
// ending near nine standard deviations out, no end of the support taken before that, and the
// mass near 1. Each step's ratio adds at most a few roundings to the terms that follow, so the
// mass of a distribution of tens of thousands of steps from the mode is within about 1e-12.
TEST(WalkFromMode, EndsEachSideWhereItsRestIsNegligible) {
    struct Case {
        int64_t r1, r2, c1;
        double massTolerance;
    };
    for (const Case& c : {Case{5000, 95000, 5000, 1e-14}, Case{600000, 500000, 550000, 1e-14},
                          Case{2147483647, 2147483647, 2147483648, 1e-12}}) {
        const Hypergeometric d(c.r1, c.r2, c.c1);
        const ModeProbability probability(c.r1 + c.r2);
        const Walked walked = walkWhole(d, probability(d, d.mode()));
        EXPECT_NEAR(walked.mass, 1, c.massTolerance) << c.r1 << " " << c.r2 << " " << c.c1;
        const long double n = c.r1 + c.r2;
        const long double sd = std::sqrt(c.c1 * (c.r1 / n) * (c.r2 / n) * ((n - c.c1) / (n - 1)));
        const auto [lowest, highest] =
            std::minmax_element(walked.values.begin(), walked.values.end());
        EXPECT_GT(*highest - d.mode(), 8 * sd);
        EXPECT_LT(*highest - d.mode(), 11 * sd);
        EXPECT_GT(d.mode() - *lowest, 8 * sd);
        EXPECT_LT(d.mode() - *lowest, 11 * sd);
    }
}

// Draws by inversion from the mode for large margins, where each walks far (P(mode) from the
// table, and beyond 2^20 from Loader's form): 200,000 draws in 40 classes of nearly equal exact
// probability (log-gamma in extended precision), against them by Pearson's goodness of fit at
// the 1 - 1e-6 quantile. A draw off by one value, or a P(mode) off by 1e-3, fails by far.
TEST(InvertFromMode, FollowsTheHypergeometricDistribution) {
    struct Case {
        int64_t r1, r2, c1;
    };
    std::mt19937_64 random(17);
    for (const Case& c : {Case{1500, 2500, 2000}, Case{30, 1000000, 40000},
                          Case{600000, 500000, 550000}, Case{2000000, 3, 1000001}}) {
        const Hypergeometric d(c.r1, c.r2, c.c1);
        const ModeProbability probability(c.r1 + c.r2);
        const int64_t mode = d.mode();
        const double p = probability(d, mode);
        // The support within which all but 1e-30 of the mass lies, and its classes.
        std::vector<long double> mass;
        const int64_t from = std::max(d.low(), mode - 20000);
        const int64_t to = std::min(d.high(), mode + 20000);
        long double whole = 0;
        for (int64_t k = from; k <= to; ++k) {
            mass.push_back(exactProbability(c.r1, c.r2, c.c1, k));
            whole += mass.back();
        }
        ASSERT_NEAR(whole, 1, 1e-9L);
        constexpr int classes = 40;
        std::vector<int64_t> classOf(mass.size());
        std::vector<long double> classMass(classes, 0);
        long double below = 0;
        for (size_t i = 0; i < mass.size(); ++i) {
            classOf[i] = std::min<int64_t>(classes - 1, int64_t((below + mass[i] / 2) * classes));
            classMass[size_t(classOf[i])] += mass[i];
            below += mass[i];
        }
        constexpr int draws = 200000;
        std::vector<int64_t> seen(classes, 0);
        for (int i = 0; i < draws; ++i) {
            double uniform = double(random() >> 11) * 0x1p-53;
            double sum = 0;
            int64_t k = invertFromMode(d, mode, p, uniform, sum);
            while (k < 0) {
                uniform = sum * (double(random() >> 11) * 0x1p-53);
                k = invertFromMode(d, mode, p, uniform, sum);
            }
            ASSERT_GE(k, from);
            ASSERT_LE(k, to);
            ++seen[size_t(classOf[size_t(k - from)])];
        }
        double fit = 0;
        int used = 0;
        for (int i = 0; i < classes; ++i) {
            const double expected = double(classMass[size_t(i)]) * draws;
            if (expected > 0) {
                ASSERT_GE(expected, 30) << "class " << i;
                fit += (double(seen[size_t(i)]) - expected) * (double(seen[size_t(i)]) - expected) /
                       expected;
                ++used;
            }
        }
        const boost::math::chi_squared_distribution<double> null(used - 1);
        EXPECT_LT(fit, boost::math::quantile(boost::math::complement(null, 1e-6)))
            << c.r1 << " " << c.r2 << " " << c.c1;
    }
}

// A kept walk gives the value invertFromMode gives for every uniform: random ones, each sum
// and its neighbours, 0, and the largest below 1 (beyond the mass: -1 and the same mass).
TEST(StoredInversion, DrawsWhatTheWalkDraws) {
    struct Case {
        int64_t r1, r2, c1;
    };
    std::mt19937_64 random(3);
    for (const Case& c : {Case{3, 4, 2}, Case{1, 20, 10}, Case{9, 12, 21 - 1}, Case{380, 420, 800},
                          Case{5000, 95000, 5000}, Case{600000, 500000, 550000}}) {
        const Hypergeometric d(c.r1, c.r2, c.c1);
        const ModeProbability probability(c.r1 + c.r2);
        const int64_t mode = d.mode();
        const double p = probability(d, mode);
        const StoredInversion stored(d, mode, p);
        const Walked walked = walkWhole(d, p);
        ASSERT_EQ(stored.size(), walked.sums.size());
        std::vector<double> uniforms = {0, 1 - 0x1p-53};
        for (double sum : walked.sums) {
            for (double u : {std::nextafter(sum, 0.0), sum, std::nextafter(sum, 2.0)}) {
                if (u < 1) {
                    uniforms.push_back(u);
                }
            }
        }
        for (int i = 0; i < 100000; ++i) {
            uniforms.push_back(double(random() >> 11) * 0x1p-53);
        }
        for (double u : uniforms) {
            double walkedMass = 0;
            double storedMass = 0;
            const int64_t expected = invertFromMode(d, mode, p, u, walkedMass);
            ASSERT_EQ(stored.draw(u, storedMass), expected) << u;
            if (expected < 0) {
                ASSERT_EQ(storedMass, walkedMass);
            }
        }
    }
}

// The uniforms are the standard engine's output, 53 bits each, over several refills.
TEST(Uniforms, AreTheStandardEnginesOutput) {
    for (uint32_t seed : {0u, 1u, 5489u, 20261215u, 4294967295u}) {
        std::mt19937_64 engine(seed);
        Uniforms uniforms(seed);
        for (int i = 0; i < 5000; ++i) {
            ASSERT_EQ(uniforms.next(), double(engine() >> 11) * 0x1p-53) << seed << " " << i;
        }
    }
}

} // namespace
} // namespace chisq
