// The work of a report on a 1000 x 1000 table: the window's way (load the table file into the
// grid, read the grid's counts, write the report) and the batch command's (read the counts
// straight from the file, write the report).

#include "files/report.h"
#include "files/table_file.h"
#include "table/count_rule.h"
#include "table/grid.h"
#include "table/row_column_editing.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// The generated table has side x side counts, so every benchmark here works on 1,000,000 cells.
constexpr int side = 1000;
constexpr int32_t labelWidth = 64;

// A folder holding the generated table, and the reports, for the whole run.
class Workspace {
  public:
    Workspace() {
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder, which is why the
        // pattern is a writable std::string rather than a temporary.
        std::string pattern = (std::filesystem::temp_directory_path() / "chisq-bench-XXXXXX");
        dir_ = mkdtemp(pattern.data());
        writeTable();
    }
    // The only instance is a function-local static, so the folder, with the table and the last
    // report, is removed at program exit.
    ~Workspace() { std::filesystem::remove_all(dir_); }

    std::u16string table() const { return name("table.tbl"); }
    std::u16string report() const { return name("report.txt"); }

  private:
    // Each byte of the narrow path becomes one UTF-16 unit of the same value.
    std::u16string name(const std::string& file) const {
        const std::string path = (dir_ / file).string();
        return std::u16string(path.begin(), path.end());
    }

    // Counts 1 to 500, the same every run.
    void writeTable() const {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> count(1, 500);
        // The file starts with two lines holding side, then holds one count per line, each ending
        // in CRLF: "1000\r\n1000\r\n" followed by 1,000,000 count lines.
        std::string bytes = std::to_string(side) + "\r\n" + std::to_string(side) + "\r\n";
        for (int i = 0; i < side * side; ++i) {
            bytes += std::to_string(count(random)) + "\r\n";
        }
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the constructor returns.
        std::ofstream(dir_ / "table.tbl", std::ios::binary) << bytes;
    }

    std::filesystem::path dir_;
};

// Built on the first call and shared by every benchmark.
const Workspace& workspace() {
    static const Workspace instance;
    return instance;
}

// The grid first gets its start-up state and is then loaded, the same order as the window.
chisq::Grid loadedGrid() {
    chisq::Grid grid;
    chisq::applyStartupState(grid, labelWidth);
    chisq::loadTable(grid, workspace().table(), labelWidth);
    return grid;
}

void writeReportOf(const chisq::Grid& grid) {
    chisq::CountTable counts;
    // A true result is taken as a bad cell; the generated counts are all 1 to 500, so the
    // exception should never fire.
    if (chisq::readCounts(grid, counts)) {
        throw std::runtime_error("generated table has a bad cell");
    }
    chisq::writeReport(counts, workspace().report());
}

void BM_LoadTable(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadedGrid());
    }
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

void BM_WriteReport(benchmark::State& state) {
    // Only counts and report are timed: the grid is loaded once, before the loop.
    const chisq::Grid grid = loadedGrid();
    for (auto _ : state) {
        writeReportOf(grid);
    }
}
BENCHMARK(BM_WriteReport)->Unit(benchmark::kMillisecond);

void BM_LoadAndReport(benchmark::State& state) {
    for (auto _ : state) {
        writeReportOf(loadedGrid());
    }
}
BENCHMARK(BM_LoadAndReport)->Unit(benchmark::kMillisecond);

// Reads the counts from the file with no grid in between, under the same failure rule as
// writeReportOf.
chisq::CountTable countsOfTheFile() {
    chisq::CountTable counts;
    if (chisq::readTableCounts(workspace().table(), counts)) {
        throw std::runtime_error("generated table has a bad cell");
    }
    return counts;
}

void BM_ReadTableCounts(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(countsOfTheFile());
    }
}
BENCHMARK(BM_ReadTableCounts)->Unit(benchmark::kMillisecond);

void BM_BatchCommand(benchmark::State& state) {
    for (auto _ : state) {
        chisq::writeReport(countsOfTheFile(), workspace().report());
    }
}
BENCHMARK(BM_BatchCommand)->Unit(benchmark::kMillisecond);

} // namespace
