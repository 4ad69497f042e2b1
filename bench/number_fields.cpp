// The report's number fields: counts in the integer field, expected frequencies and the
// statistic in the fixed-point field.

#include "textio/number_fields.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

std::vector<long double> expectedFrequencies() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(0.5, 100'000.0);
    // 4096 values from a fixed seed, drawn as double in [0.5, 100000) and widened to long double.
    std::vector<long double> values(4096);
    for (long double& v : values) {
        v = value(random);
    }
    return values;
}

void BM_IntegerField(benchmark::State& state) {
    int32_t value = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chisq::integerField(value, 5));
        // The value stays below 100003, so value * 7 fits in int32_t; the sequence runs 1, 7, 49,
        // 343, … with up to six digits against width 5.
        value = value * 7 % 100'003;
    }
}
BENCHMARK(BM_IntegerField);

void BM_FixedFieldExpected(benchmark::State& state) {
    const std::vector<long double> values = expectedFrequencies();
    size_t i = 0;
    for (auto _ : state) {
        // The index wraps with the modulo, so the 4096 values are cycled through.
        benchmark::DoNotOptimize(chisq::fixedField(values[i++ % values.size()], 7, 1));
    }
}
BENCHMARK(BM_FixedFieldExpected);

void BM_FixedFieldLargeStatistic(benchmark::State& state) {
    for (auto _ : state) {
        // The same huge value every iteration, fixedField called with the arguments 8 and 2.
        benchmark::DoNotOptimize(chisq::fixedField(1.234567e30L, 8, 2));
    }
}
BENCHMARK(BM_FixedFieldLargeStatistic);

} // namespace
