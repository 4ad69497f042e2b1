#pragma once

// Counts every operating-system call the text files make, through the OsCalls seam, and makes
// the n-th of them fail with a chosen errno. One injector at a time.

#include "textio/os_calls.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace chisq::test {

class FaultInjector {
  public:
    // Fails nothing: counts the calls of a run.
    FaultInjector() : guard_(calls()) { active() = this; }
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

    static const OsCalls& calls() {
        static const OsCalls table = {
            [](const char* path, int flags, mode_t mode) {
                return fails("open") ? -1 : ::open(path, flags, mode);
            },
            [](int fd, void* buffer, size_t size) -> ssize_t {
                return fails("read") ? -1 : ::read(fd, buffer, size);
            },
            [](int fd, const void* buffer, size_t size) -> ssize_t {
                return fails("write") ? -1 : ::write(fd, buffer, size);
            },
            // Linux releases the descriptor even when close reports a failure.
            [](int fd) {
                if (fails("close")) {
                    const int error = errno;
                    ::close(fd);
                    errno = error;
                    return -1;
                }
                return ::close(fd);
            },
            [](const char* from, const char* to) {
                return fails("rename") ? -1 : ::rename(from, to);
            },
            [](const char* path) { return fails("unlink") ? -1 : ::unlink(path); },
            [](int fd, int operation) { return fails("flock") ? -1 : ::flock(fd, operation); },
            [](int fd, struct stat* info) { return fails("fstat") ? -1 : ::fstat(fd, info); },
            [](const char* path, struct stat* info) {
                return fails("stat") ? -1 : ::stat(path, info);
            },
            [](int fd, off_t length) { return fails("ftruncate") ? -1 : ::ftruncate(fd, length); },
            [](int fd, mode_t mode) { return fails("fchmod") ? -1 : ::fchmod(fd, mode); },
            [](int fd, int command, int argument) {
                return fails("fcntl") ? -1 : ::fcntl(fd, command, argument);
            },
        };
        return table;
    }
};

} // namespace chisq::test
