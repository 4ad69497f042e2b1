// Writing and reading table files of a 1000 x 1000 grid through the text files: the
// save command, the load command's reading alone, and the text file's line reading.

#include "files/table_file.h"

#include "table/grid.h"
#include "table/row_column_editing.h"
#include "textio/text_file.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t side = 1000;
constexpr int32_t labelWidth = 64;

std::u16string widePath(const std::filesystem::path& path) {
    const std::string narrow = path.string();
    return std::u16string(narrow.begin(), narrow.end());
}

// A folder for the run's files, and a grid of counts 1 to 500.
class Workspace {
  public:
    // The grid is given its start-up state, then widened to side + 1 so row and column 0 keep the
    // labels while cells 1 to side hold counts; the table is then saved so the load benchmarks
    // read a file written by saveTable.
    Workspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "chisq-bench-XXXXXX");
        dir_ = mkdtemp(pattern.data());
        chisq::applyStartupState(grid_, labelWidth);
        grid_.setColCount(side + 1);
        grid_.setRowCount(side + 1);
        uint32_t value = 1;
        for (int32_t c = 1; c <= side; ++c) {
            for (int32_t r = 1; r <= side; ++r) {
                // uint32_t arithmetic wraps modulo 2^32, which is well defined. The first step
                // gives 1103527590, and 1103527590 % 500 + 1 = 91, so every count lies in 1 to
                // 500.
                value = value * 1'103'515'245u + 12'345u;
                const std::string text = std::to_string(value % 500 + 1);
                grid_.setCell(c, r, std::u16string(text.begin(), text.end()));
            }
        }
        chisq::saveTable(grid_, table());
    }
    ~Workspace() { std::filesystem::remove_all(dir_); }

    const chisq::Grid& grid() const { return grid_; }
    std::u16string table() const { return widePath(dir_ / "table.tbl"); }
    // A separate file, so the save benchmark's repeated writes never change the file the loads
    // read.
    std::u16string saved() const { return widePath(dir_ / "saved.tbl"); }

  private:
    std::filesystem::path dir_;
    chisq::Grid grid_;
};

const Workspace& workspace() {
    static const Workspace instance;
    return instance;
}

void BM_SaveTable(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration overwrites saved.tbl.
        chisq::saveTable(workspace().grid(), workspace().saved());
    }
}
BENCHMARK(BM_SaveTable)->Unit(benchmark::kMillisecond);

void BM_LoadTableIntoStartupGrid(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh start-up grid every iteration, so each load starts from the same state.
        chisq::Grid grid;
        chisq::applyStartupState(grid, labelWidth);
        chisq::loadTable(grid, workspace().table(), labelWidth);
        benchmark::DoNotOptimize(grid.cell(side, side));
    }
}
BENCHMARK(BM_LoadTableIntoStartupGrid)->Unit(benchmark::kMillisecond);

void BM_ReadLines(benchmark::State& state) {
    std::u16string line;
    for (auto _ : state) {
        chisq::TextFile file;
        file.openRead(workspace().table());
        // Runs side * side + 2 times, 1,000,002 iterations, each calling readLine and then
        // skipLine.
        for (int64_t i = 0; i < int64_t(side) * side + 2; ++i) {
            file.readLine(line);
            file.skipLine();
        }
        file.close();
        // Keeps the last line read, so the reading loop is not removed.
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

} // namespace
