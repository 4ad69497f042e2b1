#pragma once

#include "app/cancellation.h"
#include "table/progress.h"

#include <functional>

namespace chisq {

// Runs work on a thread of its own while the calling GUI thread waits for it reporting to
// progress, so that the progress dialog shows and its cancel button answers however long work
// blocks (a scheduler that does not answer, say). A cancel goes to the cancellation work is given
// and waits for work to end: what work then throws (ECancelled when it gave up) goes on to the
// caller, and work that was already done counts as done. With no reporter the call simply waits.
// Work's own exceptions reach the caller.
void runBesideGui(ProgressReporter* progress,
                  const std::function<void(Cancellation& cancellation)>& work);

// What work that reports progress hands its reports to beside the GUI thread: the dialog stands
// for it there, so the reports show nothing, and the first one after a cancel stops the work
// with ECancelled.
class CancelCheck : public ProgressReporter {
  public:
    explicit CancelCheck(const Cancellation& cancellation) : cancellation_(cancellation) {}
    void progressed(int64_t done, int64_t total) override;

  private:
    const Cancellation& cancellation_;
};

} // namespace chisq
