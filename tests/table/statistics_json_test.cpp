// The statistics' JSON, read back by a parser.

#include "support/named_cases.h"
#include "support/worked_example.h"
#include "table/statistics_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace chisq {
namespace {

using test::PrintTo;
using Json = nlohmann::ordered_json;

CountTable workedTable() {
    return CountTable{test::workedRowCount, test::workedColCount, test::workedCounts};
}

// Compares a JSON array of rows with a row-major flat vector, so row r, column c must equal
// values[r * cols + c] exactly. The size assertion runs first, so a 2 x 3 matrix needs six values
// and a missing or extra row fails before any element is read.
void expectMatrix(const Json& matrix, const std::vector<double>& values, int32_t cols) {
    ASSERT_TRUE(matrix.is_array());
    ASSERT_EQ(matrix.size() * cols, values.size());
    for (size_t r = 0; r < matrix.size(); ++r) {
        ASSERT_EQ(matrix[r].size(), size_t(cols));
        for (int32_t c = 0; c < cols; ++c) {
            EXPECT_EQ(matrix[r][c].get<double>(), values[r * cols + c]) << r << "," << c;
        }
    }
}

void expectTest(const Json& object, const ChiSquareTest& test) {
    EXPECT_EQ(object["statistic"].get<double>(), test.statistic);
    EXPECT_EQ(object["df"].get<int32_t>(), test.df);
    // An absent p-value must be written as JSON null, not as a number.
    if (test.pValue) {
        EXPECT_EQ(object["p_value"].get<double>(), *test.pValue);
    } else {
        EXPECT_TRUE(object["p_value"].is_null());
    }
}

// Every number reads back as the very double computed.
TEST(StatisticsJson, ReadsBackToTheSameValues) {
    // Reads back two tables: the worked one and a 2 x 2 table, which has the Yates and Fisher
    // entries, so both branches below are reached.
    for (const CountTable& table : {workedTable(), CountTable{2, 2, {12, 5, 3, 9}}}) {
        const IndependenceStatistics s = independenceStatistics(table);
        const Json json = Json::parse(statisticsJson(s));
        std::vector<std::string> keys;
        for (const auto& [key, value] : json.items()) {
            keys.push_back(key);
        }
        // ordered_json keeps keys in the order they were parsed, so this also fixes the order in
        // which the writer emits them.
        EXPECT_EQ(keys, (std::vector<std::string>{"columns", "rows", "total", "pearson",
                                                  "likelihood_ratio", "yates", "fisher_exact",
                                                  "cramers_v", "min_expected", "expected_below_5",
                                                  "expected", "adjusted_residuals"}));
        EXPECT_EQ(json["columns"], s.cols);
        EXPECT_EQ(json["rows"], s.rows);
        EXPECT_EQ(json["total"], s.total);
        expectTest(json["pearson"], s.pearson);
        expectTest(json["likelihood_ratio"], s.likelihoodRatio);
        // Yates' test and Fisher's p-value come together: either both keys hold objects or both
        // are null.
        if (s.yates) {
            expectTest(json["yates"], *s.yates);
            EXPECT_EQ(json["fisher_exact"]["p_value"].get<double>(), *s.fisherExactPValue);
        } else {
            EXPECT_TRUE(json["yates"].is_null());
            EXPECT_TRUE(json["fisher_exact"].is_null());
        }
        // cramersV is dereferenced here, so both tables must give it a defined value.
        EXPECT_EQ(json["cramers_v"].get<double>(), *s.cramersV);
        EXPECT_EQ(json["min_expected"].get<double>(), s.minExpected);
        EXPECT_EQ(json["expected_below_5"], s.expectedBelow5);
        expectMatrix(json["expected"], s.expected, s.cols);
        expectMatrix(json["adjusted_residuals"], s.adjustedResiduals, s.cols);
    }
}

// With one row the degrees of freedom are (1 - 1) x (3 - 1) = 0, so the p-values, Cramer's V and
// every residual are null. The expected counts are still written: the row total is 6 and the
// column totals are 1, 2 and 3, so each cell is 6 x c / 6 = c.
TEST(StatisticsJson, UndefinedValuesAreNull) {
    const Json json =
        Json::parse(statisticsJson(independenceStatistics(CountTable{1, 3, {1, 2, 3}})));
    EXPECT_TRUE(json["pearson"]["p_value"].is_null());
    EXPECT_TRUE(json["likelihood_ratio"]["p_value"].is_null());
    EXPECT_TRUE(json["yates"].is_null());
    EXPECT_TRUE(json["fisher_exact"].is_null());
    EXPECT_TRUE(json["cramers_v"].is_null());
    EXPECT_EQ(json["adjusted_residuals"], Json::parse("[[null,null,null]]"));
    EXPECT_EQ(json["expected"], Json::parse("[[1,2,3]]"));
}

// One number case: the double, and the exact text it must be written as.
struct ShortestCase {
    const char* name;
    double value;
    const char* text;
};

// The shortest text that reads back to the value; the library's own writer gives a longer one
// for several of these.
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

// Only minExpected and the one-cell expected matrix are set. The text is searched for the number
// between its exact neighbouring characters, so a longer spelling, such as extra digits or a
// forced exponent, fails the search.
TEST_P(StatisticsJsonNumbers, ShortestRoundTrip) {
    const ShortestCase& c = GetParam();
    IndependenceStatistics s;
    s.rows = 1;
    s.cols = 1;
    s.minExpected = c.value;
    s.expected = {c.value};
    const std::string text = statisticsJson(s);
    EXPECT_NE(text.find(std::string("\"min_expected\":") + c.text + ","), std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("\"expected\":[[") + c.text + "]]"), std::string::npos) << text;
    // Parsing the short text back must give the very same double.
    EXPECT_EQ(Json::parse(text)["min_expected"].get<double>(), c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, StatisticsJsonNumbers, testing::ValuesIn(shortestCases),
                         test::CaseName());

} // namespace
} // namespace chisq
