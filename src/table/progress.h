#pragma once

#include "textio/errors.h"

#include <cstdint>

namespace chisq {

// The user stopped a long command. The command has changed no grid and replaced no file.
class ECancelled : public Exception {
  public:
    ECancelled();
};

// Hears how far a long command has come: done of total units (cells read, written or computed).
// progressed() is called every few thousand units, on the thread that runs the command, and may
// throw ECancelled to stop it. A command may run several operations in turn, each counting from
// 0 to its own total; ended() follows each one, however it ended, before the command goes on
// (to a file dialog, say) or stops.
class ProgressReporter {
  public:
    virtual ~ProgressReporter() = default;
    virtual void progressed(int64_t done, int64_t total) = 0;
    virtual void ended() noexcept {}
};

// Counts an operation's units and tells the reporter, if there is one, every `interval` of them
// (units that come several at a time, as soon as an interval has gathered) and at the end, and that
// the operation ended when the meter goes. Calling a reporter for every cell would cost more than
// the cell.
class ProgressMeter {
  public:
    static constexpr int64_t interval = 4096;

    // `every`: how many units make an interval, for work whose units are far cheaper than a cell.
    ProgressMeter(ProgressReporter* reporter, int64_t total, int64_t every = interval)
        : reporter_(reporter), total_(total), every_(every) {}
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    // `units` more are done; a report follows once an interval of them has gathered.
    void advance(int64_t units = 1) {
        pending_ += units;
        if (pending_ >= every_) {
            report();
        }
    }

    // Tells the reporter that every unit is done.
    void finish();

  private:
    void report();

    ProgressReporter* reporter_;
    int64_t total_;
    int64_t every_;
    int64_t done_ = 0;
    int64_t pending_ = 0;
};

} // namespace chisq
