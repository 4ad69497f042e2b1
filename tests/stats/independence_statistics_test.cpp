// The tests of independence against reference values: R 4.2 (chisq.test, fisher.test, pchisq)
// where its double arithmetic is accurate; exact values for counts near 2^31, where R's sums in
// double lose digits, and for what R does not give directly: tests/stats/statistics_references.py
// forms them with exact rational arithmetic and mpmath at 60 digits, and prints them as below.

#include "stats/independence_statistics.h"
#include "support/expected_error.h"
#include "support/named_cases.h"
#include "support/worked_example.h"

#include <cmath>
#include <gtest/gtest.h>

namespace chisq {
namespace {

using test::PrintTo;

// Checks the independence statistics of count tables against reference values. Each case builds a
// CountTable from nested rows, computes CellStatistics and IndependenceStatistics from it, and
// compares every field through near, within a relative tolerance. Further suites cover: 2 × 2
// tables with counts near 2^31 at 1e-9, the linear-by-linear test, tables with no degrees of
// freedom, even tables with thousands of degrees, refusal of zero totals and negative counts, the
// chi-square upper tail alone, and Fisher's exact test in its three p-values and across growing
// totals. Any check that passes no tolerance of its own uses this relative 1e-12.
constexpr double tolerance = 1e-12;

// Flattens the rows into counts in reading order, row by row, and takes the column count from the
// first row alone. An empty list gives a table of 0 rows, 0 columns and no counts, which the
// NoCells refusal case relies on.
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
    // The bound is relative to the reference, so a reference of 0.5 at 1e-12 accepts 0.5 ± 5e-13.
    // A NaN actual fails both branches, because every comparison with it is false.
    if (reference == 0 ? actual == 0
                       : std::fabs(actual - reference) <= relative * std::fabs(reference)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << actual << " is not within " << relative << " of " << reference;
}

// One reference chi-square result: its statistic and its upper-tail p-value. The degrees of
// freedom are checked separately by the callers.
struct Test {
    double statistic;
    double pValue;
};

// One table with every reference the general suite checks. yates and fisher are set only for the 2
// × 2 tables and must be absent otherwise. expectedBelow5 counts the cells with an expected count
// below 5: TeaTasting's four 2s give 4, and Textbook's smallest, 5.79, gives 0. expected and
// adjustedResiduals list the cells row by row.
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
    // The degrees of freedom come from the caller rather than from the case. The ASSERT on the
    // p-value leaves only this helper, so the caller's later checks still run.
    EXPECT_TRUE(near(actual.statistic, reference.statistic));
    EXPECT_EQ(actual.df, df);
    ASSERT_TRUE(actual.pValue.has_value());
    EXPECT_TRUE(near(*actual.pValue, reference.pValue));
}

// A size mismatch stops the helper before any indexing. Each failing cell reports its index in
// reading order.
void expectAllNear(const std::vector<double>& actual, const std::vector<double>& reference,
                   double relative = tolerance) {
    ASSERT_EQ(actual.size(), reference.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_TRUE(near(actual[i], reference[i], relative)) << "cell " << i;
    }
}

// The expected counts and adjusted residuals of every cell, row by row, as the JSON writes them.
struct CellValues {
    // Filled for every cell, whether or not the residuals are defined.
    std::vector<double> expected;
    // Left empty when the table's residuals are undefined. A case with reference residuals then
    // fails the size assertion in expectAllNear.
    std::vector<double> adjustedResiduals;
};

// Walks the cells with 1-based row and column indices, in the same reading order as the
// references. It reads each deviation once and passes it to the residuals, so both vectors line up
// cell by cell.
CellValues cellValues(const CellStatistics& cells) {
    CellValues values;
    // The residual calculator is built from the cells only when residualsDefined() holds.
    // Otherwise the optional stays empty and the loop records expected counts alone.
    const std::optional<AdjustedResiduals> residuals =
        cells.residualsDefined() ? std::optional<AdjustedResiduals>(cells) : std::nullopt;
    for (int32_t r = 1; r <= cells.table().rows; ++r) {
        for (int32_t c = 1; c <= cells.table().cols; ++c) {
            const CellDeviation cell = cells.deviation(r, c);
            values.expected.push_back(static_cast<double>(cell.expected));
            if (residuals) {
                values.adjustedResiduals.push_back(static_cast<double>(residuals->at(cell, r, c)));
            }
        }
    }
    return values;
}

class IndependenceStatisticsReference : public testing::TestWithParam<StatisticsCase> {};

// The case runs one CellStatistics through independenceStatistics, then checks the shape, total,
// each test with its df, the optional 2 × 2 results, Cramér's V, the expected-count summary and
// the per-cell values.
TEST_P(IndependenceStatisticsReference, MatchesReferenceValues) {
    const StatisticsCase& c = GetParam();
    const CountTable table = tableOf(c.rows);
    const CellStatistics cells(table);
    const IndependenceStatistics s = independenceStatistics(cells);
    const int32_t rows = int32_t(c.rows.size());
    const int32_t cols = int32_t(c.rows.front().size());
    EXPECT_EQ(s.rows, rows);
    EXPECT_EQ(s.cols, cols);
    // The total is summed in int64_t, so counts near 2^31 could not overflow it.
    int64_t total = 0;
    for (const auto& row : c.rows) {
        for (int32_t count : row) {
            total += count;
        }
    }
    EXPECT_EQ(s.total, total);
    // Textbook's 2 × 2 gives 1; ThreeByFour gives 2 × 3 = 6.
    const int32_t df = (rows - 1) * (cols - 1);
    expectTest(s.pearson, c.pearson, df);
    expectTest(s.likelihoodRatio, c.likelihoodRatio, df);
    // Yates' correction must appear exactly when the reference has it; here that is for the 2 × 2
    // cases only. Checking presence first keeps the dereference below safe from an empty optional.
    ASSERT_EQ(s.yates.has_value(), c.yates.has_value());
    if (c.yates) {
        // The corrected test is always checked against one degree of freedom.
        expectTest(*s.yates, *c.yates, 1);
    }
    ASSERT_EQ(s.fisherExact.has_value(), c.fisher.has_value());
    if (c.fisher) {
        EXPECT_TRUE(near(s.fisherExact->pValue, *c.fisher));
    }
    // Every case in this suite has at least two rows and two columns, so Cramér's V must be
    // defined for each.
    ASSERT_TRUE(s.cramersV.has_value());
    EXPECT_TRUE(near(*s.cramersV, c.cramersV));
    EXPECT_TRUE(near(s.minExpected, c.minExpected));
    EXPECT_EQ(s.expectedBelow5, c.expectedBelow5);
    const CellValues values = cellValues(cells);
    expectAllNear(values.expected, c.expected);
    expectAllNear(values.adjustedResiduals, c.adjustedResiduals);
}

INSTANTIATE_TEST_SUITE_P(Tables, IndependenceStatisticsReference,
                         testing::ValuesIn(statisticsCases), test::CaseName());

// The worked example's statistic is 105 / 22, which the report writes as 4.77.
TEST(IndependenceStatistics, PearsonOfTheWorkedExample) {
    const CountTable table =
        CountTable{test::workedRowCount, test::workedColCount, test::workedCounts};
    // The worked example needs a tolerance of 1e-15, tighter than the default, because its
    // reference 105 / 22 (about 4.7727) is exact.
    EXPECT_TRUE(near(independenceStatistics(table).pearson.statistic, 105.0 / 22.0, 1e-15));
}

// Every statistic of a 2 × 2 table, including Fisher's three p-values, both effect sizes and the
// linear-by-linear test, for tables whose exact values come from rational arithmetic.
struct ExactCase {
    const char* name;
    std::vector<std::vector<int32_t>> rows;
    Test pearson;
    Test likelihoodRatio;
    Test yates;
    FisherExactTest fisher;
    double cramersV;
    double minExpected;
    std::vector<double> expected;
    std::vector<double> adjustedResiduals;
    EffectSize oddsRatio;
    EffectSize relativeRisk;
    Test linearByLinear;
};

// 2^31 - 1, the largest count an int32_t cell can hold. The cases below use it and its near
// neighbours.
constexpr int32_t m = 2147483647;

// Counts near 2^31: totals beyond 32 bits, products of totals beyond 64 bits, and observed and
// expected counts that agree to five digits or more. In the first three |ad - bc| is 1 or 2, so
// o - e is about 1e-10 of the counts: formed as o - T U / N it would be all rounding.
// clang-format off
const ExactCase exactCases[] = {
    {"NearIndependenceMillion",
     {{1000000007, 1000000006}, {1000000006, 1000000005}},
     {2.4999999550000005412e-28, 0.99999999999998738434},
     {2.4999999550000005412e-28, 0.99999999999998738434},
     {0, 1},
     {1, 0.50001261566256358054, 0.50001261566257619621},
     2.4999999700000002706e-19,
     1000000005.0000000002,
     {1000000007.0000000002, 1000000005.9999999997, 1000000005.9999999997, 1000000005.0000000002},
     {-1.5811388158539403024e-14, 1.5811388158539403024e-14, 1.5811388158539403024e-14, -1.5811388158539403024e-14},
     {0.999999999999999999, 0.99987604867651111321, 1.000123966689324095},
     {0.9999999999999999995, 0.99993802241767618716, 1.0000619814237826069},
     {2.4999999543750005562e-28, 0.99999999999998738434}},
    {"NearIndependenceMax",
     {{m, m - 1}, {m - 1, m - 2}},
     {2.5243549037602038957e-29, 0.99999999999999599119},
     {2.5243549037602038957e-29, 0.99999999999999599119},
     {0, 1},
     {1, 0.50000860884984786769, 0.50000860884985187649},
     5.4210108725249417713e-20,
     2147483645.0000000001,
     {2147483647.0000000001, 2147483645.9999999999, 2147483645.9999999999, 2147483645.0000000001},
     {-5.0242958748069404433e-15, 5.0242958748069404433e-15, 5.0242958748069404433e-15, -5.0242958748069404433e-15},
     {0.99999999999999999978, 0.99991541472103040343, 1.0000845924342442454},
     {0.99999999999999999989, 0.99995770646615354571, 1.0000422953226651148},
     {2.5243549034663303069e-29, 0.99999999999999599119}},
    {"NearIndependenceTwoApart",
     {{m, m - 2}, {m - 1, m - 3}},
     {1.0097419622093781719e-28, 0.99999999999999198238},
     {1.0097419622093781719e-28, 0.99999999999999198238},
     {0, 1},
     {1, 0.50000860884984686548, 0.5000086088498548831},
     1.0842021750098593353e-19,
     2147483644.0000000002,
     {2147483647.0000000002, 2147483644.9999999998, 2147483645.9999999998, 2147483644.0000000002},
     {-1.0048591753123311019e-14, 1.0048591753123311019e-14, 1.0048591753123311019e-14, -1.0048591753123311019e-14},
     {0.99999999999999999957, 0.99991541472102055661, 1.0000845924342540935},
     {0.99999999999999999978, 0.99995770646615846911, 1.0000422953226601907},
     {1.0097419620918287362e-28, 0.99999999999999198238}},
    {"CountsNear2To31",
     {{m, 2147480000}, {2147400000, m}},
     {0.88713713487297932641, 0.34625429808390233839},
     {0.88713713488825057256, 0.3462542980797513666},
     {0.88709648514215500798, 0.34626534757732950491},
     {0.34625841440129261264, 0.8268783755922085836, 0.17313267378892889318},
     1.0162549121703097638e-5,
     2147421823.6862664079,
     {2147461823.3137335921, 2147501823.6862664079, 2147421823.6862664079, 2147461823.3137335921},
     {0.94187957556843715986, -0.94187957556843715986, -0.94187957556843715986, 0.94187957556843715986},
     {1.0000406510227221706, 0.99995606187548690724, 1.0001252473255956694},
     {1.000020325494102001, 0.99997803049180512181, 1.0000626222853054008},
     {0.88713713476970192176, 0.34625429811197480803}},
};
// clang-format on

// Every field within 1e-9 of the exact value; Boost's binomial densities behind Fisher's test
// lose digits at totals this large, and nothing else comes near that bound.
constexpr double exactTolerance = 1e-9;

// The degrees of freedom are fixed at 1 because every exact case is 2 × 2.
void expectNearTest(const ChiSquareTest& actual, const Test& reference) {
    EXPECT_TRUE(near(actual.statistic, reference.statistic, exactTolerance));
    EXPECT_EQ(actual.df, 1);
    ASSERT_TRUE(actual.pValue.has_value());
    EXPECT_TRUE(near(*actual.pValue, reference.pValue, exactTolerance));
}

// Both interval bounds must be defined before they are dereferenced. None of the exact cases has a
// zero cell, so no bound is infinite or missing.
void expectNearEffect(const EffectSize& actual, const EffectSize& reference) {
    EXPECT_TRUE(near(actual.estimate, reference.estimate, exactTolerance));
    ASSERT_TRUE(actual.ciLow && actual.ciHigh);
    EXPECT_TRUE(near(*actual.ciLow, *reference.ciLow, exactTolerance));
    EXPECT_TRUE(near(*actual.ciHigh, *reference.ciHigh, exactTolerance));
}

class IndependenceStatisticsExact : public testing::TestWithParam<ExactCase> {};

TEST_P(IndependenceStatisticsExact, EveryFieldWithin1e9) {
    const ExactCase& c = GetParam();
    const CountTable table = tableOf(c.rows);
    const CellStatistics cells(table);
    const IndependenceStatistics s = independenceStatistics(cells);
    expectNearTest(s.pearson, c.pearson);
    expectNearTest(s.likelihoodRatio, c.likelihoodRatio);
    // Every optional result must be present before the dereferences that follow. A missing one
    // stops this case and leaves the others running.
    ASSERT_TRUE(s.yates && s.fisherExact && s.cramersV && s.oddsRatio && s.relativeRisk &&
                s.linearByLinear);
    expectNearTest(*s.yates, c.yates);
    EXPECT_TRUE(near(s.fisherExact->pValue, c.fisher.pValue, exactTolerance));
    // pLess and pGreater are checked against the exact tails as well, not only the two-sided
    // p-value.
    EXPECT_TRUE(near(s.fisherExact->pLess, c.fisher.pLess, exactTolerance));
    EXPECT_TRUE(near(s.fisherExact->pGreater, c.fisher.pGreater, exactTolerance));
    EXPECT_TRUE(near(*s.cramersV, c.cramersV, exactTolerance));
    EXPECT_TRUE(near(s.minExpected, c.minExpected, exactTolerance));
    const CellValues values = cellValues(cells);
    // At these totals the expected counts differ from the counts only in the tenth digit or
    // beyond. A relative 1e-9 on the residuals therefore still demands that o - e be formed
    // without cancellation.
    expectAllNear(values.expected, c.expected, exactTolerance);
    expectAllNear(values.adjustedResiduals, c.adjustedResiduals, exactTolerance);
    expectNearEffect(*s.oddsRatio, c.oddsRatio);
    expectNearEffect(*s.relativeRisk, c.relativeRisk);
    expectNearTest(*s.linearByLinear, c.linearByLinear);
}

INSTANTIATE_TEST_SUITE_P(Tables, IndependenceStatisticsExact, testing::ValuesIn(exactCases),
                         test::CaseName());

// A single row of counts near 2^31 (found by fuzzing): each expected count rounds next to its
// count, and the rounding residues once summed to a G of -2.5e-29. Every o - e is now exactly 0.
TEST(IndependenceStatistics, LikelihoodRatioOfASingleRowIsZero) {
    // The table has one row, so every expected count equals its count and df is 0. Both statistics
    // must come out as exact zeros, not as tiny negative residues.
    const IndependenceStatistics s = independenceStatistics(tableOf(
        {{939524095, 1768515855, 1768515945, 1768515945, 1768505193, 1768516969, 1768515945}}));
    EXPECT_EQ(s.likelihoodRatio.statistic, 0);
    EXPECT_EQ(s.pearson.statistic, 0);
}

// One table and its exact linear-by-linear result.
struct LinearCase {
    const char* name;
    std::vector<std::vector<int32_t>> rows;
    Test linearByLinear;
};

// Exact (statistics_references.py); the worked example's agrees with statsmodels' and jamovi's
// 4.3191 (p 0.0377).
const LinearCase linearCases[] = {
    {"Worked", {{5, 3, 2}, {1, 4, 6}}, {4.3191222570532915361, 0.037686356883221033115}},
    {"ThreeByFour",
     {{20, 15, 30, 5}, {10, 25, 12, 18}, {7, 9, 20, 30}},
     {20.166127613276274817, 7.0999088845118039312e-6}},
    {"Textbook", {{12, 5}, {3, 9}}, {5.6529411764705882353, 0.017426120590185653401}},
};

class LinearByLinear : public testing::TestWithParam<LinearCase> {};

TEST_P(LinearByLinear, MatchesExactValue) {
    const LinearCase& c = GetParam();
    const IndependenceStatistics s = independenceStatistics(tableOf(c.rows));
    ASSERT_TRUE(s.linearByLinear.has_value());
    // The linear-by-linear test has one degree of freedom whatever the table's shape, as the 2 × 3
    // and 3 × 4 cases show.
    expectTest(*s.linearByLinear, c.linearByLinear, 1);
}

INSTANTIATE_TEST_SUITE_P(Tables, LinearByLinear, testing::ValuesIn(linearCases), test::CaseName());

struct NoFreedomCase {
    const char* name;
    std::vector<std::vector<int32_t>> rows;
};

// A single row or column makes (rows - 1)(cols - 1) equal to 0, and a single cell is both at once.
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
    const CellStatistics cells(table);
    const IndependenceStatistics s = independenceStatistics(cells);
    // The loop copies both tests so the same checks apply to each.
    for (const ChiSquareTest& test : {s.pearson, s.likelihoodRatio}) {
        EXPECT_EQ(test.statistic, 0);
        EXPECT_EQ(test.df, 0);
        // With df 0 there is no distribution to take a tail from, so the p-value is absent rather
        // than 1.
        EXPECT_EQ(test.pValue, std::nullopt);
    }
    EXPECT_FALSE(s.yates.has_value());
    EXPECT_FALSE(s.fisherExact.has_value());
    EXPECT_EQ(s.cramersV, std::nullopt);
    EXPECT_FALSE(s.oddsRatio.has_value());
    EXPECT_FALSE(s.relativeRisk.has_value());
    EXPECT_FALSE(s.linearByLinear.has_value());
    // The residuals are undefined here, so cellValues leaves adjustedResiduals empty and only the
    // expected counts are compared.
    EXPECT_FALSE(cells.residualsDefined());
    const CellValues values = cellValues(cells);
    ASSERT_EQ(values.expected.size(), table.counts.size());
    for (size_t i = 0; i < values.expected.size(); ++i) {
        // For {1, 2, 3} the total is 6, each column total equals its count and the row total is 6,
        // so each expected count, 6 × c / 6, is the count itself.
        EXPECT_EQ(values.expected[i], table.counts[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, IndependenceStatisticsNoFreedom, testing::ValuesIn(noFreedomCases),
                         test::CaseName());

// A rows × cols table with the same count in every cell, except that cell (1, 1) may differ by one
// to make the statistic slightly positive.
struct EvenTableCase {
    const char* name;
    int32_t rows;
    int32_t cols;
    int32_t count;      // in every cell
    int32_t firstCount; // in cell (1, 1)
};

// The degrees of freedom are 60 × 60 = 3600 and 1 × 4999 = 4999. The third table holds 3721 cells
// of 2e9, a total of about 7.4e12.
const EvenTableCase evenTableCases[] = {
    {"EqualCounts61x61", 61, 61, 1, 1},
    {"EqualCounts2x5000", 2, 5000, 1, 1},
    // One count in 7.4e12 off: a statistic of about 5e-10.
    {"LargeCountsOneOff61x61", 61, 61, 2000000000, 2000000001},
};

class IndependenceStatisticsEvenTable : public testing::TestWithParam<EvenTableCase> {};

// Tables with thousands of degrees of freedom and a statistic of 0 or nearly 0 have p-values of
// 1; they are not refused.
TEST_P(IndependenceStatisticsEvenTable, PValuesAreOne) {
    const EvenTableCase& c = GetParam();
    // The size is multiplied in size_t, and the fill is done before the first cell is overwritten
    // below.
    CountTable table{c.rows, c.cols,
                     std::vector<int32_t>(size_t(c.rows) * size_t(c.cols), c.count)};
    table.counts[0] = c.firstCount;
    const IndependenceStatistics s = independenceStatistics(table);
    for (const ChiSquareTest& test : {s.pearson, s.likelihoodRatio}) {
        // Both the exact zero of the equal tables and the roughly 5e-10 of the one-off table fall
        // below this bound.
        EXPECT_LT(test.statistic, 1e-9);
        EXPECT_EQ(test.df, (c.rows - 1) * (c.cols - 1));
        // The p-value must be exactly 1. A large df with a statistic near 0 is answered, not
        // refused as out of range.
        EXPECT_EQ(test.pValue, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, IndependenceStatisticsEvenTable, testing::ValuesIn(evenTableCases),
                         test::CaseName());

struct RefusalCase {
    const char* name;
    std::vector<std::vector<int32_t>> rows;
};

// A row or column whose total is 0 gives zero expected counts, so each of these tables, including
// one with no cells, must be refused.
const RefusalCase zeroTotalCases[] = {
    {"ZeroRow", {{1, 2}, {0, 0}, {3, 4}}},
    {"ZeroColumn", {{1, 0, 2}, {3, 0, 4}}},
    {"AllZero", {{0, 0}, {0, 0}}},
    {"NoCells", {}},
};

class IndependenceStatisticsZeroTotal : public testing::TestWithParam<RefusalCase> {};

TEST_P(IndependenceStatisticsZeroTotal, IsTheReportsInvalidOperation) {
    // Only the exception's type is checked; its message is not.
    EXPECT_THROW(independenceStatistics(tableOf(GetParam().rows)), EInvalidOp);
}

INSTANTIATE_TEST_SUITE_P(Tables, IndependenceStatisticsZeroTotal, testing::ValuesIn(zeroTotalCases),
                         test::CaseName());

struct NegativeCase {
    const char* name;
    std::vector<std::vector<int32_t>> rows;
    std::u16string message;
};

// The message names the cell by column first, then row: -3 at row 2, column 1 reads Cells[1,2].
// The first negative count found row by row is the one reported.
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
    // The exception is caught by type, and its message must match both on the exception itself and
    // on the cell it reports.
    const auto error =
        test::raisedBy<ENegativeCount>([] { independenceStatistics(tableOf(GetParam().rows)); });
    ASSERT_TRUE(error) << "no exception";
    EXPECT_EQ(error->message(), GetParam().message);
    EXPECT_EQ(error->cell().message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Tables, IndependenceStatisticsNegative, testing::ValuesIn(negativeCases),
                         test::CaseName());

// One point of the chi-square upper tail, checked against R's pchisq.
struct TailCase {
    const char* name;
    double x;
    int32_t df;
    double pValue; // R: pchisq(x, df, lower.tail = FALSE)
};

// A tail below the smallest subnormal double must come out as exactly 0, since near demands an
// exact match for a reference of 0. At very large df a statistic near 0, even 5e-324, must give
// exactly 1.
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
    // From about 3,500 degrees on, the whole mass lies far above a statistic near 0.
    {"ZeroManyDegrees", 0, 3600, 1},
    {"ZeroTenMillionDegrees", 0, 10000000, 1},
    {"SmallestDoubleManyDegrees", 5e-324, 4999, 1},
    {"TinyManyDegrees", 5e-10, 3600, 1},
};

class ChiSquareUpperTail : public testing::TestWithParam<TailCase> {};

TEST_P(ChiSquareUpperTail, MatchesR) {
    const TailCase& c = GetParam();
    // The tail function is called on its own here, apart from any table.
    EXPECT_TRUE(near(chiSquareUpperTail(c.x, c.df), c.pValue));
}

INSTANTIATE_TEST_SUITE_P(Values, ChiSquareUpperTail, testing::ValuesIn(tailCases),
                         test::CaseName());

// One 2 × 2 table and its two-sided, lower and upper Fisher p-values, in that field order.
struct FisherCase {
    const char* name;
    int64_t a, b, c, d;
    // R: fisher.test(rbind(c(a, b), c(c, d)))$p.value; the one-sided ones exact (rational sums of
    // the hypergeometric probabilities), which R's alternative = "less" and "greater" agree with.
    FisherExactTest test;
};

// TwoTablesTie has margins of 1: a is 0 or 1 with probability 0.5 each, so the two-sided p is 1,
// P(a ≤ 1) is 1 and P(a ≥ 1) is 0.5. In ExtremeTable only 1 of 252 tables has a = 0, and a = 5 is
// equally probable, so the two-sided p is 2 / 252 and pLess is 1 / 252.
const FisherCase fisherCases[] = {
    {"TeaTasting",
     3,
     1,
     1,
     3,
     {0.48571428571428582, 0.98571428571428571429, 0.24285714285714285714}},
    // Every table with the margins is as probable as this one.
    {"AllTablesEquallyProbable", 2, 2, 2, 2, {1, 0.75714285714285714286, 0.75714285714285714286}},
    {"TwoTablesTie", 1, 0, 0, 1, {1, 1, 0.5}},
    {"ExtremeTable", 0, 5, 5, 0, {0.0079365079365079395, 0.003968253968253968254, 1}},
    {"SevenThree",
     7,
     3,
     2,
     8,
     {0.069778518694927336, 0.99726125267920933556, 0.034889259347463681829}},
    {"Hundreds", 500, 400, 300, 600, {2.5272458336207786e-21, 1, 1.2636229168104093945e-21}},
    {"NearTheMode",
     40,
     60,
     55,
     45,
     {0.047165485383019262, 0.023582742691509639808, 0.98838165003286094113}},
    // R sums in double and is 8e-14 off here; the exact sum (rational arithmetic) instead.
    {"FarTailSkewedMargins",
     1,
     30000,
     40,
     20,
     {1.0906576892272517893e-114, 1.0906576892272517893e-114, 1}},
};

class FisherExact : public testing::TestWithParam<FisherCase> {};

TEST_P(FisherExact, MatchesReference) {
    const FisherCase& c = GetParam();
    // The lambda checks one computed test against the case's two-sided p-value and against the
    // given lower and upper tails. This lets the mirrored table pass its tails swapped.
    const auto expectTest = [&](const FisherExactTest& actual, double less, double greater) {
        EXPECT_TRUE(near(actual.pValue, c.test.pValue));
        EXPECT_TRUE(near(actual.pLess, less));
        EXPECT_TRUE(near(actual.pGreater, greater));
    };
    expectTest(fisherExact2x2(c.a, c.b, c.c, c.d), c.test.pLess, c.test.pGreater);
    // The transposed table has the same first cell and distribution; the mirrored one counts
    // the first row's other column, so its tails change places.
    expectTest(fisherExact2x2(c.a, c.c, c.b, c.d), c.test.pLess, c.test.pGreater);
    // The mirrored first cell is b, the first row's total minus a, so b rises as a falls. Its
    // lower tail is a's upper tail and the reverse.
    expectTest(fisherExact2x2(c.b, c.a, c.d, c.c), c.test.pGreater, c.test.pLess);
}

INSTANTIATE_TEST_SUITE_P(Tables, FisherExact, testing::ValuesIn(fisherCases), test::CaseName());

// A table from one range of totals, its exact p-values, and the relative bound allowed for that
// range.
struct FisherAccuracyCase {
    const char* name;
    int64_t a, b, c, d;
    FisherExactTest exact; // statistics_references.fisher, 60 digits
    double bound;          // README's, for the total's range
};

// Fisher's p-values within the bounds README states for each range of totals, on the table where
// tests/stats/fisher_accuracy.py found the largest error among 200 of the range (the binomial
// densities behind them lose digits as the total grows, as R's phyper does).
const FisherAccuracyCase fisherAccuracyCases[] = {
    {"TotalNear7600",
     480,
     380,
     4340,
     2388,
     {8.0430835016156664006e-7, 4.8453887543911935495e-7, 9.9999966792964293042e-1},
     1e-15},
    {"TotalNear290Thousand",
     40634,
     32468,
     121237,
     95352,
     {6.65186539550925883e-2, 3.3404607128868784253e-2, 9.6723076983559607548e-1},
     2e-14},
    {"TotalNear2.8Million",
     478743,
     653704,
     720437,
     987721,
     {9.869325267916934967e-2, 9.5079727379003624e-1, 4.9453043299245941367e-2},
     2e-13},
    {"TotalNear22Million",
     10263552,
     7149839,
     2759636,
     1911110,
     {2.5002583917562422538e-8, 1.2528829507128805084e-8, 9.9999998754717545741e-1},
     1.5e-12},
};

class FisherAccuracy : public testing::TestWithParam<FisherAccuracyCase> {};

TEST_P(FisherAccuracy, WithinTheStatedBound) {
    const FisherAccuracyCase& c = GetParam();
    const FisherExactTest test = fisherExact2x2(c.a, c.b, c.c, c.d);
    // Each p-value is held to its case's own bound instead of the default 1e-12. The bounds grow
    // from 1e-15 to 1.5e-12 as the totals grow.
    EXPECT_TRUE(near(test.pValue, c.exact.pValue, c.bound));
    EXPECT_TRUE(near(test.pLess, c.exact.pLess, c.bound));
    EXPECT_TRUE(near(test.pGreater, c.exact.pGreater, c.bound));
}

INSTANTIATE_TEST_SUITE_P(Tables, FisherAccuracy, testing::ValuesIn(fisherAccuracyCases),
                         test::CaseName());

} // namespace
} // namespace chisq
