#pragma once

// A progress reporter that records what it hears and can cancel at a chosen call.

#include "table/progress.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace chisq::test {

class ProgressRecorder : public ProgressReporter {
  public:
    static constexpr size_t never = SIZE_MAX;

    // cancelAtCall: the 1-based call that throws ECancelled.
    explicit ProgressRecorder(size_t cancelAtCall = never) : cancelAtCall_(cancelAtCall) {}

    void progressed(int64_t done, int64_t total) override {
        calls.emplace_back(done, total);
        if (calls.size() == cancelAtCall_) {
            throw ECancelled();
        }
    }

    void ended() noexcept override { ++endings; }

    std::vector<std::pair<int64_t, int64_t>> calls; // (done, total) in order
    int endings = 0;

  private:
    size_t cancelAtCall_;
};

} // namespace chisq::test
