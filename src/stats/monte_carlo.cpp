#include "stats/monte_carlo.h"

#include "stats/hypergeometric.h"

#include <limits>

namespace chisq {

RandomTables::RandomTables(const CellStatistics& margins, uint32_t seed)
    : margins_(margins), generator_(seed), columnsLeft_(size_t(margins.table().cols)) {}

double RandomTables::uniform() {
    return double(generator_() >> 11) * 0x1p-53;
}

void RandomTables::next(std::vector<int64_t>& counts) {
    const int32_t rows = margins_.table().rows;
    const int32_t cols = margins_.table().cols;
    counts.assign(size_t(rows) * size_t(cols), 0);
    for (int32_t c = 1; c <= cols; ++c) {
        columnsLeft_[size_t(c - 1)] = margins_.colTotal(c);
    }
    // What is left of the total once the rows above are drawn.
    int64_t left = margins_.total();
    for (int32_t r = 1; r < rows; ++r) {
        int64_t rowLeft = margins_.rowTotal(r);
        // The items of this column and those after it, among which the row's remaining ones fall.
        int64_t pool = left;
        for (int32_t c = 1; c < cols; ++c) {
            const int64_t column = columnsLeft_[size_t(c - 1)];
            const Hypergeometric cell(column, pool - column, rowLeft);
            const int64_t count =
                cell.low() == cell.high() ? cell.low() : cell.draw(uniform(), weights_);
            counts[size_t(r - 1) * cols + size_t(c - 1)] = count;
            columnsLeft_[size_t(c - 1)] -= count;
            rowLeft -= count;
            pool -= column;
        }
        counts[size_t(r - 1) * cols + size_t(cols - 1)] = rowLeft;
        columnsLeft_[size_t(cols - 1)] -= rowLeft;
        left -= margins_.rowTotal(r);
    }
    for (int32_t c = 1; c <= cols; ++c) {
        counts[size_t(rows - 1) * cols + size_t(c - 1)] = columnsLeft_[size_t(c - 1)];
    }
}

long double pearsonStatistic(const CellStatistics& cells, const std::vector<int64_t>& counts) {
    const int32_t cols = cells.table().cols;
    long double statistic = 0;
    for (int32_t r = 1; r <= cells.table().rows; ++r) {
        for (int32_t c = 1; c <= cols; ++c) {
            statistic +=
                cells.deviation(counts[size_t(r - 1) * cols + size_t(c - 1)], r, c).pearsonTerm();
        }
    }
    return statistic;
}

MonteCarloTest monteCarloTest(const CellStatistics& cells, int64_t replicates, uint32_t seed) {
    constexpr long double tieTolerance = 64 * std::numeric_limits<double>::epsilon();
    const std::vector<int64_t> observedCounts(cells.table().counts.begin(),
                                              cells.table().counts.end());
    const long double threshold = pearsonStatistic(cells, observedCounts) * (1 - tieTolerance);
    RandomTables tables(cells, seed);
    std::vector<int64_t> counts;
    int64_t atLeast = 0;
    for (int64_t i = 0; i < replicates; ++i) {
        tables.next(counts);
        atLeast += pearsonStatistic(cells, counts) >= threshold ? 1 : 0;
    }
    return MonteCarloTest{double(1 + atLeast) / double(replicates + 1), replicates, seed};
}

} // namespace chisq
