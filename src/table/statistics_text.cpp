/*
 * Turns the independence statistics into Japanese report lines. It starts with a heading giving
 * the table size and total, then one block per test, each opened by an empty line. A closing block
 * gives Cramér's V and the smallest expected count, plus a warning with their share when some
 * expected counts fall below 5.
 */
#include "table/statistics_text.h"

#include "textio/utf.h"

#include <charconv>

namespace chisq {

namespace {

// What stands for a value that is undefined (df = 0, a single row or column).
constexpr std::u16string_view undefinedValue = u"－";

// Numbers are written without the locale, so that the decimal point is always ".".
std::u16string number(double value, std::chars_format format, int precision) {
    char digits[64];
    const std::to_chars_result end =
        std::to_chars(std::begin(digits), std::end(digits), value, format, precision);
    // to_chars writes only ASCII, so converting it as UTF-8 keeps each character.
    return utf8ToUtf16(std::string(digits, end.ptr));
}

std::u16string statistic(double value) {
    // Fixed with four decimals: 3.84146 gives 3.8415.
    return number(value, std::chars_format::fixed, 4);
}

// Four significant digits, in exponent form below 1e-4.
std::u16string significant(double value) {
    // Precision 4 in general form: 0.0123456 gives 0.01235, and 0.00001234 gives 1.234e-05.
    return number(value, std::chars_format::general, 4);
}

std::u16string pValue(const std::optional<double>& value) {
    // An absent p-value shows the undefined mark instead of a number.
    return value ? significant(*value) : std::u16string(undefinedValue);
}

void addTest(std::vector<std::u16string>& lines, std::u16string_view title,
             const ChiSquareTest& test) {
    // An empty line separates each test block from what comes before it.
    lines.emplace_back();
    lines.emplace_back(title);
    lines.push_back(u"  統計量  " + statistic(test.statistic));
    lines.push_back(u"  自由度  " + decimalText(test.df));
    lines.push_back(u"  p 値    " + pValue(test.pValue));
}

} // namespace

std::vector<std::u16string> statisticsText(const IndependenceStatistics& s) {
    std::vector<std::u16string> lines;
    lines.push_back(u"独立性のカイ二乗検定：" + decimalText(s.rows) + u" 行 × " +
                    decimalText(s.cols) + u" 列、総度数 " + decimalText(s.total));
    addTest(lines, u"ピアソンのカイ二乗検定", s.pearson);
    addTest(lines, u"尤度比検定（G）", s.likelihoodRatio);
    if (s.yates) {
        addTest(lines, u"イェーツの補正つきカイ二乗検定", *s.yates);
    }
    if (s.fisherExactPValue) {
        lines.emplace_back();
        lines.emplace_back(u"フィッシャーの正確確率検定（両側）");
        lines.push_back(u"  p 値    " + significant(*s.fisherExactPValue));
    }
    lines.emplace_back();
    lines.push_back(u"クラメールの V  " +
                    (s.cramersV ? statistic(*s.cramersV) : std::u16string(undefinedValue)));
    lines.push_back(u"最小期待度数    " + significant(s.minExpected));
    if (s.expectedBelow5 > 0) {
        // A 64-bit product, so rows times columns cannot overflow.
        const int64_t cells = int64_t(s.rows) * s.cols;
        // Worked example: 3 of 12 cells gives 25.0.
        const double share = 100.0 * double(s.expectedBelow5) / double(cells);
        lines.push_back(u"注意：期待度数が 5 未満のセルが " + decimalText(s.expectedBelow5) +
                        u" 個あります（全 " + decimalText(cells) + u" セルの " +
                        number(share, std::chars_format::fixed, 1) +
                        u"%）。カイ二乗分布による p 値は近似が粗くなります。");
    }
    return lines;
}

} // namespace chisq
