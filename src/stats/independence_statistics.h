#pragma once

#include "stats/cell_statistics.h"
#include "stats/cell_tests.h"
#include "stats/effect_sizes.h"
#include "stats/fisher_exact.h"
#include "table/count_rule.h"
#include "table/progress.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace chisq {

// A statistic that follows a chi-square distribution under independence.
struct ChiSquareTest {
    double statistic = 0;
    int32_t df = 0;
    // The upper tail of chi-square(df) beyond the statistic; undefined when df = 0.
    std::optional<double> pValue;
};

// Pearson's statistic against random tables with the observed margins.
struct MonteCarloTest {
    double pValue = 0;
    int64_t replicates = 0;
    uint32_t seed = 0;
};

// What the tests of independence say about a table, beyond the report's statistic. The expected
// counts and adjusted residuals of the cells come from CellStatistics, one at a time.
struct IndependenceStatistics {
    int32_t rows = 0;
    int32_t cols = 0;
    int64_t total = 0;
    ChiSquareTest pearson;
    ChiSquareTest likelihoodRatio;
    std::optional<ChiSquareTest> yates;         // 2 x 2 tables only
    std::optional<FisherExactTest> fisherExact; // 2 x 2 tables only
    std::optional<double> cramersV;             // undefined for a single row or column
    double minExpected = 0;
    int64_t expectedBelow5 = 0;                  // cells whose expected count is below 5
    std::optional<EffectSize> oddsRatio;         // 2 x 2 tables only
    std::optional<EffectSize> relativeRisk;      // 2 x 2 tables only
    std::optional<ChiSquareTest> linearByLinear; // undefined for a single row or column
    std::optional<MonteCarloTest> monteCarlo;    // only when asked for
    // The cells tested one by one (none for a single row or column), and those to show: every
    // one in the table's order up to listedCellTests, else that many of the largest |residual|.
    int64_t testedCells = 0;
    std::vector<CellTest> listedCells;
};

// How many cell tests a text lists at most.
inline constexpr size_t listedCellTests = 50;

// The tests of independence on a table (no Monte-Carlo p-value). `progress`, when given, hears
// of the cells as they are taken and may stop the work with ECancelled.
IndependenceStatistics independenceStatistics(const CellStatistics& cells,
                                              ProgressReporter* progress = nullptr);

// The same for a table; refuses it as CellStatistics does.
IndependenceStatistics independenceStatistics(const CountTable& table);

// The upper tail of chi-square(df) beyond x, for df > 0 and finite x: 1 for x <= 0, 0 below the
// range of double.
double chiSquareUpperTail(double x, int32_t df);

} // namespace chisq
