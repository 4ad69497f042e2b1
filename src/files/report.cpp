#include "files/report.h"

#include "table/count_rule.h"
#include "textio/io_errors.h"
#include "textio/text_file.h"

namespace chisq {

namespace {

constexpr int32_t countWidth = 5;
constexpr int32_t expectedWidth = 7;
constexpr int32_t expectedDecimals = 1;
constexpr int32_t statisticWidth = 8;
constexpr int32_t statisticDecimals = 2;

// The report's divisions, whose faults are errors, not NaNs or infinities. Both operands are
// always finite (exact integers or quotients of them by non-zero divisors), so only a zero divisor
// can fault: 0 / 0 is the invalid operation, any other value over zero the division by zero. The
// divisor is tested rather than the floating-point flags, which anything running between two
// divisions (the progress dialog, the event loop, the platform's window code) may raise or clear.
long double checkedDivide(long double dividend, long double divisor) {
    if (divisor == 0) {
        if (dividend == 0) {
            throw EInvalidOp();
        }
        throw EZeroDivide();
    }
    return dividend / divisor;
}

// T(r) x U(c) can exceed 64 bits for wide tables of large counts; it is formed exactly and
// rounded once, on the conversion to extended precision.
long double exactProduct(int64_t rowTotal, int64_t columnTotal) {
    return static_cast<long double>(static_cast<__int128>(rowTotal) * columnTotal);
}

std::vector<int64_t> columnTotals(const CountTable& table) {
    std::vector<int64_t> totals(size_t(table.cols), 0);
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            totals[size_t(c - 1)] += table.at(r, c);
        }
    }
    return totals;
}

// Lines 1 to R + 1: the heading and the counts. Returns the row totals.
std::vector<int64_t> writeCounts(TextFile& report, const CountTable& table, ProgressMeter& meter) {
    report.writeText(u"入力データ");
    report.endLine();
    ioCheck();
    std::vector<int64_t> rowTotals(size_t(table.rows), 0);
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            report.writeInteger(table.at(r, c), countWidth);
            report.flush();
            ioCheck();
            rowTotals[size_t(r - 1)] += table.at(r, c);
            meter.advance();
        }
        report.endLine();
        ioCheck();
    }
    return rowTotals;
}

// Lines R + 4 to 2R + 3: the expected frequencies, each written once its contribution to the
// statistic has been added. Returns the statistic.
long double writeExpected(TextFile& report, const CountTable& table,
                          const std::vector<int64_t>& rowTotals,
                          const std::vector<int64_t>& colTotals, ProgressMeter& meter) {
    int64_t grandTotal = 0;
    for (int64_t total : rowTotals) {
        grandTotal += total;
    }
    const long double n = static_cast<long double>(grandTotal);
    long double statistic = 0;
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            const long double expected =
                checkedDivide(exactProduct(rowTotals[size_t(r - 1)], colTotals[size_t(c - 1)]), n);
            const long double difference = table.at(r, c) - expected;
            statistic += checkedDivide(difference * difference, expected);
            report.writeFixed(expected, expectedWidth, expectedDecimals);
            report.flush();
            ioCheck();
            meter.advance();
        }
        report.endLine();
        ioCheck();
    }
    return statistic;
}

int32_t degreesOfFreedom(const CountTable& table) {
    // Every table the grid can hold has (C - 1)(R - 1) within 32 bits.
    return static_cast<int32_t>(int64_t(table.cols - 1) * int64_t(table.rows - 1));
}

} // namespace

void writeReport(const CountTable& table, const FileName& name, const CodePage& codePage,
                 ProgressReporter* progress) {
    // Every cell is written twice: its count and its expected frequency.
    ProgressMeter meter(progress, 2 * int64_t(table.cellCount()));
    TextFile report(codePage);
    report.openWrite(name, WriteMode::ReplaceWhenComplete);
    ioCheck();
    const std::vector<int64_t> rowTotals = writeCounts(report, table, meter);
    const std::vector<int64_t> colTotals = columnTotals(table);
    report.endLine();
    ioCheck();
    report.writeText(u"e = ");
    report.endLine();
    ioCheck();
    const long double statistic = writeExpected(report, table, rowTotals, colTotals, meter);
    report.endLine();
    ioCheck();
    report.writeText(u"Chi square = ");
    report.writeFixed(statistic, statisticWidth, statisticDecimals);
    report.writeText(u"      df = ");
    report.writeInteger(degreesOfFreedom(table), 0);
    report.endLine();
    ioCheck();
    meter.finish();
    report.close();
    ioCheck();
}

void runCalculation(const Grid& grid, CalculationHost& host, const CodePage& codePage,
                    ProgressReporter* progress) {
    CountTable table;
    if (std::optional<BadCell> bad = readCounts(grid, table, progress)) {
        host.reportBadCell(*bad);
        return;
    }
    const std::optional<FileName> name = host.chooseReportName();
    if (!name) {
        return;
    }
    writeReport(table, *name, codePage, progress);
    host.calculationFinished();
}

} // namespace chisq
