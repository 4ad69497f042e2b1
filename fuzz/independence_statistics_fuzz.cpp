// The tests of independence on arbitrary small tables of arbitrary counts: a negative count is
// refused naming the first one in reading order, a zero total with EInvalidOp; every other table
// gives finite statistics, probabilities within [0, 1], expected counts that sum to the total,
// and JSON that a parser reads back; a few random tables keep the margins.

#include "fuzz_count_table.h"
#include "stats/independence_statistics.h"
#include "stats/monte_carlo.h"
#include "stats/statistics_json.h"
#include "stats/statistics_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool isProbability(double p) {
    return std::isfinite(p) && p >= 0 && p <= 1;
}

// Every test must have a finite, non-negative statistic and the expected degrees of freedom. It
// carries a p-value exactly when df > 0, and that value must lie in [0, 1].
void checkTest(const chisq::ChiSquareTest& test, int32_t df) {
    check(std::isfinite(test.statistic) && test.statistic >= 0);
    check(test.df == df);
    check(test.pValue.has_value() == (df > 0));
    check(!test.pValue || isProbability(*test.pValue));
}

// Small counts make zero totals and negative counts likely; the input picks per count whether it
// is small or any.
int32_t takeCount(chisq::fuzz::InputReader& input) {
    const auto kind = input.take<uint8_t>();
    // An even kind gives kind / 2 - 8, from -8 to 119, so negatives and zeros are frequent. An odd
    // kind takes a full int32.
    return kind & 1 ? input.take<int32_t>() : int32_t(kind >> 1) - 8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    chisq::fuzz::InputReader input(data, size);
    const chisq::CountTable table = chisq::fuzz::countTableFrom(input, takeCount);
    // The first negative count in row-major order is the one the refusal must name.
    const auto negative = std::find_if(table.counts.begin(), table.counts.end(),
                                       [](int32_t count) { return count < 0; });
    std::vector<int64_t> rowTotals(size_t(table.rows), 0);
    std::vector<int64_t> colTotals(size_t(table.cols), 0);
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            rowTotals[size_t(r - 1)] += table.at(r, c);
            colTotals[size_t(c - 1)] += table.at(r, c);
        }
    }
    const auto isZero = [](int64_t total) { return total == 0; };
    // A single zero row or column total is enough. An all-zero table makes every margin zero.
    const bool zeroTotal =
        std::ranges::any_of(rowTotals, isZero) || std::ranges::any_of(colTotals, isZero);

    std::optional<chisq::CellStatistics> cells;
    try {
        cells.emplace(table);
    } catch (const chisq::ENegativeCount& error) {
        check(negative != table.counts.end());
        const auto index = int32_t(negative - table.counts.begin());
        // The row-major index maps back to a cell: with 3 columns, index 4 is row 2, column 2.
        check(error.cell().row == index / table.cols + 1);
        check(error.cell().col == index % table.cols + 1);
        return 0;
    } catch (const chisq::EInvalidOp&) {
        // EInvalidOp is allowed only when no count is negative and some margin is zero. A negative
        // count must raise ENegativeCount instead.
        check(negative == table.counts.end() && zeroTotal);
        return 0;
    }
    check(negative == table.counts.end() && !zeroTotal);
    const chisq::IndependenceStatistics s = chisq::independenceStatistics(*cells);
    const int32_t df = (table.rows - 1) * (table.cols - 1);
    checkTest(s.pearson, df);
    checkTest(s.likelihoodRatio, df);
    const bool twoByTwo = table.rows == 2 && table.cols == 2;
    // Yates, Fisher's exact test, the odds ratio and the relative risk must appear exactly for 2 x
    // 2 tables.
    check(s.yates.has_value() == twoByTwo);
    check(s.fisherExact.has_value() == twoByTwo);
    check(s.oddsRatio.has_value() == twoByTwo && s.relativeRisk.has_value() == twoByTwo);
    if (twoByTwo) {
        checkTest(*s.yates, 1);
        check(isProbability(s.fisherExact->pValue) && isProbability(s.fisherExact->pLess) &&
              isProbability(s.fisherExact->pGreater));
        for (const chisq::EffectSize& effect : {*s.oddsRatio, *s.relativeRisk}) {
            // An estimate may be infinite but not NaN, and each confidence bound that is present
            // must lie on its side of the estimate.
            check(effect.estimate >= 0 && !std::isnan(effect.estimate));
            check(!effect.ciLow || *effect.ciLow <= effect.estimate);
            check(!effect.ciHigh || *effect.ciHigh >= effect.estimate);
        }
    }
    // Residuals, Cramér's V and the linear-by-linear test are expected only when there is more
    // than one row and more than one column. Cramér's V gets 1e-9 of slack above 1.
    const bool residuals = table.rows > 1 && table.cols > 1;
    check(cells->residualsDefined() == residuals);
    check(s.cramersV.has_value() == residuals);
    check(!s.cramersV ||
          (std::isfinite(*s.cramersV) && *s.cramersV >= 0 && *s.cramersV <= 1 + 1e-9));
    check(s.linearByLinear.has_value() == residuals);
    if (s.linearByLinear) {
        checkTest(*s.linearByLinear, 1);
    }
    double sum = 0;
    int64_t below5 = 0;
    double minExpected = std::numeric_limits<double>::infinity();
    const std::optional<chisq::AdjustedResiduals> adjusted =
        residuals ? std::optional<chisq::AdjustedResiduals>(*cells) : std::nullopt;
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            const chisq::CellDeviation cell = cells->deviation(r, c);
            const auto e = static_cast<double>(cell.expected);
            check(std::isfinite(e) && e > 0);
            sum += e;
            below5 += e < 5 ? 1 : 0;
            minExpected = std::min(minExpected, e);
            check(!adjusted || std::isfinite(double(adjusted->at(cell, r, c))));
        }
    }
    // Expected counts must sum to the total within a relative tolerance of 1e-9. The minimum and
    // the count below 5 must match exactly what the statistics report.
    check(std::fabs(sum - double(s.total)) <= 1e-9 * double(s.total));
    check(s.minExpected == minExpected);
    check(s.expectedBelow5 == below5);
    std::string text;
    // The JSON writer hands over pieces, which are joined and then parsed. The Pearson statistic
    // must survive the round trip exactly.
    chisq::writeStatisticsJson(s, *cells, [&](std::string_view piece) { text += piece; });
    const nlohmann::json json = nlohmann::json::parse(text);
    check(json["pearson"]["statistic"].get<double>() == s.pearson.statistic);
    check(!chisq::statisticsText(s).empty());
    // Random tables keep the margins; small totals only, so that each draw stays quick.
    if (s.total <= 1000) {
        // The seed comes from the input size, so each input replays the same draw.
        chisq::RandomTables random(*cells, uint32_t(size));
        std::vector<int64_t> counts;
        random.next(counts);
        std::vector<int64_t> rows(size_t(table.rows), 0);
        std::vector<int64_t> cols(size_t(table.cols), 0);
        for (size_t i = 0; i < counts.size(); ++i) {
            check(counts[i] >= 0);
            // Counts are row-major: i / cols gives the row and i % cols the column. Every drawn
            // table must reproduce both sets of margins.
            rows[i / size_t(table.cols)] += counts[i];
            cols[i % size_t(table.cols)] += counts[i];
        }
        check(rows == rowTotals && cols == colTotals);
    }
    return 0;
}
