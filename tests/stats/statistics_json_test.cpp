// The statistics' JSON: the bytes of the worked example, every value read back by a parser, and
// the pieces it reaches its sink in.

#include "stats/statistics_json.h"
#include "support/named_cases.h"
#include "support/worked_example.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace chisq {
namespace {

using test::PrintTo;
using Json = nlohmann::ordered_json;

CountTable workedTable() {
    return CountTable{test::workedRowCount, test::workedColCount, test::workedCounts};
}

std::string jsonOf(const IndependenceStatistics& s, const CellStatistics& cells) {
    std::string text;
    writeStatisticsJson(s, cells, [&](std::string_view piece) { text += piece; });
    return text;
}

std::string jsonOf(const CountTable& table) {
    const CellStatistics cells(table);
    return jsonOf(independenceStatistics(cells), cells);
}

// The keys and values before "odds_ratio" are those the command wrote before these were added,
// byte for byte.
TEST(StatisticsJson, WorkedExampleBytes) {
    EXPECT_EQ(
        jsonOf(workedTable()),
        R"({"columns":3,"rows":2,"total":21,"pearson":{"statistic":4.7727272727272725,"df":2,"p_value":0.09196348927905086},)"
        R"("likelihood_ratio":{"statistic":5.099734236835507,"df":2,"p_value":0.07809204230587044},"yates":null,)"
        R"("fisher_exact":null,"cramers_v":0.4767312946227962,"min_expected":2.857142857142857,"expected_below_5":6,)"
        R"("expected":[[2.857142857142857,3.3333333333333335,3.8095238095238093],[3.142857142857143,3.6666666666666665,4.190476190476191]],)"
        R"("adjusted_residuals":[[2.0725478391232723,-0.30895719032666236,-1.628096833944253],[-2.0725478391232723,0.30895719032666236,1.628096833944253]],)"
        R"("cell_tests":[[{"residual":2.0725478391232723,"p_value":0.03821437969666879,"p_holm":0.22928627818001274,"p_bonferroni":0.22928627818001274},)"
        R"({"residual":-0.30895719032666236,"p_value":0.7573540918457525,"p_holm":1,"p_bonferroni":1},)"
        R"({"residual":-1.628096833944253,"p_value":0.10350435478095012,"p_holm":0.41401741912380047,"p_bonferroni":0.6210261286857007}],)"
        R"([{"residual":-2.0725478391232723,"p_value":0.03821437969666879,"p_holm":0.22928627818001274,"p_bonferroni":0.22928627818001274},)"
        R"({"residual":0.30895719032666236,"p_value":0.7573540918457525,"p_holm":1,"p_bonferroni":1},)"
        R"({"residual":1.628096833944253,"p_value":0.10350435478095012,"p_holm":0.41401741912380047,"p_bonferroni":0.6210261286857007}]],)"
        R"("odds_ratio":null,"relative_risk":null,)"
        R"("linear_by_linear":{"statistic":4.319122257053292,"df":1,"p_value":0.03768635688322103},"monte_carlo":null})");
}

void expectTest(const Json& object, const std::optional<ChiSquareTest>& test) {
    ASSERT_TRUE(test.has_value());
    EXPECT_EQ(object["statistic"].get<double>(), test->statistic);
    EXPECT_EQ(object["df"].get<int32_t>(), test->df);
    if (test->pValue) {
        EXPECT_EQ(object["p_value"].get<double>(), *test->pValue);
    } else {
        EXPECT_TRUE(object["p_value"].is_null());
    }
}

void expectBound(const Json& value, const std::optional<double>& bound) {
    if (bound && std::isfinite(*bound)) {
        EXPECT_EQ(value.get<double>(), *bound);
    } else {
        EXPECT_TRUE(value.is_null());
    }
}

void expectEffect(const Json& object, const std::optional<EffectSize>& effect) {
    ASSERT_TRUE(effect.has_value());
    expectBound(object["estimate"], effect->estimate);
    expectBound(object["ci_low"], effect->ciLow);
    expectBound(object["ci_high"], effect->ciHigh);
    EXPECT_EQ(object["confidence"].get<double>(), 0.95);
}

// Every number reads back as the very double computed, the cells' as CellStatistics forms them.
TEST(StatisticsJson, ReadsBackToTheSameValues) {
    for (const CountTable& table :
         {workedTable(), CountTable{2, 2, {12, 5, 3, 9}}, CountTable{2, 2, {10, 0, 3, 7}}}) {
        const CellStatistics cells(table);
        IndependenceStatistics s = independenceStatistics(cells);
        s.monteCarlo = MonteCarloTest{0.0123, 9999, 4294967295};
        const Json json = Json::parse(jsonOf(s, cells));
        std::vector<std::string> keys;
        for (const auto& [key, value] : json.items()) {
            keys.push_back(key);
        }
        EXPECT_EQ(keys, (std::vector<std::string>{
                            "columns", "rows", "total", "pearson", "likelihood_ratio", "yates",
                            "fisher_exact", "cramers_v", "min_expected", "expected_below_5",
                            "expected", "adjusted_residuals", "cell_tests", "odds_ratio",
                            "relative_risk", "linear_by_linear", "monte_carlo"}));
        EXPECT_EQ(json["columns"], s.cols);
        EXPECT_EQ(json["rows"], s.rows);
        EXPECT_EQ(json["total"], s.total);
        expectTest(json["pearson"], s.pearson);
        expectTest(json["likelihood_ratio"], s.likelihoodRatio);
        expectTest(json["linear_by_linear"], s.linearByLinear);
        if (s.yates) {
            expectTest(json["yates"], s.yates);
            EXPECT_EQ(json["fisher_exact"]["p_value"].get<double>(), s.fisherExact->pValue);
            EXPECT_EQ(json["fisher_exact"]["p_less"].get<double>(), s.fisherExact->pLess);
            EXPECT_EQ(json["fisher_exact"]["p_greater"].get<double>(), s.fisherExact->pGreater);
            expectEffect(json["odds_ratio"], s.oddsRatio);
            expectEffect(json["relative_risk"], s.relativeRisk);
        } else {
            for (const char* key : {"yates", "fisher_exact", "odds_ratio", "relative_risk"}) {
                EXPECT_TRUE(json[key].is_null()) << key;
            }
        }
        EXPECT_EQ(json["cramers_v"].get<double>(), *s.cramersV);
        EXPECT_EQ(json["min_expected"].get<double>(), s.minExpected);
        EXPECT_EQ(json["expected_below_5"], s.expectedBelow5);
        EXPECT_EQ(json["monte_carlo"],
                  Json::parse(R"({"p_value":0.0123,"replicates":9999,"seed":4294967295})"));
        const AdjustedResiduals residuals(cells);
        const CellTests tests(cells);
        ASSERT_EQ(json["expected"].size(), size_t(s.rows));
        ASSERT_EQ(json["adjusted_residuals"].size(), size_t(s.rows));
        for (int32_t r = 1; r <= s.rows; ++r) {
            ASSERT_EQ(json["expected"][r - 1].size(), size_t(s.cols));
            ASSERT_EQ(json["adjusted_residuals"][r - 1].size(), size_t(s.cols));
            for (int32_t c = 1; c <= s.cols; ++c) {
                const CellDeviation cell = cells.deviation(r, c);
                EXPECT_EQ(json["expected"][r - 1][c - 1].get<double>(),
                          static_cast<double>(cell.expected));
                EXPECT_EQ(json["adjusted_residuals"][r - 1][c - 1].get<double>(),
                          static_cast<double>(residuals.at(cell, r, c)));
                const CellTest test = tests.at(r, c);
                const Json& written = json["cell_tests"][r - 1][c - 1];
                EXPECT_EQ(written["residual"].get<double>(), test.residual);
                EXPECT_EQ(written["p_value"].get<double>(), test.pValue);
                EXPECT_EQ(written["p_holm"].get<double>(), test.pHolm);
                EXPECT_EQ(written["p_bonferroni"].get<double>(), test.pBonferroni);
            }
        }
    }
}

TEST(StatisticsJson, UndefinedValuesAreNull) {
    const Json json = Json::parse(jsonOf(CountTable{1, 3, {1, 2, 3}}));
    EXPECT_TRUE(json["pearson"]["p_value"].is_null());
    EXPECT_TRUE(json["likelihood_ratio"]["p_value"].is_null());
    for (const char* key : {"yates", "fisher_exact", "cramers_v", "cell_tests", "odds_ratio",
                            "relative_risk", "linear_by_linear", "monte_carlo"}) {
        EXPECT_TRUE(json[key].is_null()) << key;
    }
    // Undefined for a single row or column as a whole, as Cramér's V is.
    EXPECT_TRUE(json["adjusted_residuals"].is_null());
    EXPECT_EQ(json["expected"], Json::parse("[[1,2,3]]"));
    const Json column = Json::parse(jsonOf(CountTable{3, 1, {1, 2, 3}}));
    EXPECT_TRUE(column["adjusted_residuals"].is_null());
    EXPECT_EQ(column["expected"], Json::parse("[[1],[2],[3]]"));
}

// A zero cell makes the odds ratio infinite: JSON has no infinity, so it is null, as is the
// lower bound, which is undefined.
TEST(StatisticsJson, InfiniteEffectIsNull) {
    const std::string text = jsonOf(CountTable{2, 2, {10, 0, 3, 7}});
    EXPECT_NE(text.find(R"("odds_ratio":{"estimate":null,"ci_low":null,"ci_high":null,)"
                        R"("confidence":0.95})"),
              std::string::npos)
        << text;
}

struct ShortestCase {
    const char* name;
    double value;
    const char* text;
};

// The shortest text that reads back to the value; nlohmann's own writer gives a longer one for
// several of these.
const ShortestCase shortestCases[] = {
    {"WholeNumber", 25000, "25000"},
    {"Tenth", 0.1, "0.1"},
    {"NotGrisuShortest", 4.1752050594835e+78, "4.1752050594835e+78"},
    {"Tiny", 1e-300, "1e-300"},
    {"Subnormal", 5e-324, "5e-324"},
    {"SeventeenDigits", 2.0725478391232723, "2.0725478391232723"},
    {"LargeWholeNumber", 2147461823.3137336, "2147461823.3137336"},
    {"Zero", 0, "0"},
    {"Negative", -0.30895719032666236, "-0.30895719032666236"},
};

class StatisticsJsonNumbers : public testing::TestWithParam<ShortestCase> {};

TEST_P(StatisticsJsonNumbers, ShortestRoundTrip) {
    const ShortestCase& c = GetParam();
    const CountTable table{1, 1, {7}};
    const CellStatistics cells(table);
    IndependenceStatistics s = independenceStatistics(cells);
    s.minExpected = c.value;
    const std::string text = jsonOf(s, cells);
    EXPECT_NE(text.find(std::string("\"min_expected\":") + c.text + ","), std::string::npos)
        << text;
    EXPECT_EQ(Json::parse(text)["min_expected"].get<double>(), c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, StatisticsJsonNumbers, testing::ValuesIn(shortestCases),
                         test::CaseName());

// The matrices' numbers take the same shortest form: 25000, not 25000.0.
TEST(StatisticsJson, MatrixNumbersAreShortest) {
    const std::string text = jsonOf(CountTable{2, 2, {25000, 25000, 25000, 25000}});
    EXPECT_NE(text.find(R"("expected":[[25000,25000],[25000,25000]])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("adjusted_residuals":[[0,0],[0,0]])"), std::string::npos) << text;
}

// A single row of `columns` ones: every cell adds "1," to the expected counts, 2 bytes. The count
// of cells below 5, set to 10^(digits - 1), moves what follows it by a byte at a time, so that
// the text after it can be placed at any offset.
std::string singleRowJson(int32_t columns, int digits, double linearStatistic) {
    const CountTable table{1, columns, std::vector<int32_t>(size_t(columns), 1)};
    const CellStatistics cells(table);
    IndependenceStatistics s = independenceStatistics(cells);
    s.expectedBelow5 = 1;
    for (int i = 1; i < digits; ++i) {
        s.expectedBelow5 *= 10;
    }
    s.linearByLinear = ChiSquareTest{linearStatistic, 1, 0.5};
    return jsonOf(s, cells);
}

// The longest chain of keys before a number, its first byte in the last bytes of a 64 KiB piece
// and the number one of the longest the writer forms (17 digits, a point among them): it all
// stays within the writer's buffer, which the sanitizers' build watches, and reads back whole.
TEST(StatisticsJson, LongNumberAfterKeysAtThePieceEnd) {
    constexpr size_t pieceSize = 64 * 1024;
    const std::string chain = R"(,"linear_by_linear":{"statistic":)";
    const size_t start = singleRowJson(30000, 1, 1).find(chain);
    ASSERT_LT(start + 8, pieceSize);
    for (double statistic : {123456789012345.67, 1234567890123456.8}) {
        for (size_t before = 1; before <= 8; ++before) {
            const size_t shift = pieceSize - before - start;
            const std::string text =
                singleRowJson(30000 + int32_t(shift / 2), 1 + int(shift % 2), statistic);
            ASSERT_EQ(text.find(chain), pieceSize - before) << statistic;
            EXPECT_EQ(Json::parse(text)["linear_by_linear"]["statistic"].get<double>(), statistic)
                << before;
        }
    }
}

// A 300 x 300 table's JSON (about 8 MB) reaches the sink in pieces of 64 KiB and a little more,
// never as one text, and the pieces make one JSON object.
TEST(StatisticsJson, ComesInPieces) {
    CountTable table{300, 300, {}};
    for (int32_t i = 0; i < 300 * 300; ++i) {
        table.counts.push_back(1 + (i * 7919) % 500);
    }
    const CellStatistics cells(table);
    const IndependenceStatistics s = independenceStatistics(cells);
    std::string text;
    size_t pieces = 0;
    size_t largest = 0;
    writeStatisticsJson(s, cells, [&](std::string_view piece) {
        text += piece;
        ++pieces;
        largest = std::max(largest, piece.size());
    });
    EXPECT_GT(pieces, text.size() / (65536 + 64));
    EXPECT_LE(largest, 65536u + 64);
    const Json json = Json::parse(text);
    EXPECT_EQ(json["expected"].size(), 300u);
    EXPECT_EQ(json["adjusted_residuals"][299].size(), 300u);
}

} // namespace
} // namespace chisq
