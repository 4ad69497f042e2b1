// What the undo history adds to the grid's busiest work, on 1000 x 1000 distinct counts: a paste
// of every cell over filled ones with and without a history, and taking such a step back and
// making it again; a load's columns replaced with and without a history.

#include "table/grid_history.h"

#include "table/grid.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using chisq::CellColumn;
using chisq::Grid;
using chisq::GridHistory;

constexpr int32_t side = 1000;

std::u16string countText(int32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

void writeCells(Grid& grid, int32_t seed) {
    for (int32_t col = 1; col <= side; ++col) {
        for (int32_t row = 1; row <= side; ++row) {
            grid.setCell(col, row, countText((row * 31 + col * 7 + seed) % 100000));
        }
    }
}

Grid filledGrid() {
    Grid grid;
    grid.setColCount(side + 1);
    grid.setRowCount(side + 1);
    writeCells(grid, 0);
    return grid;
}

// range(0): 1 with a history, 0 without.
void BM_PasteEveryCell(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Grid grid = filledGrid();
        std::unique_ptr<GridHistory> history;
        if (state.range(0) != 0) {
            history = std::make_unique<GridHistory>(grid);
        }
        state.ResumeTiming();
        writeCells(grid, 1);
        if (history) {
            history->endStep();
            state.counters["history_bytes"] = double(history->bytes());
        }
    }
}
BENCHMARK(BM_PasteEveryCell)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UndoAndRedoEveryCell(benchmark::State& state) {
    Grid grid = filledGrid();
    GridHistory history(grid);
    writeCells(grid, 1);
    history.endStep();
    for (auto _ : state) {
        history.undo();
        history.redo();
    }
}
BENCHMARK(BM_UndoAndRedoEveryCell)->Unit(benchmark::kMillisecond);

// The columns as a load has read them, replacing those of a filled grid.
void BM_LoadColumns(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Grid grid = filledGrid();
        std::unique_ptr<GridHistory> history;
        if (state.range(0) != 0) {
            history = std::make_unique<GridHistory>(grid);
        }
        std::vector<CellColumn> columns(side);
        for (int32_t col = 0; col < side; ++col) {
            for (int32_t row = 0; row <= side; ++row) {
                columns[size_t(col)].append(countText((row * 13 + col) % 100000));
            }
        }
        state.ResumeTiming();
        for (int32_t col = 1; col <= side; ++col) {
            grid.replaceColumn(col, std::move(columns[size_t(col - 1)]));
        }
        if (history) {
            history->endStep();
        }
    }
}
BENCHMARK(BM_LoadColumns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
