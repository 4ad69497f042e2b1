#pragma once

// An OsCalls table for tests: every call goes to the real one unless the test's hooks say it is to
// fail.

#include "textio/os_calls.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/xattr.h>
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
        [](int folder, const char* name, int flags, mode_t mode) {
            return Hooks::fails("openat") ? -1 : ::openat(folder, name, flags, mode);
        },
        [](int fromFolder, const char* from, int toFolder, const char* to) {
            return Hooks::fails("renameat") ? -1 : ::renameat(fromFolder, from, toFolder, to);
        },
        [](int folder, const char* name, int flags) {
            return Hooks::fails("unlinkat") ? -1 : ::unlinkat(folder, name, flags);
        },
        [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
            return Hooks::fails("linkat") ? -1 : ::linkat(fromFolder, from, toFolder, to, flags);
        },
        [](int fd) { return Hooks::fails("fsync") ? -1 : ::fsync(fd); },
        [](int fd, off_t offset, off_t length) {
            if (Hooks::fails("fallocate")) {
                return -1;
            }
            const int error = ::posix_fallocate(fd, offset, length);
            errno = error;
            return error == 0 ? 0 : -1;
        },
        [](int fd, off_t offset, int whence) -> off_t {
            return Hooks::fails("lseek") ? -1 : ::lseek(fd, offset, whence);
        },
        [](void* buffer, size_t size, unsigned flags) -> ssize_t {
            return Hooks::fails("getrandom") ? -1 : ::getrandom(buffer, size, flags);
        },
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
        [](int fd, char* list, size_t size) -> ssize_t {
            return Hooks::fails("flistxattr") ? -1 : ::flistxattr(fd, list, size);
        },
        [](int fd, const char* name, void* value, size_t size) -> ssize_t {
            return Hooks::fails("fgetxattr") ? -1 : ::fgetxattr(fd, name, value, size);
        },
        [](int fd, const char* name, const void* value, size_t size, int flags) {
            return Hooks::fails("fsetxattr") ? -1 : ::fsetxattr(fd, name, value, size, flags);
        },
        [](int fd, const char* name) {
            return Hooks::fails("fremovexattr") ? -1 : ::fremovexattr(fd, name);
        },
        [](const char* name, unsigned flags) {
            return Hooks::fails("memfd_create") ? -1 : ::memfd_create(name, flags);
        },
    };
    return table;
}

} // namespace chisq::test
