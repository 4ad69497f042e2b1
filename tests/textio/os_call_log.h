/*
 * Installs, for its lifetime, a table of OsCalls that forward to the real system calls while
 * logging them and failing chosen ones. The constructor installs the table through the
 * ScopedOsCalls guard and makes itself the active log, and the destructor clears it. Each wrapper
 * goes through enter, which logs the call name and consults faults_ to decide whether to set errno
 * and return -1 instead of calling through. Reads and writes also record their asked sizes, and
 * writes can be cut to writeLimit bytes.
 */
#pragma once

// Records the operating-system calls the text files make and makes chosen ones fail, through the
// OsCalls seam. One recorder at a time.

#include "textio/os_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace chisq::test {

class OsCallLog {
  public:
    // The active log is one static pointer, so one log at a time records; with no active log the
    // wrappers only forward.
    OsCallLog() : guard_(installed()) { active() = this; }
    ~OsCallLog() { active() = nullptr; }
    OsCallLog(const OsCallLog&) = delete;
    OsCallLog& operator=(const OsCallLog&) = delete;

    struct Write {
        int fd;
        size_t size;
    };
    // Every write attempt is logged with its descriptor and asked size, including those then
    // failed or shortened.
    std::vector<Write> writes;
    std::vector<size_t> reads; // sizes asked for
    // Names of the calls that passed through enter, in order, failed ones included.
    std::vector<std::string> calls;
    // SIZE_MAX means no cut; a smaller value makes ::write take fewer bytes than asked, giving
    // short writes.
    size_t writeLimit = SIZE_MAX; // a write takes at most this many bytes

    // Makes the named call fail with error, after letting `skip` such calls through. A failed
    // close still releases the descriptor, as Linux does.
    void fail(const std::string& call, int error, int skip = 0) { faults_[call] = {error, skip}; }

    // Counts the logged calls of that name, failures included.
    size_t count(const std::string& call) const {
        size_t n = 0;
        for (const std::string& c : calls) {
            n += c == call ? 1 : 0;
        }
        return n;
    }

  private:
    // error is the errno to set; skip is how many calls of that name still pass before every later
    // one fails.
    struct Fault {
        int error;
        int skip;
    };
    std::map<std::string, Fault> faults_;
    ScopedOsCalls guard_;

    // A function-local static needs no out-of-line definition in a header.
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
        // Skip is spent one call at a time: skip 2 lets the first two calls through and fails the
        // third and every later one.
        if (fault->second.skip > 0) {
            --fault->second.skip;
            return false;
        }
        errno = fault->second.error;
        return true;
    }

    // Built once and kept for the program. Its lambdas capture nothing and reach the log through
    // active(), and as an aggregate they must follow the order of OsCalls' members.
    static const OsCalls& installed() {
        static const OsCalls calls = {
            [](const char* path, int flags, mode_t mode) {
                return enter("open") ? -1 : ::open(path, flags, mode);
            },
            [](int fd, void* buffer, size_t size) -> ssize_t {
                if (active() != nullptr) {
                    active()->reads.push_back(size);
                }
                // The size is logged before enter, so a read made to fail is still counted.
                return enter("read") ? -1 : ::read(fd, buffer, size);
            },
            [](int fd, const void* buffer, size_t size) -> ssize_t {
                if (active() != nullptr) {
                    active()->writes.push_back({fd, size});
                }
                // With no log, limit equals size, so nothing is cut.
                const size_t limit = active() != nullptr ? active()->writeLimit : size;
                return enter("write") ? -1 : ::write(fd, buffer, std::min(size, limit));
            },
            [](int fd) {
                if (enter("close")) {
                    // The real close still runs on a forced failure; errno is saved around it so
                    // the caller sees the chosen error, not close's own.
                    const int error = errno;
                    ::close(fd);
                    errno = error;
                    return -1;
                }
                return ::close(fd);
            },
            [](const char* from, const char* to) {
                return enter("rename") ? -1 : ::rename(from, to);
            },
            [](const char* path) { return enter("unlink") ? -1 : ::unlink(path); },
            [](int fd, int operation) { return enter("flock") ? -1 : ::flock(fd, operation); },
            [](int fd, struct stat* info) { return enter("fstat") ? -1 : ::fstat(fd, info); },
            [](const char* path, struct stat* info) {
                return enter("stat") ? -1 : ::stat(path, info);
            },
            [](int fd, off_t length) { return enter("ftruncate") ? -1 : ::ftruncate(fd, length); },
            [](int fd, mode_t mode) { return enter("fchmod") ? -1 : ::fchmod(fd, mode); },
            [](int fd, int command, int argument) {
                return enter("fcntl") ? -1 : ::fcntl(fd, command, argument);
            },
        };
        return calls;
    }
};

} // namespace chisq::test
