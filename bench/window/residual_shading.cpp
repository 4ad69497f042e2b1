// The grid's residual shading worked out again after an edit: a 1000 x 1000 table of distinct
// random counts (0-99999) with the shading on, one cell changed, then every shade read as the
// grid's painting reads it. Goal: at most 0.3 s of CPU.

#include "app/grid_model.h"
#include "table/row_column_editing.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>

namespace {

void ShadesAfterAnEdit(benchmark::State& state) {
    const auto size = int32_t(state.range(0));
    chisq::GridModel model;
    chisq::Grid& grid = model.grid();
    grid.setColCount(size + 1);
    grid.setRowCount(size + 1);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> count(0, 99999);
    for (int32_t c = 1; c <= size; ++c) {
        for (int32_t r = 1; r <= size; ++r) {
            const std::string text = std::to_string(count(random));
            grid.setCell(c, r, std::u16string(text.begin(), text.end()));
        }
    }
    model.setResidualShading(true);
    int edit = 0;
    for (auto _ : state) {
        grid.setCell(1, 1, edit++ % 2 == 0 ? u"123" : u"45678");
        int shaded = 0;
        for (int32_t r = 1; r <= size; ++r) {
            for (int32_t c = 1; c <= size; ++c) {
                shaded += model.residualShading().shadeAt(grid, c, r) != chisq::ResidualShade::None;
            }
        }
        benchmark::DoNotOptimize(shaded);
    }
}

BENCHMARK(ShadesAfterAnEdit)->Arg(1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
