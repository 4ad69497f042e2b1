// The statistics for people to read.

#include "stats/statistics_text.h"
#include "support/worked_example.h"
#include "textio/utf.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

namespace chisq {
namespace {

constexpr std::u16string_view hint = u"（モンテカルロ法の求め方）";

TEST(StatisticsText, WorkedExample) {
    const IndependenceStatistics s = independenceStatistics(
        CountTable{test::workedRowCount, test::workedColCount, test::workedCounts});
    EXPECT_EQ(statisticsText(s, hint),
              (std::vector<std::u16string>{
                  u"独立性のカイ二乗検定：2 行 × 3 列、総度数 21",
                  u"",
                  u"ピアソンのカイ二乗検定",
                  u"  統計量  4.7727",
                  u"  自由度  2",
                  u"  p 値    0.09196",
                  u"",
                  u"尤度比検定（G）",
                  u"  統計量  5.0997",
                  u"  自由度  2",
                  u"  p 値    0.07809",
                  u"",
                  u"線型と線型による連関（行と列に 1, 2, … のスコア）",
                  u"  統計量  4.3191",
                  u"  自由度  1",
                  u"  p 値    0.03769",
                  u"",
                  u"クラメールの V  0.4767",
                  u"最小期待度数    2.857",
                  u"注意：期待度数が 5 未満のセルが 6 個あります（全 6 セルの 100.0%）。"
                  u"カイ二乗分布による p 値は近似が粗くなります。",
                  u"（モンテカルロ法の求め方）",
                  u"",
                  u"セルごとの検定（調整済み標準化残差、両側 p 値）",
                  u"  行             列             度数 期待度数   残差    p 値 ホルム p",
                  u"  行カテゴリー 1 列カテゴリー 1    5    2.857  2.073 0.03821   0.2293",
                  u"  行カテゴリー 1 列カテゴリー 2    3    3.333 -0.309  0.7574        1",
                  u"  行カテゴリー 1 列カテゴリー 3    2     3.81 -1.628  0.1035    0.414",
                  u"  行カテゴリー 2 列カテゴリー 1    1    3.143 -2.073 0.03821   0.2293",
                  u"  行カテゴリー 2 列カテゴリー 2    4    3.667  0.309  0.7574        1",
                  u"  行カテゴリー 2 列カテゴリー 3    6     4.19  1.628  0.1035    0.414",
                  u"* ホルム法で 6 セル分を調整した p 値が 0.05 未満のセル",
              }));
}

// The lines before the cell tests' block.
std::vector<std::u16string> withoutCellTests(const std::vector<std::u16string>& lines) {
    const auto heading =
        std::find(lines.begin(), lines.end(), u"セルごとの検定（調整済み標準化残差、両側 p 値）");
    return std::vector<std::u16string>(lines.begin(), heading - (heading != lines.end() ? 1 : 0));
}

// A table of more than 50 cells lists the 50 of largest |residual|, largest first, says how many
// are left out, and marks those whose Holm p-value is below 0.05.
TEST(StatisticsText, LargeTableListsTheLargestResiduals) {
    CountTable table{8, 8, {}};
    for (int32_t r = 1; r <= 8; ++r) {
        for (int32_t c = 1; c <= 8; ++c) {
            table.counts.push_back(r == 3 && c == 5 ? 90 : 10 + (r * 7 + c * 3) % 5);
        }
    }
    const std::vector<std::u16string> lines = statisticsText(independenceStatistics(table));
    const std::vector<std::u16string> head = withoutCellTests(lines);
    ASSERT_EQ(lines.size(), head.size() + 2 + 1 + 50 + 2);
    EXPECT_EQ(lines[head.size() + 3].rfind(u"  行カテゴリー 3 列カテゴリー 5   90", 0), 0u)
        << utf16ToUtf8(lines[head.size() + 3]);
    EXPECT_EQ(lines[head.size() + 3].back(), u'*');
    EXPECT_EQ(lines[lines.size() - 2],
              u"|残差| の大きい 50 セルを大きい順に示します（残り 14 セルは省略）。");
    EXPECT_EQ(lines.back(), u"* ホルム法で 64 セル分を調整した p 値が 0.05 未満のセル");
}

// With a Monte-Carlo p-value its block follows Pearson's test, and the hint is not given.
TEST(StatisticsText, MonteCarloInsteadOfHint) {
    IndependenceStatistics s = independenceStatistics(
        CountTable{test::workedRowCount, test::workedColCount, test::workedCounts});
    s.monteCarlo = MonteCarloTest{0.10594702648675662, 2000, 3};
    const std::vector<std::u16string> lines = statisticsText(s, hint);
    EXPECT_EQ(std::vector<std::u16string>(lines.begin() + 6, lines.begin() + 11),
              (std::vector<std::u16string>{
                  u"",
                  u"モンテカルロ法によるピアソンのカイ二乗検定",
                  u"  p 値    0.1059",
                  u"  表の数  2000",
                  u"  シード  3",
              }));
    EXPECT_EQ(withoutCellTests(lines).back().rfind(u"注意：", 0), 0u);
}

// A 2 x 2 table adds Yates' correction, Fisher's test both ways and the effect sizes; with every
// expected count 5 or more there is no warning, and tiny p-values are written with an exponent.
TEST(StatisticsText, TwoByTwoWithoutWarning) {
    const IndependenceStatistics s =
        independenceStatistics(CountTable{2, 2, {1200, 1100, 980, 1321}});
    const std::vector<std::u16string> lines = withoutCellTests(statisticsText(s, hint));
    ASSERT_GE(lines.size(), 16u);
    EXPECT_EQ(std::vector<std::u16string>(lines.end() - 16, lines.end()),
              (std::vector<std::u16string>{
                  u"イェーツの補正つきカイ二乗検定",
                  u"  統計量  41.9920",
                  u"  自由度  1",
                  u"  p 値    9.165e-11",
                  u"",
                  u"フィッシャーの正確確率検定（両側）",
                  u"  p 値    8.043e-11",
                  u"",
                  u"フィッシャーの正確確率検定（片側）",
                  u"  p 値（オッズ比 < 1）  1",
                  u"  p 値（オッズ比 > 1）  4.437e-11",
                  u"",
                  u"クラメールの V  0.0960",
                  u"オッズ比        1.471（95% 信頼区間 1.309～1.652）",
                  u"相対リスク      1.225（95% 信頼区間 1.152～1.303）",
                  u"最小期待度数    1090",
              }));
}

// What is undefined for a single row is shown as such, not as a number; with no p-value there
// is nothing for the warning to be about, however small the expected counts.
TEST(StatisticsText, SingleRowHasNoPValueAndNoWarning) {
    const std::vector<std::u16string> lines =
        statisticsText(independenceStatistics(CountTable{1, 3, {1, 2, 3}}), hint);
    EXPECT_EQ(lines[5], u"  p 値    －");
    EXPECT_EQ(lines[10], u"  p 値    －");
    EXPECT_EQ(lines[12], u"クラメールの V  －");
    EXPECT_EQ(lines[13], u"最小期待度数    1");
    EXPECT_EQ(lines.size(), 14u);
}

// A p-value below the range of double is held as 0 and shown as below the smallest one shown.
TEST(StatisticsText, PValueBelowRange) {
    const IndependenceStatistics s = independenceStatistics(CountTable{2, 2, {1000, 1, 1, 1000}});
    ASSERT_EQ(s.likelihoodRatio.pValue, 0.0);
    const std::vector<std::u16string> lines = statisticsText(s);
    EXPECT_EQ(lines[10], u"  p 値    < 1e-300");
}

// Below the least normal double a p-value's digits are noise (Pearson's here is about 8.7e-324,
// held as 1e-323, Yates' as 6.4e-323): shown as one below the range is. The least normal double
// itself keeps its four digits.
TEST(StatisticsText, PValueBelowTheNormalRange) {
    IndependenceStatistics s = independenceStatistics(CountTable{2, 2, {740, 0, 0, 740}});
    ASSERT_GT(*s.pearson.pValue, 0.0);
    ASSERT_LT(*s.pearson.pValue, std::numeric_limits<double>::min());
    ASSERT_GT(*s.yates->pValue, 0.0);
    const std::vector<std::u16string> lines = statisticsText(s);
    for (size_t i : {5u, 10u, 15u, 20u}) {
        EXPECT_EQ(lines[i], u"  p 値    < 1e-300") << i;
    }
    s.pearson.pValue = std::numeric_limits<double>::min();
    EXPECT_EQ(statisticsText(s)[5], u"  p 値    2.225e-308");
}

// Zero cells: an infinite odds ratio and its undefined lower bound.
TEST(StatisticsText, InfiniteAndUndefinedEffects) {
    const std::vector<std::u16string> lines =
        statisticsText(independenceStatistics(CountTable{2, 2, {10, 0, 3, 7}}));
    const auto line = [&](std::u16string_view start) {
        for (const std::u16string& l : lines) {
            if (l.rfind(start, 0) == 0) {
                return l;
            }
        }
        return std::u16string();
    };
    EXPECT_EQ(line(u"オッズ比"), u"オッズ比        ∞（95% 信頼区間 －～∞）");
    EXPECT_EQ(line(u"相対リスク"), u"相対リスク      3.333（95% 信頼区間 1.293～8.591）");
}

} // namespace
} // namespace chisq
