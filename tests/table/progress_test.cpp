// Progress and cancellation of the calculation: how often the reporter hears, and that a cancel
// leaves an existing report with its bytes.

#include "support/grid_text.h"
#include "support/progress_recorder.h"
#include "support/scratch_files.h"
#include "table/chi_square.h"
#include "table/count_rule.h"
#include "table/progress.h"

#include <gtest/gtest.h>

namespace chisq {
namespace {

using Calls = std::vector<std::pair<int64_t, int64_t>>;

void advance(ProgressMeter& meter, int64_t units) {
    for (int64_t i = 0; i < units; ++i) {
        meter.advance();
    }
}

TEST(ProgressMeter, ReportsEveryIntervalAndTheEnd) {
    test::ProgressRecorder recorder;
    const int64_t total = 2 * ProgressMeter::interval + 5;
    {
        ProgressMeter meter(&recorder, total);
        advance(meter, total);
        meter.finish();
        EXPECT_EQ(recorder.endings, 0);
    }
    EXPECT_EQ(recorder.calls, (Calls{{ProgressMeter::interval, total},
                                     {2 * ProgressMeter::interval, total},
                                     {total, total}}));
    EXPECT_EQ(recorder.endings, 1);
}

TEST(ProgressMeter, EndOnABoundaryIsReportedOnce) {
    test::ProgressRecorder recorder;
    ProgressMeter meter(&recorder, ProgressMeter::interval);
    advance(meter, ProgressMeter::interval);
    meter.finish();
    EXPECT_EQ(recorder.calls, (Calls{{ProgressMeter::interval, ProgressMeter::interval}}));
}

// Units that come several at a time are reported as soon as an interval has gathered.
TEST(ProgressMeter, SeveralUnitsAtATimeReportOnceAnIntervalGathers) {
    test::ProgressRecorder recorder;
    ProgressMeter meter(&recorder, 10'000);
    for (const int64_t units : {4000, 95, 2, 3000, 1100, 1803}) {
        meter.advance(units);
    }
    meter.finish();
    EXPECT_EQ(recorder.calls, (Calls{{4097, 10'000}, {8197, 10'000}, {10'000, 10'000}}));
}

TEST(ProgressMeter, NothingDoneIsNotReported) {
    test::ProgressRecorder recorder;
    ProgressMeter meter(&recorder, 0);
    meter.finish();
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(ProgressMeter, WorksWithoutReporter) {
    ProgressMeter meter(nullptr, 10);
    advance(meter, 10);
    EXPECT_NO_THROW(meter.finish());
}

TEST(ProgressMeter, CancelPassesThroughAndTheEndIsHeard) {
    test::ProgressRecorder recorder(1);
    EXPECT_THROW(
        {
            ProgressMeter meter(&recorder, ProgressMeter::interval);
            advance(meter, ProgressMeter::interval);
        },
        ECancelled);
    EXPECT_EQ(recorder.endings, 1);
}

// A table of every count 1, large enough for several reports.
Grid onesGrid(int32_t rows, int32_t cols) {
    return test::gridWithRows(
        test::Rows(size_t(rows), std::vector<std::u16string>(size_t(cols), u"1")));
}

class CalculationProgress : public testing::Test {
  protected:
    static constexpr int32_t rows = 100;
    static constexpr int32_t cols = 90;
    static constexpr int64_t cells = int64_t(rows) * cols;

    std::u16string reportName() const { return test::u16path(dir / "report.txt"); }

    test::ScratchDir dir;
    const CodePage utf8{"UTF-8"};
    const Grid grid = onesGrid(rows, cols);
};

TEST_F(CalculationProgress, ReadingCountsReportsToTheTotal) {
    test::ProgressRecorder recorder;
    CountTable table;
    ASSERT_EQ(readCounts(grid, table, &recorder), std::nullopt);
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back(), std::make_pair(cells, cells));
    EXPECT_EQ(table.counts, std::vector<int32_t>(size_t(cells), 1));
}

TEST_F(CalculationProgress, ReportCountsEachCellTwiceAndWritesTheSameBytes) {
    CountTable table;
    ASSERT_EQ(readCounts(grid, table), std::nullopt);
    writeReport(table, reportName(), utf8);
    const std::string plain = test::readBytes(dir / "report.txt");

    test::ProgressRecorder recorder;
    writeReport(table, reportName(), utf8, &recorder);
    EXPECT_EQ(test::readBytes(dir / "report.txt"), plain);
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back(), std::make_pair(2 * cells, 2 * cells));
    for (size_t i = 1; i < recorder.calls.size(); ++i) {
        EXPECT_LT(recorder.calls[i - 1].first, recorder.calls[i].first);
    }
}

struct CancelCase {
    const char* name;
    size_t call; // the progress call that cancels
};

class CancelledReport : public CalculationProgress,
                        public testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledReport, KeepsTheOldReportAndLeavesNoOtherFile) {
    const std::string old = "old report\r\n";
    test::writeBytes(dir / "report.txt", old);
    CountTable table;
    ASSERT_EQ(readCounts(grid, table), std::nullopt);
    test::ProgressRecorder recorder(GetParam().call);
    EXPECT_THROW(writeReport(table, reportName(), utf8, &recorder), ECancelled);
    EXPECT_EQ(test::readBytes(dir / "report.txt"), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"report.txt"});
}

