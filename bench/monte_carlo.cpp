// The Monte-Carlo p-value: 10,000 random tables with the margins of a 10 x 10 table of total
// 1,000 (goal: well under a second), and the same on a 30 x 30 table of total 100,000.

#include "stats/monte_carlo.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {

// `total` items spread over the cells at random (fixed seed), every row and column kept
// non-empty by a first item in each diagonal cell.
chisq::CountTable randomTable(int32_t side, int32_t total) {
    chisq::CountTable table{side, side, std::vector<int32_t>(size_t(side) * size_t(side), 0)};
    for (int32_t i = 0; i < side; ++i) {
        table.counts[size_t(i) * size_t(side) + size_t(i)] = 1;
    }
    std::mt19937 random(12345);
    for (int32_t i = side; i < total; ++i) {
        ++table.counts[random() % table.counts.size()];
    }
    return table;
}

void BM_MonteCarloTest(benchmark::State& state) {
    const chisq::CountTable table = randomTable(int32_t(state.range(0)), int32_t(state.range(1)));
    const chisq::CellStatistics cells(table);
    for (auto _ : state) {
        benchmark::DoNotOptimize(chisq::monteCarloTest(cells, 10000, 1).pValue);
    }
}
BENCHMARK(BM_MonteCarloTest)->Args({10, 1000})->Args({30, 100000})->Unit(benchmark::kMillisecond);

} // namespace
