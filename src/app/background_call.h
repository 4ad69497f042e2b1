#pragma once

#include "app/cancellation.h"

#include <functional>

namespace chisq {

class ProgressReporter;

// Runs work on a thread of its own while the calling GUI thread waits for it reporting to
// progress, so that the progress dialog shows and its cancel button answers however long work
// blocks (a scheduler that does not answer, say). A cancel goes to the cancellation work is given
// and waits for work to end: what work then throws (ECancelled when it gave up) goes on to the
// caller, and work that was already done counts as done. With no reporter the call simply waits.
// Work's own exceptions reach the caller.
void runBesideGui(ProgressReporter* progress,
                  const std::function<void(Cancellation& cancellation)>& work);

} // namespace chisq