// The counts are written in the first half of the report, the expected frequencies in the second,
// and the last call comes after the statistic, just before the close.
INSTANTIATE_TEST_SUITE_P(Calls, CancelledReport,
                         testing::Values(CancelCase{"WhileWritingCounts", 1},
                                         CancelCase{"WhileWritingExpected", 3},
                                         CancelCase{"AfterTheLastLine", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalculationProgress, LastReportCallIsTheFifth) {
    // Holds the cases above to the parts of the report they name.
    CountTable table;
    ASSERT_EQ(readCounts(grid, table), std::nullopt);
    test::ProgressRecorder recorder;
    writeReport(table, reportName(), utf8, &recorder);
    ASSERT_EQ(recorder.calls.size(), 5u);
    EXPECT_LT(recorder.calls[0].first, cells);
    EXPECT_GT(recorder.calls[2].first, cells);
}

class RecordingHost : public CalculationHost {
  public:
    void reportBadCell(const BadCell&) override { ++badCells; }
    std::optional<FileName> chooseReportName() override {
        ++namesAsked;
        return name;
    }
    void calculationFinished() override { ++finished; }

    std::u16string name;
    int badCells = 0;
    int namesAsked = 0;
    int finished = 0;
};

// The window takes its progress display down before it shows the bad cell's message.
TEST_F(CalculationProgress, BadCellEndsTheReadingBeforeTheHostHearsOfIt) {
    Grid bad = onesGrid(rows, cols);
    bad.setCell(cols, rows, u"x");
    struct Host : RecordingHost {
        explicit Host(const test::ProgressRecorder& recorder) : recorder(recorder) {}
        void reportBadCell(const BadCell& cell) override {
            endingsSeen = recorder.endings;
            RecordingHost::reportBadCell(cell);
        }
        const test::ProgressRecorder& recorder;
        int endingsSeen = -1;
    };
    test::ProgressRecorder recorder;
    Host host(recorder);
    runCalculation(bad, host, utf8, &recorder);
    EXPECT_EQ(host.badCells, 1);
    EXPECT_FALSE(recorder.calls.empty());
    EXPECT_EQ(host.endingsSeen, 1);
}

TEST_F(CalculationProgress, CancelWhileReadingAsksForNoName) {
    RecordingHost host;
    host.name = reportName();
    test::ProgressRecorder recorder(1);
    EXPECT_THROW(runCalculation(grid, host, utf8, &recorder), ECancelled);
    EXPECT_EQ(host.namesAsked, 0);
    EXPECT_EQ(host.finished, 0);
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(CalculationProgress, CommandReportsReadingThenWriting) {
    RecordingHost host;
    host.name = reportName();
    test::ProgressRecorder recorder;
    runCalculation(grid, host, utf8, &recorder);
    EXPECT_EQ(host.finished, 1);
    EXPECT_EQ(recorder.endings, 2);
    const Calls expectedEnds{{cells, cells}, {2 * cells, 2 * cells}};
    Calls ends;
    for (const auto& call : recorder.calls) {
        if (call.first == call.second) {
            ends.push_back(call);
        }
    }
    EXPECT_EQ(ends, expectedEnds);
}

TEST_F(CalculationProgress, CancelAfterTheNameKeepsTheOldReport) {
    test::writeBytes(dir / "report.txt", "kept");
    RecordingHost host;
    host.name = reportName();
    // The reading makes three calls; the fourth is the report's first.
    test::ProgressRecorder recorder(4);
    EXPECT_THROW(runCalculation(grid, host, utf8, &recorder), ECancelled);
    EXPECT_EQ(host.namesAsked, 1);
    EXPECT_EQ(host.finished, 0);
    EXPECT_EQ(test::readBytes(dir / "report.txt"), "kept");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"report.txt"});
}

} // namespace
} // namespace chisq
