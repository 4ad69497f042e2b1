#include "table/grid.h"
#include "table/row_column_editing.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <string>

namespace {

using chisq::Grid;

std::u16string countText(int32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// Fills a table the way a load does, row by row, with labels and short counts.
void fill(Grid& grid, int32_t cols, int32_t rows) {
    grid.setColCount(cols + 1);
    grid.setRowCount(rows + 1);
    for (int32_t row = 1; row <= rows; ++row) {
        grid.setCell(0, row, chisq::rowLabel(row));
        for (int32_t col = 1; col <= cols; ++col) {
            grid.setCell(col, row, countText((row * 31 + col) % 100000));
        }
    }
    for (int32_t col = 1; col <= cols; ++col) {
        grid.setCell(col, 0, chisq::columnLabel(col));
    }
}

int64_t readBack(const Grid& grid) {
    int64_t units = 0;
    for (int32_t row = 0; row < grid.rowCount(); ++row) {
        for (int32_t col = 0; col < grid.colCount(); ++col) {
            units += int64_t(grid.cell(col, row).view().size());
        }
    }
    return units;
}

// Large blocks are mapped on their own and counted apart from the arena.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Also reports the heap the filled grid holds per cell, labels included.
void BM_Fill(benchmark::State& state) {
    const int32_t cols = int32_t(state.range(0));
    const int32_t rows = int32_t(state.range(1));
    double bytesPerCell = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        Grid grid;
        fill(grid, cols, rows);
        bytesPerCell = double(heapInUse() - before) / (double(cols + 1) * double(rows + 1));
        benchmark::DoNotOptimize(grid.cell(cols, rows).view().size());
    }
    state.counters["heap_bytes_per_cell"] = bytesPerCell;
    state.SetItemsProcessed(int64_t(state.iterations()) * cols * rows);
}
BENCHMARK(BM_Fill)->Args({1000, 1000})->Args({1000, 10000})->Unit(benchmark::kMillisecond);

void BM_ReadBack(benchmark::State& state) {
    const int32_t cols = int32_t(state.range(0));
    const int32_t rows = int32_t(state.range(1));
    Grid grid;
    fill(grid, cols, rows);
    for (auto _ : state) {
        benchmark::DoNotOptimize(readBack(grid));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * cols * rows);
}
BENCHMARK(BM_ReadBack)->Args({1000, 1000})->Args({1000, 10000})->Unit(benchmark::kMillisecond);

// Appending moves nothing: its cost follows the length of the new line, not the table.
void BM_AppendRowAndColumn(benchmark::State& state) {
    Grid grid;
    fill(grid, 1000, 1000);
    for (auto _ : state) {
        grid.setCurrent({grid.colCount() - 1, grid.rowCount() - 1});
        chisq::addRow(grid);
        chisq::addColumn(grid, 100);
        grid.setCurrent({grid.colCount() - 1, grid.rowCount() - 1});
        chisq::deleteRow(grid);
        chisq::deleteColumn(grid);
    }
}
BENCHMARK(BM_AppendRowAndColumn)->Unit(benchmark::kMicrosecond);

// Rows and columns added one after another, each appended at the end.
void BM_AppendManyRowsAndColumns(benchmark::State& state) {
    Grid grid;
    fill(grid, 1000, 1000);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            grid.setCurrent({grid.colCount() - 1, grid.rowCount() - 1});
            chisq::addRow(grid);
            chisq::addColumn(grid, 100);
        }
        state.PauseTiming();
        grid.setRowCount(1001);
        grid.setColCount(1001);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendManyRowsAndColumns)->Unit(benchmark::kMillisecond);

// Inserting below the first row moves every data cell once.
void BM_InsertAndDeleteFirstRow(benchmark::State& state) {
    Grid grid;
    fill(grid, 1000, 1000);
    for (auto _ : state) {
        grid.setCurrent({1, 1});
        chisq::addRow(grid);
        grid.setCurrent({1, 2});
        chisq::deleteRow(grid);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * 1000 * 1000);
}
BENCHMARK(BM_InsertAndDeleteFirstRow)->Unit(benchmark::kMillisecond);

} // namespace
