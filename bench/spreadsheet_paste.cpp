// The steps of a paste, each on its own, on a block of random counts from 0 to 99999 (a fixed
// seed) as a spreadsheet copies it: reading the block's fields from the text, checking every
// field and writing the cells with and without the grid's growth. Items are fields; the reading
// also reports the heap the block's views take per field. The window's own figures, the
// clipboard and the decoding included, come from bench_window_paste.

#include "files/spreadsheet_text.h"
#include "table/grid.h"
#include "table/row_column_editing.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <random>
#include <string>

namespace {

using chisq::Grid;
using chisq::TextBlock;

constexpr int32_t rows = 1000;
constexpr int32_t cols = 1000;
constexpr int64_t fields = int64_t(rows) * cols;
constexpr int32_t labelWidth = 100;

std::u16string randomBlockText() {
    std::u16string text;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> count(0, 99999);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            const std::string digits = std::to_string(count(random));
            text.append(digits.begin(), digits.end());
            text += c + 1 < cols ? u"\t" : u"\r\n";
        }
    }
    return text;
}

const std::u16string& blockText() {
    static const std::u16string text = randomBlockText();
    return text;
}

class Answer : public chisq::PasteHost {
  public:
    explicit Answer(bool yes) : yes_(yes) {}
    bool confirmOverwrite(int64_t) override { return yes_; }

  private:
    bool yes_;
};

// The start-up grid, 2 x 2 with its labels, the current cell at the first data cell.
Grid startupGrid() {
    Grid grid;
    chisq::applyStartupState(grid, labelWidth);
    return grid;
}

// A grid the block fits, every data cell holding `text`.
Grid filledGrid(std::u16string_view text) {
    Grid grid = startupGrid();
    chisq::appendColumns(grid, cols - 1, labelWidth);
    chisq::appendRows(grid, rows - 1);
    for (int32_t c = 1; c <= cols; ++c) {
        for (int32_t r = 1; r <= rows; ++r) {
            grid.setCell(c, r, text);
        }
    }
    return grid;
}

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_ReadBlock(benchmark::State& state) {
    double bytesPerField = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        const TextBlock block = chisq::readSpreadsheetText(blockText());
        bytesPerField = double(heapInUse() - before) / double(fields);
        benchmark::DoNotOptimize(block.rows.back().back().size());
    }
    state.counters["heap_bytes_per_field"] = bytesPerField;
    state.SetItemsProcessed(int64_t(state.iterations()) * fields);
}
BENCHMARK(BM_ReadBlock)->Unit(benchmark::kMillisecond);

// Over cells that hold counts, answered No: the check of every field and the count, nothing more.
void BM_CheckBlock(benchmark::State& state) {
    const TextBlock block = chisq::readSpreadsheetText(blockText());
    Grid grid = filledGrid(u"7");
    Answer no(false);
    for (auto _ : state) {
        chisq::pasteBlock(grid, block, labelWidth, no);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * fields);
}
BENCHMARK(BM_CheckBlock)->Unit(benchmark::kMillisecond);

// Into blank cells the grid already has: the check and the writing.
void BM_PasteOverBlankCells(benchmark::State& state) {
    const TextBlock block = chisq::readSpreadsheetText(blockText());
    Answer yes(true);
    for (auto _ : state) {
        state.PauseTiming();
        Grid grid = filledGrid(chisq::blankCell);
        state.ResumeTiming();
        chisq::pasteBlock(grid, block, labelWidth, yes);
        benchmark::DoNotOptimize(grid.cell(cols, rows).view().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * fields);
}
BENCHMARK(BM_PasteOverBlankCells)->Unit(benchmark::kMillisecond);

// Into the start-up grid, as the window pastes a new table: the check, the growth and the writing.
void BM_PasteIntoNewCells(benchmark::State& state) {
    const TextBlock block = chisq::readSpreadsheetText(blockText());
    Answer yes(true);
    for (auto _ : state) {
        Grid grid = startupGrid();
        chisq::pasteBlock(grid, block, labelWidth, yes);
        benchmark::DoNotOptimize(grid.cell(cols, rows).view().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * fields);
}
BENCHMARK(BM_PasteIntoNewCells)->Unit(benchmark::kMillisecond);

} // namespace
