#include "stats/statistics_text.h"

#include "table/row_column_editing.h"
#include "textio/utf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace chisq {

namespace {

// What stands for a value that is undefined (df = 0, a single row or column, 0 / 0).
constexpr std::u16string_view undefinedValue = u"－";
constexpr std::u16string_view infiniteValue = u"∞";
// A p-value below the range of double, which is held as 0, or below its normal range.
constexpr std::u16string_view belowRange = u"< 1e-300";

// Numbers are written without the locale, so that the decimal point is always ".".
std::u16string number(double value, std::chars_format format, int precision) {
    char digits[64];
    const std::to_chars_result end =
        std::to_chars(std::begin(digits), std::end(digits), value, format, precision);
    return utf8ToUtf16(std::string(digits, end.ptr));
}

std::u16string statistic(double value) {
    return number(value, std::chars_format::fixed, 4);
}

// Four significant digits, in exponent form below 1e-4.
std::u16string significant(double value) {
    return number(value, std::chars_format::general, 4);
}

// Below the least normal double (2.2e-308) a p-value has fewer bits than its four digits need,
// down to none: it is shown as one below the range of double is.
std::u16string pValue(double value) {
    return value < std::numeric_limits<double>::min() ? std::u16string(belowRange)
                                                      : significant(value);
}

std::u16string pValue(const std::optional<double>& value) {
    return value ? pValue(*value) : std::u16string(undefinedValue);
}

std::u16string effectValue(double value) {
    return std::isinf(value) ? std::u16string(infiniteValue) : significant(value);
}

std::u16string effectValue(const std::optional<double>& value) {
    return value ? effectValue(*value) : std::u16string(undefinedValue);
}

void addTest(std::vector<std::u16string>& lines, std::u16string_view title,
             const ChiSquareTest& test) {
    lines.emplace_back();
    lines.emplace_back(title);
    lines.push_back(u"  統計量  " + statistic(test.statistic));
    lines.push_back(u"  自由度  " + decimalText(test.df));
    lines.push_back(u"  p 値    " + pValue(test.pValue));
}

void addMonteCarlo(std::vector<std::u16string>& lines, const MonteCarloTest& test) {
    lines.emplace_back();
    lines.emplace_back(u"モンテカルロ法によるピアソンのカイ二乗検定");
    lines.push_back(u"  p 値    " + pValue(test.pValue));
    lines.push_back(u"  表の数  " + decimalText(test.replicates));
    lines.push_back(u"  シード  " + decimalText(int64_t(test.seed)));
}

void addFisher(std::vector<std::u16string>& lines, const FisherExactTest& test) {
    lines.emplace_back();
    lines.emplace_back(u"フィッシャーの正確確率検定（両側）");
    lines.push_back(u"  p 値    " + pValue(test.pValue));
    lines.emplace_back();
    lines.emplace_back(u"フィッシャーの正確確率検定（片側）");
    lines.push_back(u"  p 値（オッズ比 < 1）  " + pValue(test.pLess));
    lines.push_back(u"  p 値（オッズ比 > 1）  " + pValue(test.pGreater));
}

void addEffectSize(std::vector<std::u16string>& lines, std::u16string_view label,
                   const EffectSize& effect) {
    lines.push_back(std::u16string(label) + effectValue(effect.estimate) + u"（" +
                    number(100 * effectSizeConfidence, std::chars_format::general, 3) +
                    u"% 信頼区間 " + effectValue(effect.ciLow) + u"～" +
                    effectValue(effect.ciHigh) + u"）");
}

// The columns a fixed-width font gives a text: two for every character beyond ASCII (kana, kanji
// and the full-width signs this text uses).
size_t displayWidth(std::u16string_view text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) +
           2 * size_t(
                   std::count_if(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; }));
}

// The Holm-adjusted p-value below which a cell is marked.
constexpr double markedHolm = 0.05;
constexpr size_t cellColumns = 8;
using CellRow = std::array<std::u16string, cellColumns>;

CellRow cellRow(const CellTest& test) {
    return {rowLabel(test.row),
            columnLabel(test.col),
            decimalText(test.count),
            significant(test.expected),
            number(test.residual, std::chars_format::fixed, 3),
            pValue(test.pValue),
            pValue(test.pHolm),
            test.pHolm < markedHolm ? u"*" : u""};
}

