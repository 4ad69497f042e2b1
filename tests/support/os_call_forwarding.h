#pragma once

// An OsCalls table for tests: every call goes to the real one unless the test's hooks say it is to
// fail.

#include "textio/os_calls.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace chisq::test {

// Hooks that pass the sizes of reads and writes through untouched.
struct PlainSizes {
    static void reading(size_t) {}
    static size_t writing(int, size_t size) { return size; }
};

// The table that asks Hooks about each call before making it. Hooks provides
//   static bool fails(const char* call);        // true when the call is to fail (errno then set)
//   static void reading(size_t size);           // before each read, with the size asked for
//   static size_t writing(int fd, size_t size); // before each write; the bytes to pass on
// A failed close still releases the descriptor, as Linux does.
template <class Hooks> const OsCalls& forwardingOsCalls() {
    static const OsCalls table = {
        [](const char* path, int flags, mode_t mode) {
            return Hooks::fails("open") ? -1 : ::open(path, flags, mode);
        },
        [](int fd, void* buffer, size_t size) -> ssize_t {
            Hooks::reading(size);
            return Hooks::fails("read") ? -1 : ::read(fd, buffer, size);
        },
        [](int fd, const void* buffer, size_t size) -> ssize_t {
            const size_t passed = Hooks::writing(fd, size);
            return Hooks::fails("write") ? -1 : ::write(fd, buffer, passed);
        },
        [](int fd) {
            if (Hooks::fails("close")) {
                const int error = errno;
                ::close(fd);
                errno = error;
                return -1;
            }
            return ::close(fd);
        },
        [](const char* from, const char* to) {
            return Hooks::fails("rename") ? -1 : ::rename(from, to);
        },
        [](const char* path) { return Hooks::fails("unlink") ? -1 : ::unlink(path); },
        [](int fd, int operation) { return Hooks::fails("flock") ? -1 : ::flock(fd, operation); },
        [](int fd, struct stat* info) { return Hooks::fails("fstat") ? -1 : ::fstat(fd, info); },
        [](const char* path, struct stat* info) {
            return Hooks::fails("stat") ? -1 : ::stat(path, info);
        },
        [](int fd, off_t length) {
            return Hooks::fails("ftruncate") ? -1 : ::ftruncate(fd, length);
        },
        [](int fd, mode_t mode) { return Hooks::fails("fchmod") ? -1 : ::fchmod(fd, mode); },
        [](int fd, int command, int argument) {
            return Hooks::fails("fcntl") ? -1 : ::fcntl(fd, command, argument);
        },
        [](const char* path, struct stat* info) {
            return Hooks::fails("lstat") ? -1 : ::lstat(path, info);
        },
        [](const char* path, char* buffer, size_t size) -> ssize_t {
            return Hooks::fails("readlink") ? -1 : ::readlink(path, buffer, size);
        },
        [](int fd, uid_t owner, gid_t group) {
            return Hooks::fails("fchown") ? -1 : ::fchown(fd, owner, group);
        },
        [](struct pollfd* fds, nfds_t count, int timeout) {
            return Hooks::fails("poll") ? -1 : ::poll(fds, count, timeout);
        },
    };
    return table;
}

} // namespace chisq::test
