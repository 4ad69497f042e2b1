#pragma once

#include "stats/cell_statistics.h"
#include "stats/independence_statistics.h"

#include <cstdint>
#include <random>
#include <vector>

namespace chisq {

// Random tables with the margins of a table, each as probable as it is among all tables with
// those margins under independence (Patefield's algorithm: every cell but the last row's and the
// last column's is drawn from its hypergeometric distribution given the cells before it). The
// generator and every step after it are the same on every machine, so a seed always gives the
// same tables.
class RandomTables {
  public:
    RandomTables(const CellStatistics& margins, uint32_t seed);

    // The next table, row by row.
    void next(std::vector<int64_t>& counts);

  private:
    // Uniform in [0, 1) from the top 53 bits of the generator's output.
    double uniform();

    const CellStatistics& margins_;
    std::mt19937_64 generator_;
    std::vector<int64_t> columnsLeft_;
    std::vector<double> weights_;
};

// Pearson's statistic of counts (row by row) with the margins of `cells`.
long double pearsonStatistic(const CellStatistics& cells, const std::vector<int64_t>& counts);

// The share of `replicates` random tables with the observed margins whose Pearson statistic is
// at least the observed one: (1 + their number) / (replicates + 1). A statistic within a
// relative 64 double epsilons below the observed one counts as a tie, as in R's chisq.test.
MonteCarloTest monteCarloTest(const CellStatistics& cells, int64_t replicates, uint32_t seed);

} // namespace chisq
