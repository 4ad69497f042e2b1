#include "app/background_call.h"

#include <chrono>
#include <future>

namespace chisq {

namespace {

// How often the waiting GUI thread lets the dialog paint and hear the user.
constexpr auto reportInterval = std::chrono::milliseconds(20);

} // namespace

void runBesideGui(ProgressReporter* progress,
                  const std::function<void(Cancellation& cancellation)>& work) {
    Cancellation cancellation;
    // The future's destructor waits for the thread, so work never outlives what it was given.
    std::future<void> done = std::async(std::launch::async, [&] { work(cancellation); });
    if (progress != nullptr) {
        try {
            // Nothing is counted while the system works: the bar stands full.
            while (done.wait_for(reportInterval) != std::future_status::ready) {
                progress->progressed(0, 0);
            }
        } catch (const ECancelled&) {
            cancellation.cancel();
            done.wait();
        } catch (...) {
            cancellation.cancel();
            progress->ended();
            throw;
        }
        progress->ended();
    }
    done.get();
}

void CancelCheck::progressed(int64_t, int64_t) {
    if (cancellation_.requested()) {
        throw ECancelled();
    }
}

} // namespace chisq
