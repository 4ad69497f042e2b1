/*
 * Draws random tables with the observed margins and scores each by Pearson's statistic for a
 * Monte-Carlo p-value. Uniforms rebuilds a 64-bit Mersenne Twister's state from a seed and turns
 * each twisted block into doubles. RandomTables::next fills a table row by row; each cell whose
 * support holds more than one value is drawn from a hypergeometric distribution, and the last
 * column and last row take what is left. First-row cells meet the same distributions in every
 * table, so once met often enough their walk is stored and later draws use a binary search.
 * monteCarloTest counts the tables whose statistic reaches the observed one.
 */
#include "stats/monte_carlo.h"

#include <limits>

namespace chisq {

Uniforms::Uniforms(uint64_t seed) {
    // As std::mt19937_64's seed(): the state from the seed by the engine's initialisation
    // multiplier.
    state_[0] = seed;
    for (size_t i = 1; i < size; ++i) {
        // Each word comes from the one before, xored with its top two bits, times the multiplier
        // plus its index, all modulo 2^64.
        state_[i] = 6364136223846793005ULL * (state_[i - 1] ^ (state_[i - 1] >> 62)) + i;
    }
}

void Uniforms::refill() {
    // The engine's twist of the whole state (word size 64, 312 words, shift 156, 31 lower
    // bits), then its tempering of each word.
    constexpr size_t shift = 156;
    // upper keeps bits 31 to 63 and lower keeps bits 0 to 30, so joined takes the high part of one
    // word and the low part of the next.
    constexpr uint64_t upper = ~uint64_t(0) << 31;
    constexpr uint64_t lower = ~upper;
    constexpr uint64_t matrix = 0xb5026f5aa96619e9ULL;
    const auto twisted = [&](uint64_t word, uint64_t nextWord, uint64_t far) {
        const uint64_t joined = (word & upper) | (nextWord & lower);
        // 0 - (joined & 1) is all ones when the low bit is set, so the matrix is xored in only
        // then, without a branch.
        return far ^ (joined >> 1) ^ ((0 - (joined & 1)) & matrix);
    };
    // The twist is split into three loops so that i + shift stays in range: here the far word is
    // not yet twisted, in the next loop it wraps to words already twisted at the start, and the
    // last word pairs with the new state_[0].
    for (size_t i = 0; i < size - shift; ++i) {
        state_[i] = twisted(state_[i], state_[i + 1], state_[i + shift]);
    }
    for (size_t i = size - shift; i < size - 1; ++i) {
        state_[i] = twisted(state_[i], state_[i + 1], state_[i + shift - size]);
    }
    state_[size - 1] = twisted(state_[size - 1], state_[0], state_[shift - 1]);
    for (size_t i = 0; i < size; ++i) {
        uint64_t y = state_[i];
        y ^= (y >> 29) & 0x5555555555555555ULL;
        y ^= (y << 17) & 0x71d67fffeda60000ULL;
        y ^= (y << 37) & 0xfff7eee000000000ULL;
        y ^= y >> 43;
        // The top 53 bits times 2^-53 give a multiple of 2^-53 in [0, 1), exactly representable as
        // a double.
        uniforms_[i] = static_cast<double>(static_cast<int64_t>(y >> 11)) * 0x1p-53;
    }
    used_ = 0;
}

RandomTables::RandomTables(const CellStatistics& margins, uint32_t seed)
    : margins_(margins), uniforms_(seed), modeProbability_(margins.total()),
      columnsLeft_(size_t(margins.table().cols)), columns_(size_t(margins.table().cols)) {
    const auto cols = size_t(margins.table().cols);
    const auto firstRowTotal = size_t(margins.rowTotal(1));
    // The direct array holds one entry for each column but the last and each rowLeft from 0 to the
    // first row's total. It is made only when that count stays within directLimit; otherwise
    // firstRowCell uses the map.
    if (firstRowTotal < directLimit && (cols - 1) * (firstRowTotal + 1) <= directLimit) {
        firstRowDirect_.resize((cols - 1) * (firstRowTotal + 1));
    }
    // With two rows only the first row is drawn, from the full column totals, so the pools are set
    // once here instead of in every next().
    if (margins.table().rows == 2) {
        setColumns(margins.total(), [&](int32_t c) { return margins.colTotal(c); });
    }
}

int64_t RandomTables::draw(const Column& column, const Hypergeometric& cell) {
    const int64_t mode = cell.mode(column.inverseDivisor);
    const double modeProbability = modeProbability_(column.part, cell, mode);
    double uniform = this->uniform();
    double mass = 0;
    for (;;) {
        // -1 means the walk's sum stayed at or below the uniform.
        const int64_t count = invertFromMode(cell, mode, modeProbability, uniform, mass);
        if (count >= 0) {
            return count;
        }
        // The rounding of P(mode) left the sum of the terms short of the uniform: a uniform
        // within what the sum reached instead (about once in 10^15 draws).
        uniform = mass * this->uniform();
    }
}

RandomTables::FirstRowCell& RandomTables::firstRowCell(int32_t col, int64_t rowLeft) {
    if (!firstRowDirect_.empty()) {
        const auto stride = size_t(margins_.rowTotal(1)) + 1;
        // For example, with a first-row total of 3 the stride is 4, so column 2 with rowLeft 1 is
        // entry 5.
        return firstRowDirect_[size_t(col - 1) * stride + size_t(rowLeft)];
    }
    // The column fills the high 64 bits and rowLeft, never negative, the low ones, so distinct
    // pairs give distinct keys.
    return firstRowMap_[(static_cast<__int128>(col) << 64) + rowLeft];
}

int64_t RandomTables::drawInFirstRow(int32_t col, const Column& column,
                                     const Hypergeometric& cell) {
    // In the first row every table starts from the column totals, so a cell's distribution depends
    // only on its column and rowLeft.
    FirstRowCell& kept = firstRowCell(col, cell.c1());
    if (!kept.walk) {
        // A walk is stored only after keptAfter meetings and while the stored values stay below
        // keptValueLimit; past that limit, the cells not yet stored keep walking from the mode
        // each time.
        if (++kept.met < keptAfter || keptValues_ >= keptValueLimit) {
            return draw(column, cell);
        }
        const int64_t mode = cell.mode(column.inverseDivisor);
        kept.walk = std::make_unique<StoredInversion>(cell, mode,
                                                      modeProbability_(column.part, cell, mode));
        keptValues_ += kept.walk->size();
    }
    double uniform = this->uniform();
    double mass = 0;
    for (;;) {
        const int64_t count = kept.walk->draw(uniform, mass);
        if (count >= 0) {
            return count;
        }
        uniform = mass * this->uniform();
    }
}

void RandomTables::next(std::vector<int64_t>& counts, ProgressMeter* progress) {
    const int32_t rows = margins_.table().rows;
    const int32_t cols = margins_.table().cols;
    // Counts are row-major. Cells skipped once rowLeft reaches 0 keep the zero set here.
    counts.assign(size_t(rows) * size_t(cols), 0);
    for (int32_t c = 1; c <= cols; ++c) {
        columnsLeft_[size_t(c - 1)] = margins_.colTotal(c);
    }
    // What is left of the total once the rows above are drawn.
    int64_t left = margins_.total();
    for (int32_t r = 1; r < rows; ++r) {
        // The items of each column and those after it, among which the row's remaining ones
        // fall.
        if (rows > 2) {
            setColumns(left, [&](int32_t c) { return columnsLeft_[size_t(c - 1)]; });
        }
        int64_t rowLeft = margins_.rowTotal(r);
        int64_t* row = counts.data() + size_t(r - 1) * size_t(cols);
        for (int32_t c = 1; c < cols && rowLeft > 0; ++c) {
            const Column& drawn = columns_[size_t(c - 1)];
            const int64_t column = columnsLeft_[size_t(c - 1)];
            // r1 is what remains of this column, r2 what remains of the pool outside it, and c1
            // the row's remaining items. For example, with 3 left of 10 and rowLeft 4, the support
            // is 0 to 3.
            const Hypergeometric cell(column, drawn.pool - column, rowLeft);
            // A one-value support needs no draw, and skipping it keeps operator()'s precondition
            // low() < high().
            const int64_t count = cell.low() == cell.high() ? cell.low()
                                  : r == 1                  ? drawInFirstRow(c, drawn, cell)
                                                            : draw(drawn, cell);
            row[c - 1] = count;
            columnsLeft_[size_t(c - 1)] -= count;
            rowLeft -= count;
        }
        row[cols - 1] = rowLeft;
        columnsLeft_[size_t(cols - 1)] -= rowLeft;
        left -= margins_.rowTotal(r);
        if (progress != nullptr) {
            progress->advance(cols);
        }
    }
    // The last row takes what is left of each column, since every row above has taken its total.
    int64_t* last = counts.data() + size_t(rows - 1) * size_t(cols);
    for (int32_t c = 1; c <= cols; ++c) {
        last[c - 1] = columnsLeft_[size_t(c - 1)];
    }
    if (progress != nullptr) {
        progress->advance(cols);
    }
}

// o N and T U are at most N^2: narrow up to floor(sqrt(2^63 - 1)).
PearsonStatistic::PearsonStatistic(const CellStatistics& cells)
    : cells_(cells), narrow_(cells.total() <= 3037000499) {
    const int64_t n = cells.total();
    const auto whole = static_cast<long double>(n);
    for (int32_t r = 1; r <= cells.table().rows; ++r) {
        // Each term (o - T U / N)^2 / (T U / N) equals (o N - T U)^2 / (N T U). Its square is
        // divided by U through the column factor and by N T through this one.
        rowFactors_.push_back(1 / (whole * static_cast<long double>(cells.rowTotal(r))));
    }
    for (int32_t c = 1; c <= cells.table().cols; ++c) {
        if (narrow_) {
            narrowColFactors_.push_back(1 / static_cast<double>(cells.colTotal(c)));
        } else {
            colFactors_.push_back(1 / static_cast<long double>(cells.colTotal(c)));
        }
    }
}

template <class Count>
long double PearsonStatistic::operator()(const std::vector<Count>& counts) const {
    const auto rows = size_t(cells_.table().rows);
    const auto cols = size_t(cells_.table().cols);
    const int64_t n = cells_.total();
    long double statistic = 0;
    for (size_t r = 0; r < rows; ++r) {
        const Count* row = counts.data() + r * cols;
        const int64_t rowTotal = cells_.rowTotal(int32_t(r + 1));
        long double rowSum = 0;
        if (narrow_) {
            for (size_t c = 0; c < cols; ++c) {
                // Both products are at most N^2, which is below 2^63, so the difference is exact
                // in int64_t before it is rounded to double.
                const auto difference = static_cast<double>(
                    int64_t(row[c]) * n - rowTotal * cells_.colTotal(int32_t(c + 1)));
                rowSum += difference * difference * narrowColFactors_[c];
            }
        } else {
            for (size_t c = 0; c < cols; ++c) {
                const __int128 exact =
                    static_cast<__int128>(row[c]) * n -
                    static_cast<__int128>(rowTotal) * cells_.colTotal(int32_t(c + 1));
                // The arithmetic shift keeps the sign in the high half, and high * 2^64 plus the
                // unsigned low half rebuilds the exact value.
                const auto high = static_cast<int64_t>(exact >> 64);
                const long double difference =
                    static_cast<long double>(high) * 0x1p64L +
                    static_cast<long double>(static_cast<uint64_t>(exact));
                rowSum += difference * difference * colFactors_[c];
            }
        }
        statistic += rowSum * rowFactors_[r];
    }
    return statistic;
}

// Instantiations for both count widths used with this operator.
template long double PearsonStatistic::operator()(const std::vector<int32_t>&) const;
template long double PearsonStatistic::operator()(const std::vector<int64_t>&) const;

long double pearsonStatistic(const CellStatistics& cells, const std::vector<int64_t>& counts) {
    return PearsonStatistic(cells)(counts);
}

MonteCarloTest monteCarloTest(const CellStatistics& cells, int64_t replicates, uint32_t seed,
                              ProgressReporter* progress) {
    constexpr long double tieTolerance = 64 * std::numeric_limits<double>::epsilon();
    const PearsonStatistic pearson(cells);
    // The threshold sits a little below the observed statistic, so tables that tie with it up to
    // rounding count as at least as large.
    const long double threshold = pearson(cells.table().counts) * (1 - tieTolerance);
    const int64_t cellsPerTable = int64_t(cells.table().rows) * cells.table().cols;
    // The cells of all the random tables, heard of once 2^16 have been drawn: a cell costs a few
    // nanoseconds.
    ProgressMeter meter(progress, replicates * cellsPerTable, 65536);
    RandomTables tables(cells, seed);
    std::vector<int64_t> counts;
    int64_t atLeast = 0;
    for (int64_t i = 0; i < replicates; ++i) {
        tables.next(counts, &meter);
        atLeast += pearson(counts) >= threshold ? 1 : 0;
    }
    // Counting the observed table among the replicates keeps p above 0; for example, 0 of 999
    // gives 1 / 1000.
    return MonteCarloTest{double(1 + atLeast) / double(replicates + 1), replicates, seed};
}

} // namespace chisq
