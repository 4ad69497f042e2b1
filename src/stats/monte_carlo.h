#pragma once

#include "stats/cell_statistics.h"
#include "stats/hypergeometric.h"
#include "stats/independence_statistics.h"
#include "table/progress.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace chisq {

// Uniform doubles in [0, 1), each the top 53 bits of the next output of the standard 64-bit
// Mersenne Twister (std::mt19937_64) seeded with `seed`, times 2^-53: the same numbers as that
// engine gives, formed 312 at a time (the engine's whole state), which is faster than one call
// of the engine for each.
class Uniforms {
  public:
    explicit Uniforms(uint64_t seed);

    double next() {
        if (used_ == size) {
            refill();
        }
        return uniforms_[used_++];
    }

  private:
    static constexpr size_t size = 312;

    void refill();

    uint64_t state_[size];
    double uniforms_[size];
    size_t used_ = size;
};

// Random tables with the margins of a table, each as probable as it is among all tables with
// those margins under independence (Patefield's algorithm: every cell but the last row's and the
// last column's is drawn from its hypergeometric distribution given the cells before it, by
// inversion from the mode outward). The generator and every step after it are the same on every
// machine, so a seed always gives the same tables. The cells of the first row have the same
// distribution whenever what is left of the row is the same: one met often is walked once and
// kept (StoredInversion), which gives the same draws faster.
class RandomTables {
  public:
    RandomTables(const CellStatistics& margins, uint32_t seed);

    // The next table, row by row; `progress`, when given, hears of each row.
    void next(std::vector<int64_t>& counts, ProgressMeter* progress = nullptr);

  private:
    double uniform() { return uniforms_.next(); }
    // A first-row distribution: how often it was met, and its walk once kept.
    struct FirstRowCell {
        int64_t met = 0;
        std::unique_ptr<StoredInversion> walk;
    };
    // Kept after this many meetings, while the walks kept hold fewer values than the limit.
    static constexpr int64_t keptAfter = 32;
    static constexpr size_t keptValueLimit = size_t(1) << 21;

    // What a column's cell in the row being drawn is drawn from, the same whatever the row's
    // own draws: the items of the column and those after it, and the parts of the mode and of
    // its probability that depend on them alone.
    struct Column {
        int64_t pool = 0;
        double inverseDivisor = 0; // 1 / (pool + 2)
        ModeProbability::ColumnPart part;
    };

    // The columns of a row from what is left of the total and of each column.
    template <class ColumnLeft> void setColumns(int64_t left, ColumnLeft columnLeft) {
        int64_t pool = left;
        for (int32_t c = 1; c < margins_.table().cols; ++c) {
            const int64_t column = columnLeft(c);
            Column& drawn = columns_[size_t(c - 1)];
            drawn.pool = pool;
            drawn.inverseDivisor = 1 / double(pool + 2);
            drawn.part = modeProbability_.columnPart(column, pool - column);
            pool -= column;
        }
    }
    int64_t draw(const Column& column, const Hypergeometric& cell);
    int64_t drawInFirstRow(int32_t col, const Column& column, const Hypergeometric& cell);
    FirstRowCell& firstRowCell(int32_t col, int64_t rowLeft);

    // The first row's cells by column and what is left of the row, in one array where it is
    // small, else in a map.
    static constexpr size_t directLimit = size_t(1) << 18;

    const CellStatistics& margins_;
    Uniforms uniforms_;
    ModeProbability modeProbability_;
    std::vector<int64_t> columnsLeft_;
    // The columns of the row being drawn; with two rows, those of the first row, formed once.
    std::vector<Column> columns_;
    std::vector<FirstRowCell> firstRowDirect_;
    struct KeyHash {
        size_t operator()(__int128 key) const {
            return size_t((uint64_t(key) ^ uint64_t(key >> 64)) * 0x9e3779b97f4a7c15ULL);
        }
    };
    std::unordered_map<__int128, FirstRowCell, KeyHash> firstRowMap_; // col 2^64 + what is left
    size_t keptValues_ = 0;
};

// Pearson's statistic of tables with the margins of `cells`, each term (o N - T U)^2 / (N T U)
// with the numerator exact, so that it keeps its digits however close a table is to
// independence. Where every o N and T U fits in 64 bits, each row's terms are formed in double
// arithmetic (within about 4 double epsilons each) and summed in extended precision, which
// keeps the statistic within a few epsilons, far inside the tolerance of a tie; beyond, in
// extended precision throughout.
class PearsonStatistic {
  public:
    explicit PearsonStatistic(const CellStatistics& cells);

    // Of counts row by row: a random table's, or the table's own 32-bit ones.
    template <class Count> long double operator()(const std::vector<Count>& counts) const;

  private:
    const CellStatistics& cells_;
    bool narrow_;                          // every o N and T U fits in 64 bits
    std::vector<long double> rowFactors_;  // 1 / (N T)
    std::vector<long double> colFactors_;  // 1 / U, unless narrow_
    std::vector<double> narrowColFactors_; // 1 / U, where narrow_
};

// Pearson's statistic of counts (row by row) with the margins of `cells`.
long double pearsonStatistic(const CellStatistics& cells, const std::vector<int64_t>& counts);

// The share of `replicates` random tables with the observed margins whose Pearson statistic is
// at least the observed one: (1 + their number) / (replicates + 1). A statistic within a
// relative 64 double epsilons below the observed one counts as a tie, as in R's chisq.test.
// `progress`, when given, hears how many of the cells of all the tables are drawn, once 2^16
// more have been, and may stop the simulation with ECancelled.
MonteCarloTest monteCarloTest(const CellStatistics& cells, int64_t replicates, uint32_t seed,
                              ProgressReporter* progress = nullptr);

} // namespace chisq
