/*
 * Routes each system call through a table of function pointers: osCalls returns the table the
 * file-level pointer names, which starts at the real calls, and ScopedOsCalls points it at another
 * table for its lifetime, then restores the one it replaced.
 */
#include "textio/os_calls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace chisq {
namespace {

const OsCalls realCalls = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    ::read,
    ::write,
    ::close,
    [](int folder, const char* name, int flags, mode_t mode) {
        return ::openat(folder, name, flags, mode);
    },
    ::renameat,
    ::unlinkat,
    ::linkat,
    ::fsync,
    [](int fd, off_t offset, off_t length) {
        // posix_fallocate returns its error instead of setting errno, so the error is copied into
        // errno and turned into -1, matching the other entries.
        const int error = ::posix_fallocate(fd, offset, length);
        errno = error;
        return error == 0 ? 0 : -1;
    },
    ::lseek,
    ::getrandom,
    ::flock,
    [](int fd, struct stat* info) { return ::fstat(fd, info); },
    [](const char* path, struct stat* info) { return ::stat(path, info); },
    ::ftruncate,
    ::fchmod,
    [](int fd, int command, int argument) { return ::fcntl(fd, command, argument); },
    [](const char* path, struct stat* info) { return ::lstat(path, info); },
    ::readlink,
    ::fchown,
    ::poll,
    ::flistxattr,
    ::fgetxattr,
    ::fsetxattr,
    ::fremovexattr,
    ::memfd_create,
};

const OsCalls* current = &realCalls;

} // namespace

const OsCalls& osCalls() {
    return *current;
}

// Saving the previous table lets guards nest, provided they end in reverse order.
ScopedOsCalls::ScopedOsCalls(const OsCalls& calls) : previous_(current) {
    current = &calls;
}

ScopedOsCalls::~ScopedOsCalls() {
    current = previous_;
}

} // namespace chisq
