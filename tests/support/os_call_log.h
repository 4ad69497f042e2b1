#pragma once

// Records the operating-system calls the text files make and makes chosen ones fail, through the
// OsCalls seam. One recorder at a time.

#include "support/os_call_forwarding.h"
#include "textio/os_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace chisq::test {

class OsCallLog {
  public:
    OsCallLog() : guard_(forwardingOsCalls<Hooks>()) { active() = this; }
    ~OsCallLog() { active() = nullptr; }
    OsCallLog(const OsCallLog&) = delete;
    OsCallLog& operator=(const OsCallLog&) = delete;

    struct Write {
        int fd;
        size_t size;
    };
    std::vector<Write> writes;
    std::vector<size_t> reads; // sizes asked for
    std::vector<std::string> calls;
    size_t writeLimit = SIZE_MAX; // a write takes at most this many bytes

    // Makes the named call fail with error, after letting `skip` such calls through. A failed
    // close still releases the descriptor, as Linux does.
    void fail(const std::string& call, int error, int skip = 0) { faults_[call] = {error, skip}; }

    size_t count(const std::string& call) const {
        size_t n = 0;
        for (const std::string& c : calls) {
            n += c == call ? 1 : 0;
        }
        return n;
    }

  private:
    struct Fault {
        int error;
        int skip;
    };
    std::map<std::string, Fault> faults_;
    ScopedOsCalls guard_;

    static OsCallLog*& active() {
        static OsCallLog* log = nullptr;
        return log;
    }

    // Logs the call; true when it is to fail (errno then set).
    static bool enter(const char* call) {
        OsCallLog* log = active();
        if (log == nullptr) {
            return false;
        }
        log->calls.emplace_back(call);
        const auto fault = log->faults_.find(call);
        if (fault == log->faults_.end()) {
            return false;
        }
        if (fault->second.skip > 0) {
            --fault->second.skip;
            return false;
        }
        errno = fault->second.error;
        return true;
    }

    // Logs each call and the sizes of reads and writes; caps writes at writeLimit.
    struct Hooks {
        static bool fails(const char* call) { return enter(call); }
        static void reading(size_t size) {
            if (active() != nullptr) {
                active()->reads.push_back(size);
            }
        }
        static size_t writing(int fd, size_t size) {
            if (active() != nullptr) {
                active()->writes.push_back({fd, size});
            }
            const size_t limit = active() != nullptr ? active()->writeLimit : size;
            return std::min(size, limit);
        }
    };
};

} // namespace chisq::test
