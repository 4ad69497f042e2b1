#pragma once

#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace chisq {

// Every operating-system call the file services make passes through here, so that a test can make
// any one of them fail. Each entry has the POSIX signature and errno convention.
struct OsCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, size_t size);
    ssize_t (*write)(int fd, const void* buffer, size_t size);
    int (*close)(int fd);
    int (*openat)(int folder, const char* name, int flags, mode_t mode);
    int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
    int (*unlinkat)(int folder, const char* name, int flags);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*fsync)(int fd);
    // posix_fallocate, with the errno convention: 0, or -1 with errno set.
    int (*fallocate)(int fd, off_t offset, off_t length);
    off_t (*lseek)(int fd, off_t offset, int whence);
    ssize_t (*getrandom)(void* buffer, size_t size, unsigned flags);
    int (*flock)(int fd, int operation);
    int (*fstat)(int fd, struct stat* info);
    int (*stat)(const char* path, struct stat* info);
    int (*ftruncate)(int fd, off_t length);
    int (*fchmod)(int fd, mode_t mode);
    int (*fcntl)(int fd, int command, int argument);
    int (*lstat)(const char* path, struct stat* info);
    ssize_t (*readlink)(const char* path, char* buffer, size_t size);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*poll)(struct pollfd* fds, nfds_t count, int timeout);
    ssize_t (*flistxattr)(int fd, char* list, size_t size);
    ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
    int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
    int (*fremovexattr)(int fd, const char* name);
    int (*memfdCreate)(const char* name, unsigned flags);
};

// The calls in force; the real ones unless a test has installed others.
const OsCalls& osCalls();

// Installs calls for as long as the guard lives (tests only).
class ScopedOsCalls {
  public:
    explicit ScopedOsCalls(const OsCalls& calls);
    ~ScopedOsCalls();
    ScopedOsCalls(const ScopedOsCalls&) = delete;
    ScopedOsCalls& operator=(const ScopedOsCalls&) = delete;

  private:
    const OsCalls* previous_;
};

} // namespace chisq
