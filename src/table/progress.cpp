/*
 * Defines the cancellation exception and the meter's reporting, which adds the gathered units to
 * the done count before each report.
 */
#include "table/progress.h"

namespace chisq {

ECancelled::ECancelled() : Exception(u"中止しました") {}

ProgressMeter::~ProgressMeter() {
    if (reporter_ != nullptr) {
        reporter_->ended();
    }
}

void ProgressMeter::report() {
    done_ += pending_;
    pending_ = 0;
    if (reporter_ != nullptr) {
        reporter_->progressed(done_, total_);
    }
}

void ProgressMeter::finish() {
    if (pending_ > 0) {
        report();
    }
}

} // namespace chisq
