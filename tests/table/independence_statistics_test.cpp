// The tests of independence against reference values: R 4.2 (chisq.test, fisher.test, pchisq)
// where its double arithmetic is accurate, exact arithmetic at 50 digits (mpmath) for counts
// near 2^31, where R's sums in double lose digits.

#include "support/expected_error.h"
#include "support/named_cases.h"
#include "support/worked_example.h"
#include "table/independence_statistics.h"

#include <cmath>
#include <gtest/gtest.h>

namespace chisq {
namespace {

using test::PrintTo;

// Default relative tolerance of near: about twelve significant digits.
constexpr double tolerance = 1e-12;

// Lays the rows out one after another and takes the column count from the first row, so {{12, 5},
// {3, 9}} gives a 2 x 2 table with counts 12, 5, 3, 9; no rows give 0 x 0 with no counts.
CountTable tableOf(const std::vector<std::vector<int32_t>>& rows) {
    CountTable table;
    table.rows = int32_t(rows.size());
    table.cols = rows.empty() ? 0 : int32_t(rows.front().size());
    for (const std::vector<int32_t>& row : rows) {
        table.counts.insert(table.counts.end(), row.begin(), row.end());
    }
    return table;
}

// Within a relative tolerance of the reference; a reference of 0 (below the range of double)
// must be met exactly.
testing::AssertionResult near(double actual, double reference, double relative = tolerance) {
    // The bound scales with the reference: against 1e-300 the allowed gap is 1e-312, so tiny
    // p-values are held to the same digits as large ones.
    if (reference == 0 ? actual == 0
                       : std::fabs(actual - reference) <= relative * std::fabs(reference)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << actual << " is not within " << relative << " of " << reference;
}

// A statistic with its upper-tail p-value.
struct Test {
    double statistic;
    double pValue;
};

// Reference values for one table. yates and fisher are given only for the 2 x 2 tables. expected
// and adjustedResiduals follow the row-by-row order of tableOf. In Textbook the first expected
// count is row total 17 times column total 15 over 29, which is 8.7931. expectedBelow5 is 0 there
// because the smallest expected count is 5.79, while the four expected 2s of TeaTasting give 4.
struct StatisticsCase {
    const char* name;
    std::vector<std::vector<int32_t>> rows;
    Test pearson;
    Test likelihoodRatio;
    std::optional<Test> yates;
    std::optional<double> fisher;
    double cramersV;
    double minExpected;
    int64_t expectedBelow5;
    std::vector<double> expected;
    std::vector<double> adjustedResiduals;
};

// clang-format off
const StatisticsCase statisticsCases[] = {
    {"Textbook",
     {{12, 5}, {3, 9}},
     {5.8548319327731102, 0.015534341414683506},
     {6.0748884274122146, 0.013711696120324079},
     Test{4.1714577497665744, 0.041110414194307082},
     0.025327687033676192,
     0.44932255263064758,
     5.7931034482758621,
     0,
     {8.7931034482758612, 8.2068965517241388, 6.2068965517241379, 5.7931034482758621},
     {2.4196759974784046, -2.4196759974784046, -2.4196759974784041, 2.4196759974784041}},
    {"TeaTasting",
     {{3, 1}, {1, 3}},
     {2, 0.15729920705028447},
     {2.0929925750581915, 0.14797595938502583},
     Test{0.5, 0.47950012218695348},
     0.48571428571428582,
     0.5,
     2,
     4,
     {2, 2, 2, 2},
     {1.4142135623730949, -1.4142135623730949, -1.4142135623730949, 1.4142135623730949}},
    // Every |o - e| is 2/9, below 0.5: Yates' correction takes all of it, leaving 0.
    {"YatesBelowHalf",
     {{3, 2}, {2, 2}},
     {0.09000000000000008, 0.76417715562209465},
     {0.090014264179692938, 0.76415902245744238},
     Test{0, 1},
     1,
     0.10000000000000005,
     1.7777777777777777,
     4,
     {2.7777777777777777, 2.2222222222222223, 2.2222222222222223, 1.7777777777777777},
     {0.30000000000000016, -0.30000000000000016, -0.30000000000000016, 0.30000000000000016}},
    {"ZeroCell",
     {{10, 0}, {3, 7}},
     {10.76923076923077, 0.0010320139151629947},
     {13.680579520287431, 0.00021668372746184921},
     Test{7.9120879120879124, 0.0049105561621726485},
     0.0030959752321981443,
     0.73379938570534287,
     3.5,
     2,
     {6.5, 3.5, 6.5, 3.5},
     {3.2816506165694679, -3.2816506165694679, -3.2816506165694679, 3.2816506165694679}},
    {"PValueNear1e300",
     {{914, 86}, {86, 914}},
     {1371.1679999999999, 3.870173972308727e-300},
     {1599.8516454588121, 0},
     Test{1367.8579999999999, 2.0277383691042202e-299},
     0,
     0.82799999999999996,
     500,
     0,
     {500, 500, 500, 500},
     {37.029285707396518, -37.029285707396518, -37.029285707396518, 37.029285707396518}},
    {"ThreeByFour",
     {{20, 15, 30, 5}, {10, 25, 12, 18}, {7, 9, 20, 30}},
     {40.581270620385233, 3.5010098535688374e-07},
     {42.830120088763358, 1.2602912792287433e-07},
     std::nullopt,
     std::nullopt,
     0.3177238335080762,
     11.965174129353233,
     0,
     {12.885572139303482, 17.064676616915424, 21.592039800995025, 18.457711442786071, 11.965174129353233, 15.845771144278608, 20.049751243781095, 17.139303482587064, 12.149253731343284, 16.089552238805972, 20.35820895522388, 17.402985074626866},
     {2.7178570605919243, -0.71193709738417676, 2.6952361351209624, -4.5218050841640549, -0.76462097219550496, 3.2149178888191177, -2.628131966025538, 0.29454333973067032, -1.9956149116930249, -2.4800144258163637, -0.11648994178946336, 4.2939213515864063}},
    {"ZeroCellsTwoByThree",
     {{5, 0, 3}, {2, 4, 0}},
     {8.1666666666666661, 0.016851201259947511},
     {10.745652691419606, 0.004640995697856698},
     std::nullopt,
     std::nullopt,
     0.76376261582597327,
     1.2857142857142858,
     6,
     {4, 2.2857142857142856, 1.7142857142857142, 3, 1.7142857142857142, 1.2857142857142858},
     {1.0801234497346435, -2.7325202042558931, 1.6922282244532987, -1.0801234497346435, 2.7325202042558931, -1.6922282244532987}},
    {"Thousands",
     {{1200, 1100}, {980, 1321}},
     {42.375514604758649, 7.5327203111865419e-11},
     {42.441463663483631, 7.2829582355968633e-11},
     Test{41.991982306023196, 9.1648427535588982e-11},
     8.0433636631287951e-11,
     0.095969089836434374,
     1089.7630949793522,
     0,
     {1089.7630949793522, 1210.2369050206478, 1090.2369050206478, 1210.7630949793522},
     {6.5096478095791515, -6.5096478095791515, -6.5096478095791515, 6.5096478095791515}},
};
// clang-format on

void expectTest(const ChiSquareTest& actual, const Test& reference, int32_t df) {
    // df must match exactly; a missing p-value stops this helper before it is read.
    EXPECT_TRUE(near(actual.statistic, reference.statistic));
    EXPECT_EQ(actual.df, df);
    ASSERT_TRUE(actual.pValue.has_value());
    EXPECT_TRUE(near(*actual.pValue, reference.pValue));
}

void expectAllNear(const std::vector<double>& actual, const std::vector<double>& reference) {
    // The sizes are checked first, so the loop below never reads past either vector.
    ASSERT_EQ(actual.size(), reference.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_TRUE(near(actual[i], reference[i])) << "cell " << i;
    }
}

// One instance per reference table below.
class IndependenceStatisticsReference : public testing::TestWithParam<StatisticsCase> {};

TEST_P(IndependenceStatisticsReference, MatchesReferenceValues) {
    const StatisticsCase& c = GetParam();
    // The statistics are formed from the flattened table, and rows and cols must echo its shape.
    const IndependenceStatistics s = independenceStatistics(tableOf(c.rows));
    const int32_t rows = int32_t(c.rows.size());
    const int32_t cols = int32_t(c.rows.front().size());
    EXPECT_EQ(s.rows, rows);
    EXPECT_EQ(s.cols, cols);
    int64_t total = 0;
    for (const auto& row : c.rows) {
        for (int32_t count : row) {
            total += count;
        }
    }
    EXPECT_EQ(s.total, total);
    // A 3 x 4 table gives (3 - 1)(4 - 1) = 6; Yates' test below is checked with 1.
    const int32_t df = (rows - 1) * (cols - 1);
    expectTest(s.pearson, c.pearson, df);
    expectTest(s.likelihoodRatio, c.likelihoodRatio, df);
    // Yates' correction and Fisher's p-value must be present exactly when the reference gives
    // them.
    ASSERT_EQ(s.yates.has_value(), c.yates.has_value());
    if (c.yates) {
        expectTest(*s.yates, *c.yates, 1);
    }
    ASSERT_EQ(s.fisherExactPValue.has_value(), c.fisher.has_value());
    if (c.fisher) {
        EXPECT_TRUE(near(*s.fisherExactPValue, *c.fisher));
    }
    // Every reference table has at least two rows and two columns, so Cramér's V must be present.
    ASSERT_TRUE(s.cramersV.has_value());
    EXPECT_TRUE(near(*s.cramersV, c.cramersV));
    EXPECT_TRUE(near(s.minExpected, c.minExpected));
    EXPECT_EQ(s.expectedBelow5, c.expectedBelow5);
    expectAllNear(s.expected, c.expected);
    expectAllNear(s.adjustedResiduals, c.adjustedResiduals);
}

INSTANTIATE_TEST_SUITE_P(Tables, IndependenceStatisticsReference,
                         testing::ValuesIn(statisticsCases), test::CaseName());

// The report's statistic, to the last bit: the same sums in the same order.
TEST(IndependenceStatistics, PearsonIsTheReportStatistic) {
    const CountTable table =
        CountTable{test::workedRowCount, test::workedColCount, test::workedCounts};
    // 4.77272727... = 105 / 22, which the report writes as 4.77.
    EXPECT_TRUE(near(independenceStatistics(table).pearson.statistic, 105.0 / 22.0, 1e-15));
}

// Counts near 2^31: totals beyond 32 bits, products of totals beyond 64 bits, and observed and
// expected counts that agree to five digits, so that a statistic formed in double or from
// ln(o / e) directly loses most of its digits. Exact values at 50 digits.
TEST(IndependenceStatistics, CountsNear2To31) {
    const IndependenceStatistics s =
        independenceStatistics(tableOf({{2147483647, 2147480000}, {2147400000, 2147483647}}));
    // The four counts sum to 8589847294, about four times INT32_MAX, so the total must be held in
    // 64 bits.
    EXPECT_EQ(s.total, 8589847294);
    expectTest(s.pearson, {0.88713713487297932641, 0.34625429808390233839}, 1);
    expectTest(s.likelihoodRatio, {0.88713713488825057256, 0.3462542980797513666}, 1);
    ASSERT_TRUE(s.yates.has_value());
    expectTest(*s.yates, {0.88709648514215500798, 0.34626534757732950491}, 1);
    // The binomial densities behind Fisher's test lose digits at totals this large.
    ASSERT_TRUE(s.fisherExactPValue.has_value());
    EXPECT_TRUE(near(*s.fisherExactPValue, 0.34625841440129261264, 1e-9));
    ASSERT_TRUE(s.cramersV.has_value());
    EXPECT_TRUE(near(*s.cramersV, 0.000010162549121703097638));
    EXPECT_TRUE(near(s.minExpected, 2147421823.6862664079));
    expectAllNear(s.expected, {2147461823.3137335921, 2147501823.6862664079, 2147421823.6862664079,
                               2147461823.3137335921});
    expectAllNear(s.adjustedResiduals, {0.94187957556843715986, -0.94187957556843715986,
                                        -0.94187957556843715986, 0.94187957556843715986});
}

// A single row of counts near 2^31 (found by fuzzing): each expected count rounds next to its
// count, and the rounding residues once summed to a G of -2.5e-29.
TEST(IndependenceStatistics, LikelihoodRatioIsNeverNegative) {
    const IndependenceStatistics s = independenceStatistics(tableOf(
        {{939524095, 1768515855, 1768515945, 1768515945, 1768505193, 1768516969, 1768515945}}));
    // G may not go below 0 and must stay within rounding distance of it: with a single row each
    // expected count equals its count, so the exact value is 0.
    EXPECT_GE(s.likelihoodRatio.statistic, 0);
    EXPECT_LT(s.likelihoodRatio.statistic, 1e-20);
}

// Tables with one row or one column, so (rows - 1)(cols - 1) is 0.
struct NoFreedomCase {
    const char* name;
    std::vector<std::vector<int32_t>> rows;
};

const NoFreedomCase noFreedomCases[] = {
    {"SingleRow", {{1, 2, 3}}},
    {"SingleColumn", {{4}, {5}, {6}}},
    {"SingleCell", {{7}}},
};

class IndependenceStatisticsNoFreedom : public testing::TestWithParam<NoFreedomCase> {};

// Every expected count equals its count: the statistics are 0, and what needs df > 0 or two
// rows and two columns is undefined.
TEST_P(IndependenceStatisticsNoFreedom, UndefinedValuesAreAbsent) {
    const CountTable table = tableOf(GetParam().rows);
    const IndependenceStatistics s = independenceStatistics(table);
    // Both tests are copied into the list and checked alike.
    for (const ChiSquareTest& test : {s.pearson, s.likelihoodRatio}) {
        EXPECT_EQ(test.statistic, 0);
        EXPECT_EQ(test.df, 0);
        EXPECT_EQ(test.pValue, std::nullopt);
    }
    EXPECT_EQ(s.yates.has_value(), false);
    EXPECT_EQ(s.fisherExactPValue, std::nullopt);
    EXPECT_EQ(s.cramersV, std::nullopt);
    EXPECT_TRUE(s.adjustedResiduals.empty());
    // With one row or one column, each expected count is the row total times the column total over
    // the total, which is the count itself, so the comparison is exact.
    ASSERT_EQ(s.expected.size(), table.counts.size());
    for (size_t i = 0; i < s.expected.size(); ++i) {
        EXPECT_EQ(s.expected[i], table.counts[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, IndependenceStatisticsNoFreedom, testing::ValuesIn(noFreedomCases),
                         test::CaseName());

struct RefusalCase {
    const char* name;
    std::vector<std::vector<int32_t>> rows;
};

// A zero row total, a zero column total, a zero grand total and a table with no cells; each one
// must be refused.
const RefusalCase zeroTotalCases[] = {
    {"ZeroRow", {{1, 2}, {0, 0}, {3, 4}}},
    {"ZeroColumn", {{1, 0, 2}, {3, 0, 4}}},
    {"AllZero", {{0, 0}, {0, 0}}},
    {"NoCells", {}},
};

class IndependenceStatisticsZeroTotal : public testing::TestWithParam<RefusalCase> {};

TEST_P(IndependenceStatisticsZeroTotal, IsTheReportsInvalidOperation) {
    // The refusal must be EInvalidOp, the report's invalid-operation error.
    EXPECT_THROW(independenceStatistics(tableOf(GetParam().rows)), EInvalidOp);
}

INSTANTIATE_TEST_SUITE_P(Tables, IndependenceStatisticsZeroTotal, testing::ValuesIn(zeroTotalCases),
                         test::CaseName());

struct NegativeCase {
    const char* name;
    std::vector<std::vector<int32_t>> rows;
    std::u16string message;
};

// The message names the cell as Cells[column,row], both counted from 1: -3 in the second row,
// first column gives Cells[1,2]. Smallest writes INT32_MIN as -2147483647 - 1 because the literal
// 2147483648 does not fit int32_t, and its negation could not narrow into the braces.
const NegativeCase negativeCases[] = {
    {"Single", {{1, 2}, {-3, 4}}, u"Error ===>  Cells[1,2] = -3"},
    // Reading order is row by row: the first negative count of row 1 wins over column 1.
    {"FirstInReadingOrder", {{1, 2, -5}, {-3, 4, 1}}, u"Error ===>  Cells[3,1] = -5"},
    // A negative count that leaves every total positive, or makes one zero, is still named.
    {"TotalsStillPositive", {{5, -1}, {3, 4}}, u"Error ===>  Cells[2,1] = -1"},
    {"BeforeZeroTotal", {{1, -1}, {0, 0}}, u"Error ===>  Cells[2,1] = -1"},
    {"Smallest", {{-2147483647 - 1}}, u"Error ===>  Cells[1,1] = -2147483648"},
};

class IndependenceStatisticsNegative : public testing::TestWithParam<NegativeCase> {};

TEST_P(IndependenceStatisticsNegative, NamesTheCell) {
    // raisedBy runs the call and hands back the ENegativeCount it threw, or nothing if none was
    // thrown; the exception and the cell it carries must both give the expected message.
    const auto error =
        test::raisedBy<ENegativeCount>([] { independenceStatistics(tableOf(GetParam().rows)); });
    ASSERT_TRUE(error) << "no exception";
    EXPECT_EQ(error->message(), GetParam().message);
    EXPECT_EQ(error->cell().message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Tables, IndependenceStatisticsNegative, testing::ValuesIn(negativeCases),
                         test::CaseName());

// One point of the chi-square upper tail, with R's value for it.
struct TailCase {
    const char* name;
    double x;
    int32_t df;
    double pValue; // R: pchisq(x, df, lower.tail = FALSE)
};

// References below the smallest double are 0, which near requires exactly; the others run from p =
// 1 at x = 0 down to about 1e-306, and out to a million degrees of freedom.
const TailCase tailCases[] = {
    {"AtZero", 0, 1, 1},
    {"Half", 0.5, 1, 0.47950012218695348},
    {"FivePercentPoint", 3.841458820694124, 1, 0.049999999999999975},
    {"Near1e300", 1371.1679999999999, 1, 3.870173972308727e-300},
    {"Below1e300", 1375, 1, 5.6887536296002164e-301},
    {"Near1e306", 1400, 1, 2.1010145162641344e-306},
    {"BelowDoubleRange", 1500, 1, 0},
    {"FarBelowDoubleRange", 2000, 1, 0},
    {"TwoDegrees", 10, 2, 0.006737946999085467},
    {"TenDegreesNear1e292", 1390, 10, 1.430758001751815e-292},
    {"ManyDegreesSmallStatistic", 100, 1000, 1},
    {"ManyDegreesMedian", 1000, 1000, 0.49405285382923969},
    {"MillionDegrees", 1002000, 1000000, 0.078718661386129637},
    {"MillionDegreesFarTail", 1035000, 1000000, 1.6907884507015024e-132},
    {"MillionDegreesBelowRange", 5e6, 999999, 0},
};

class ChiSquareUpperTail : public testing::TestWithParam<TailCase> {};

TEST_P(ChiSquareUpperTail, MatchesR) {
    const TailCase& c = GetParam();
    // The comparison is relative, so 5.7e-301 is checked to twelve digits just as 0.49 is.
    EXPECT_TRUE(near(chiSquareUpperTail(c.x, c.df), c.pValue));
}

INSTANTIATE_TEST_SUITE_P(Values, ChiSquareUpperTail, testing::ValuesIn(tailCases),
                         test::CaseName());

// A 2 x 2 table [[a, b], [c, d]] and its two-sided Fisher p-value.
struct FisherCase {
    const char* name;
    int64_t a, b, c, d;
    double pValue; // R: fisher.test(rbind(c(a, b), c(c, d)))$p.value, or exact where noted
};

const FisherCase fisherCases[] = {
    {"TeaTasting", 3, 1, 1, 3, 0.48571428571428582},
    // Every table with the margins is as probable as this one.
    {"AllTablesEquallyProbable", 2, 2, 2, 2, 1},
    {"TwoTablesTie", 1, 0, 0, 1, 1},
    {"ExtremeTable", 0, 5, 5, 0, 0.0079365079365079395},
    {"SevenThree", 7, 3, 2, 8, 0.069778518694927336},
    {"Hundreds", 500, 400, 300, 600, 2.5272458336207786e-21},
    {"NearTheMode", 40, 60, 55, 45, 0.047165485383019262},
    // R sums in double and is 8e-14 off here; the exact sum (rational arithmetic) instead.
    {"FarTailSkewedMargins", 1, 30000, 40, 20, 1.0906576892272517893e-114},
};

class FisherExact : public testing::TestWithParam<FisherCase> {};

TEST_P(FisherExact, MatchesReference) {
    const FisherCase& c = GetParam();
    EXPECT_TRUE(near(fisherExact2x2(c.a, c.b, c.c, c.d), c.pValue));
    // Two-sided: the transposed and the mirrored tables have the same p-value.
    EXPECT_TRUE(near(fisherExact2x2(c.a, c.c, c.b, c.d), c.pValue));
    // The call above passes (a, c, b, d), the transposed table; this one passes (b, a, d, c), the
    // table with its two columns swapped.
    EXPECT_TRUE(near(fisherExact2x2(c.b, c.a, c.d, c.c), c.pValue));
}

INSTANTIATE_TEST_SUITE_P(Tables, FisherExact, testing::ValuesIn(fisherCases), test::CaseName());

} // namespace
} // namespace chisq
