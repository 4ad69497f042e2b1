// The statistics for people to read.

#include "support/worked_example.h"
#include "table/statistics_text.h"

#include <gtest/gtest.h>

namespace chisq {
namespace {

TEST(StatisticsText, WorkedExample) {
    const IndependenceStatistics s = independenceStatistics(
        CountTable{test::workedRowCount, test::workedColCount, test::workedCounts});
    EXPECT_EQ(statisticsText(s),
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
                  u"クラメールの V  0.4767",
                  u"最小期待度数    2.857",
                  u"注意：期待度数が 5 未満のセルが 6 個あります（全 6 セルの 100.0%）。"
                  u"カイ二乗分布による p 値は近似が粗くなります。",
              }));
}

// A 2 x 2 table adds Yates' correction and Fisher's test; with every expected count 5 or more
// there is no warning, and tiny p-values are written with an exponent.
TEST(StatisticsText, TwoByTwoWithoutWarning) {
    const IndependenceStatistics s =
        independenceStatistics(CountTable{2, 2, {1200, 1100, 980, 1321}});
    const std::vector<std::u16string> lines = statisticsText(s);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(std::vector<std::u16string>(lines.end() - 10, lines.end()),
              (std::vector<std::u16string>{
                  u"イェーツの補正つきカイ二乗検定",
                  u"  統計量  41.9920",
                  u"  自由度  1",
                  u"  p 値    9.165e-11",
                  u"",
                  u"フィッシャーの正確確率検定（両側）",
                  u"  p 値    8.043e-11",
                  u"",
                  u"クラメールの V  0.0960",
                  u"最小期待度数    1090",
              }));
}

// What is undefined for a single row is shown as such, not as a number.
TEST(StatisticsText, UndefinedValues) {
    const std::vector<std::u16string> lines =
        statisticsText(independenceStatistics(CountTable{1, 3, {5, 6, 7}}));
    EXPECT_EQ(lines[5], u"  p 値    －");
    EXPECT_EQ(lines[10], u"  p 値    －");
    EXPECT_EQ(lines[12], u"クラメールの V  －");
    EXPECT_EQ(lines.size(), 14u);
}

} // namespace
} // namespace chisq
