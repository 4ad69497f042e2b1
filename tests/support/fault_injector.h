#pragma once

// Counts every operating-system call the text files make, through the OsCalls seam, and makes
// the n-th of them fail with a chosen errno. One injector at a time.

#include "support/os_call_forwarding.h"
#include "textio/os_calls.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace chisq::test {

class FaultInjector {
  public:
    // Fails nothing: counts the calls of a run.
    FaultInjector() : guard_(forwardingOsCalls<Hooks>()) { active() = this; }
    // Fails call number `failing` (from 1) with `error`; every other call goes through.
    FaultInjector(size_t failing, int error) : FaultInjector() {
        failing_ = failing;
        error_ = error;
    }
    ~FaultInjector() { active() = nullptr; }
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    // The calls made so far, by name, in order.
    const std::vector<std::string>& made() const { return made_; }
    // The name of the call that was made to fail; empty when none was reached.
    const std::string& failed() const { return failed_; }

  private:
    std::vector<std::string> made_;
    std::string failed_;
    size_t failing_ = 0;
    int error_ = 0;
    ScopedOsCalls guard_;

    static FaultInjector*& active() {
        static FaultInjector* injector = nullptr;
        return injector;
    }

    // Counts each call; fails the chosen one.
    struct Hooks : PlainSizes {
        // Counts the call; true when it is the one to fail (errno is then set).
        static bool fails(const char* call) {
            FaultInjector* injector = active();
            if (injector == nullptr) {
                return false;
            }
            injector->made_.emplace_back(call);
            if (injector->made_.size() != injector->failing_) {
                return false;
            }
            injector->failed_ = call;
            errno = injector->error_;
            return true;
        }
    };
};

} // namespace chisq::test
