// The progress meter: how often the reporter hears, and that a cancel passes through it.

#include "support/progress_recorder.h"
#include "table/progress.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace chisq {
namespace {

using Calls = std::vector<std::pair<int64_t, int64_t>>;

// Feeds the units one at a time through the single-unit advance, so each boundary is met at the
// unit that reaches it.
void advance(ProgressMeter& meter, int64_t units) {
    for (int64_t i = 0; i < units; ++i) {
        meter.advance();
    }
}

TEST(ProgressMeter, ReportsEveryIntervalAndTheEnd) {
    test::ProgressRecorder recorder;
    // Two whole intervals and a remainder of 5 give reports at interval and at 2 x interval, then
    // (total, total) from finish. endings is still 0 after finish and becomes 1 only once the
    // meter's scope ends.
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
    // When the total is a multiple of the interval, the last interval report and the final report
    // are the same (interval, interval), and it must come only once.
    ProgressMeter meter(&recorder, ProgressMeter::interval);
    advance(meter, ProgressMeter::interval);
    meter.finish();
    EXPECT_EQ(recorder.calls, (Calls{{ProgressMeter::interval, ProgressMeter::interval}}));
}

// Units that come several at a time are reported as soon as an interval has gathered.
TEST(ProgressMeter, SeveralUnitsAtATimeReportOnceAnIntervalGathers) {
    test::ProgressRecorder recorder;
    // The running totals are 4000, 4095, 4097, 7097, 8197 and 10000. The expected calls put the
    // first report at 4097, after 4095 gave none, and the second at 8197, after 7097 gave none;
    // finish then adds (10000, 10000).
    ProgressMeter meter(&recorder, 10'000);
    for (const int64_t units : {4000, 95, 2, 3000, 1100, 1803}) {
        meter.advance(units);
    }
    meter.finish();
    EXPECT_EQ(recorder.calls, (Calls{{4097, 10'000}, {8197, 10'000}, {10'000, 10'000}}));
}

TEST(ProgressMeter, NothingDoneIsNotReported) {
    test::ProgressRecorder recorder;
    // A total of 0 gives no report, not even from finish.
    ProgressMeter meter(&recorder, 0);
    meter.finish();
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(ProgressMeter, WorksWithoutReporter) {
    // A null reporter is accepted, and advancing and finishing must not throw.
    ProgressMeter meter(nullptr, 10);
    advance(meter, 10);
    EXPECT_NO_THROW(meter.finish());
}

TEST(ProgressMeter, CancelPassesThroughAndTheEndIsHeard) {
    // Advancing one interval with this recorder ends in ECancelled out of the meter; leaving the
    // block by that exception still gives the recorder its one ending.
    test::ProgressRecorder recorder(1);
    EXPECT_THROW(
        {
            ProgressMeter meter(&recorder, ProgressMeter::interval);
            advance(meter, ProgressMeter::interval);
        },
        ECancelled);
    EXPECT_EQ(recorder.endings, 1);
}

} // namespace
} // namespace chisq
