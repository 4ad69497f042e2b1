// Random tables with fixed margins and the Monte-Carlo p-value, against exact enumeration of
// every table with the margins of small tables. The seeds are fixed, so each statistical check
// gives the same outcome every run; its bound is one that a correct sampler passes with
// probability at least 1 - 1e-6, and that the faults it guards against fail by far.

#include "monte_carlo_seeds.h"
#include "stats/monte_carlo.h"
#include "support/named_cases.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <numeric>

namespace chisq {
namespace {

using test::PrintTo;

struct Margins {
    std::vector<int64_t> rows;
    std::vector<int64_t> cols;
};

// Every table with the margins, row by row, with its probability under independence:
// prod T(r)! prod U(c)! / (N! prod o!).
std::map<std::vector<int64_t>, double> everyTable(const Margins& m) {
    const size_t rows = m.rows.size();
    const size_t cols = m.cols.size();
    const int64_t total = std::accumulate(m.rows.begin(), m.rows.end(), int64_t(0));
    const auto logFactorial = [](int64_t k) { return std::lgamma(double(k) + 1); };
    double logMargins = -logFactorial(total);
    for (int64_t t : m.rows) {
        logMargins += logFactorial(t);
    }
    for (int64_t u : m.cols) {
        logMargins += logFactorial(u);
    }
    std::map<std::vector<int64_t>, double> tables;
    std::vector<int64_t> cells(rows * cols, 0);
    std::vector<int64_t> colsLeft = m.cols;
    std::function<void(size_t, int64_t)> fill = [&](size_t i, int64_t rowLeft) {
        const size_t r = i / cols;
        const size_t c = i % cols;
        if (r == rows) {
            double logP = logMargins;
            for (int64_t o : cells) {
                logP -= logFactorial(o);
            }
            tables[cells] = std::exp(logP);
            return;
        }
        if (c == cols - 1) {
            // The row's last cell takes what is left of the row.
            if (rowLeft > colsLeft[c]) {
                return;
            }
            cells[i] = rowLeft;
            colsLeft[c] -= rowLeft;
            fill(i + 1, r + 1 < rows ? m.rows[r + 1] : 0);
            colsLeft[c] += rowLeft;
            return;
        }
        for (int64_t k = 0; k <= std::min(rowLeft, colsLeft[c]); ++k) {
            cells[i] = k;
            colsLeft[c] -= k;
            fill(i + 1, rowLeft - k);
            colsLeft[c] += k;
        }
    };
    fill(0, m.rows[0]);
    return tables;
}

// A table with the margins, to build CellStatistics from.
CountTable tableWith(const Margins& m) {
    const std::map<std::vector<int64_t>, double> tables = everyTable(m);
    const std::vector<int64_t>& first = tables.begin()->first;
    return CountTable{int32_t(m.rows.size()), int32_t(m.cols.size()),
                      std::vector<int32_t>(first.begin(), first.end())};
}

struct SamplerCase {
    const char* name;
    Margins margins;
};

const SamplerCase samplerCases[] = {
    {"TwoByThree", {{3, 4}, {2, 3, 2}}},
    {"ThreeByThree", {{2, 3, 4}, {3, 3, 3}}},
    {"ThreeByTwoSkewed", {{1, 5, 2}, {6, 2}}},
};

class RandomTablesDistribution : public testing::TestWithParam<SamplerCase> {};

// Pearson's goodness of fit of 200,000 random tables to the exact probabilities of all tables
// with the margins (every expected frequency at least 30). A sampler that drew one cell from a
// pool off by one, or walked the distribution from the wrong side, is off by thousands.
TEST_P(RandomTablesDistribution, MatchesExactProbabilities) {
    const Margins& margins = GetParam().margins;
    const std::map<std::vector<int64_t>, double> tables = everyTable(margins);
    const CountTable table = tableWith(margins);
    const CellStatistics cells(table);
    RandomTables random(cells, 20261215);
    constexpr int64_t draws = 200000;
    std::map<std::vector<int64_t>, int64_t> seen;
    std::vector<int64_t> counts;
    for (int64_t i = 0; i < draws; ++i) {
        random.next(counts);
        ++seen[counts];
    }
    double fit = 0;
    for (const auto& [cellsOf, probability] : tables) {
        ASSERT_GE(draws * probability, 30);
        const double expected = draws * probability;
        const double observed = double(seen[cellsOf]);
        fit += (observed - expected) * (observed - expected) / expected;
    }
    EXPECT_EQ(seen.size(), tables.size()) << "a table without the margins was drawn";
    const boost::math::chi_squared_distribution<double> null(double(tables.size() - 1));
    EXPECT_LT(fit, boost::math::quantile(boost::math::complement(null, 1e-6)))
        << tables.size() << " tables";
}

INSTANTIATE_TEST_SUITE_P(Margins, RandomTablesDistribution, testing::ValuesIn(samplerCases),
                         test::CaseName());

// Every random table keeps the margins, on a 10 x 10 table and on one whose cells are drawn from
// pools near 2^32, where each hypergeometric draw spans tens of thousands of values.
TEST(RandomTables, KeepTheMargins) {
    CountTable tenByTen{10, 10, {}};
    for (int32_t i = 0; i < 100; ++i) {
        tenByTen.counts.push_back(1 + (i * 37) % 19);
    }
    const CountTable large{2, 3, {2147483647, 2000000000, 5, 1000, 2147483647, 1500000000}};
    for (const CountTable& table : {tenByTen, large}) {
        const CellStatistics cells(table);
        RandomTables random(cells, 7);
        std::vector<int64_t> counts;
        for (int i = 0; i < 200; ++i) {
            random.next(counts);
            for (int32_t r = 1; r <= table.rows; ++r) {
                int64_t sum = 0;
                for (int32_t c = 1; c <= table.cols; ++c) {
                    const int64_t count = counts[size_t(r - 1) * table.cols + size_t(c - 1)];
                    ASSERT_GE(count, 0);
                    sum += count;
                }
                ASSERT_EQ(sum, cells.rowTotal(r));
            }
            for (int32_t c = 1; c <= table.cols; ++c) {
                int64_t sum = 0;
                for (int32_t r = 1; r <= table.rows; ++r) {
                    sum += counts[size_t(r - 1) * table.cols + size_t(c - 1)];
                }
                ASSERT_EQ(sum, cells.colTotal(c));
            }
        }
    }
}

struct PValueCase {
    const char* name;
    CountTable table;
};

const PValueCase pValueCases[] = {
    {"Worked", CountTable{2, 3, {5, 3, 2, 1, 4, 6}}},
    {"SparseThreeByThree", CountTable{3, 3, {3, 0, 1, 0, 2, 0, 1, 1, 4}}},
    // Two tables share the observed statistic: the tie counts.
    {"SymmetricTie", CountTable{2, 2, {2, 0, 0, 2}}},
};

class MonteCarloPValue : public testing::TestWithParam<PValueCase> {};

// Within five standard errors of the exact p-value: the share of all tables with the margins
// whose statistic is at least the observed one, weighted by their probabilities.
TEST_P(MonteCarloPValue, AgreesWithEnumeration) {
    const CountTable& table = GetParam().table;
    const CellStatistics cells(table);
    Margins margins;
    for (int32_t r = 1; r <= table.rows; ++r) {
        margins.rows.push_back(cells.rowTotal(r));
    }
    for (int32_t c = 1; c <= table.cols; ++c) {
        margins.cols.push_back(cells.colTotal(c));
    }
    const std::vector<int64_t> observed(table.counts.begin(), table.counts.end());
    const long double threshold =
        pearsonStatistic(cells, observed) * (1 - 64 * std::numeric_limits<double>::epsilon());
    double exact = 0;
    for (const auto& [counts, probability] : everyTable(margins)) {
        exact += pearsonStatistic(cells, counts) >= threshold ? probability : 0;
    }
    constexpr int64_t replicates = 100000;
    const MonteCarloTest test = monteCarloTest(cells, replicates, 42);
    EXPECT_EQ(test.replicates, replicates);
    EXPECT_EQ(test.seed, 42u);
    const double error = std::sqrt(exact * (1 - exact) / replicates);
    EXPECT_NEAR(test.pValue, exact, 5 * error + 1.0 / replicates) << "exact " << exact;
}

INSTANTIATE_TEST_SUITE_P(Tables, MonteCarloPValue, testing::ValuesIn(pValueCases),
                         test::CaseName());

// The same seed gives the same p-value on every run and every machine: the generator's output
// and every step after it are fixed (monte_carlo_seeds.h; monte_carlo_builds.sh checks the same
// values with the sampler built by other compilers at other optimisation levels).
class SeedFixesTheValue : public testing::TestWithParam<test::SeedCase> {};

TEST_P(SeedFixesTheValue, AsStored) {
    const test::SeedCase& c = GetParam();
    const CellStatistics cells(c.table);
    const MonteCarloTest test = monteCarloTest(cells, c.replicates, c.seed);
    EXPECT_EQ(test.pValue, test::pValueOf(c));
    EXPECT_EQ(monteCarloTest(cells, c.replicates, c.seed).pValue, test.pValue);
}

INSTANTIATE_TEST_SUITE_P(Tables, SeedFixesTheValue, testing::ValuesIn(test::seedCases),
                         test::CaseName());

TEST(MonteCarloPValue, AnotherSeedAnotherValue) {
    const CountTable worked{2, 3, {5, 3, 2, 1, 4, 6}};
    const CellStatistics cells(worked);
    EXPECT_NE(monteCarloTest(cells, 2000, 4).pValue, monteCarloTest(cells, 2000, 3).pValue);
}

// A table whose margins admit only itself: every random table ties with it.
TEST(MonteCarloPValue, OnlyTableIsATie) {
    const CountTable row{1, 4, {3, 1, 4, 1}};
    EXPECT_EQ(monteCarloTest(CellStatistics(row), 99, 1).pValue, 1);
}

} // namespace
} // namespace chisq