// The rows as columns: labels to the left, numbers to the right, two blanks between.
void addAligned(std::vector<std::u16string>& lines, const std::vector<CellRow>& rows) {
    std::array<size_t, cellColumns> widths{};
    for (const CellRow& row : rows) {
        for (size_t i = 0; i < cellColumns; ++i) {
            widths[i] = std::max(widths[i], displayWidth(row[i]));
        }
    }
    for (const CellRow& row : rows) {
        std::u16string line = u" ";
        for (size_t i = 0; i < cellColumns; ++i) {
            const std::u16string padding(widths[i] - displayWidth(row[i]), u' ');
            line +=
                i < 2 || i + 1 == cellColumns ? u" " + row[i] + padding : u" " + padding + row[i];
        }
        line.erase(line.find_last_not_of(u' ') + 1);
        lines.push_back(std::move(line));
    }
}

void addCellTests(std::vector<std::u16string>& lines, const IndependenceStatistics& s) {
    lines.emplace_back();
    lines.emplace_back(u"セルごとの検定（調整済み標準化残差、両側 p 値）");
    std::vector<CellRow> rows{
        CellRow{u"行", u"列", u"度数", u"期待度数", u"残差", u"p 値", u"ホルム p", u""}};
    for (const CellTest& test : s.listedCells) {
        rows.push_back(cellRow(test));
    }
    addAligned(lines, rows);
    const int64_t leftOut = s.testedCells - int64_t(s.listedCells.size());
    if (leftOut > 0) {
        lines.push_back(u"|残差| の大きい " + decimalText(int64_t(s.listedCells.size())) +
                        u" セルを大きい順に示します（残り " + decimalText(leftOut) +
                        u" セルは省略）。");
    }
    lines.push_back(u"* ホルム法で " + decimalText(s.testedCells) +
                    u" セル分を調整した p 値が 0.05 未満のセル");
}

} // namespace

std::vector<std::u16string> statisticsText(const IndependenceStatistics& s,
                                           std::u16string_view simulationHint) {
    std::vector<std::u16string> lines;
    lines.push_back(u"独立性のカイ二乗検定：" + decimalText(s.rows) + u" 行 × " +
                    decimalText(s.cols) + u" 列、総度数 " + decimalText(s.total));
    addTest(lines, u"ピアソンのカイ二乗検定", s.pearson);
    if (s.monteCarlo) {
        addMonteCarlo(lines, *s.monteCarlo);
    }
    addTest(lines, u"尤度比検定（G）", s.likelihoodRatio);
    if (s.linearByLinear) {
        addTest(lines, u"線型と線型による連関（行と列に 1, 2, … のスコア）", *s.linearByLinear);
    }
    if (s.yates) {
        addTest(lines, u"イェーツの補正つきカイ二乗検定", *s.yates);
    }
    if (s.fisherExact) {
        addFisher(lines, *s.fisherExact);
    }
    lines.emplace_back();
    lines.push_back(u"クラメールの V  " +
                    (s.cramersV ? statistic(*s.cramersV) : std::u16string(undefinedValue)));
    if (s.oddsRatio) {
        addEffectSize(lines, u"オッズ比        ", *s.oddsRatio);
    }
    if (s.relativeRisk) {
        addEffectSize(lines, u"相対リスク      ", *s.relativeRisk);
    }
    lines.push_back(u"最小期待度数    " + significant(s.minExpected));
    // The warning is about the chi-square p-value, so only where one is shown.
    if (s.expectedBelow5 > 0 && s.pearson.pValue) {
        const int64_t cells = int64_t(s.rows) * s.cols;
        const double share = 100.0 * double(s.expectedBelow5) / double(cells);
        lines.push_back(u"注意：期待度数が 5 未満のセルが " + decimalText(s.expectedBelow5) +
                        u" 個あります（全 " + decimalText(cells) + u" セルの " +
                        number(share, std::chars_format::fixed, 1) +
                        u"%）。カイ二乗分布による p 値は近似が粗くなります。");
        if (!s.monteCarlo && !simulationHint.empty()) {
            lines.emplace_back(simulationHint);
        }
    }
    if (s.testedCells > 0) {
        addCellTests(lines, s);
    }
    return lines;
}

} // namespace chisq
