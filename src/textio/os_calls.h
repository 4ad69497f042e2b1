#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace chisq {

// Every operating-system call the text files make passes through here, so that a test can make
// any one of them fail. Each entry has the POSIX signature and errno convention.
struct OsCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, size_t size);
    ssize_t (*write)(int fd, const void* buffer, size_t size);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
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
