#include "textio/file_opening.h"

#include "textio/io_errors.h"
#include "textio/os_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>

namespace chisq {
namespace {

OpenedFile failed(int32_t code) {
    return OpenedFile{-1, code, FileKind::Other};
}

// Releases fd after a failure that happened while opening it; the first failure is the one
// that counts.
OpenedFile abandon(int fd, int32_t code) {
    osCalls().close(fd);
    return failed(code);
}

// The hold of the calling thread: the mask before the first hold, and how many holds live.
struct ThreadSigpipeHold {
    int holds = 0;
    bool alreadyPending = false;
    sigset_t previous;
};

thread_local ThreadSigpipeHold threadHold;

sigset_t sigpipeSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits until a descriptor that another process left non-blocking is ready for events. The flag
// belongs to the open file that the process shares with that one, so it is left as it is.
// False, with errno set, when the wait fails.
bool waitUntilReady(int fd, short events) {
    pollfd ready{fd, events, 0};
    while (osCalls().poll(&ready, 1, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// A FIFO with nobody at its other end would stall the open for ever. Opened without waiting it
// reads as empty, or fails for writing with ENXIO; once open, the file waits as usual again.
int openWithoutWaiting(const std::string& path, int flags, mode_t mode) {
    const int fd = osCalls().open(path.c_str(), flags | O_NONBLOCK, mode);
    if (fd >= 0 && osCalls().fcntl(fd, F_SETFL, 0) != 0) {
        const int error = errno;
        osCalls().close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int32_t lockWithoutWaiting(int fd, int operation) {
    return osCalls().flock(fd, operation | LOCK_NB) == 0 ? 0 : ioCodeForErrno(errno);
}

// Opens without waiting and tells what was opened; a failed open or query comes back as its code.
OpenedFile openAndClassify(const std::string& path, int flags, mode_t mode) {
    const int fd = openWithoutWaiting(path, flags, mode);
    if (fd < 0) {
        return failed(ioCodeForPathErrno(errno, path));
    }
    struct stat info;
    if (osCalls().fstat(fd, &info) != 0) {
        return abandon(fd, ioCodeForErrno(errno));
    }
    return OpenedFile{fd, 0, fileKind(info)};
}

} // namespace

FileKind fileKind(const struct stat& info) {
    if (S_ISCHR(info.st_mode)) {
        return FileKind::CharacterDevice;
    }
    if (S_ISREG(info.st_mode)) {
        return FileKind::DiskFile;
    }
    if (S_ISFIFO(info.st_mode)) {
        return FileKind::Pipe;
    }
    if (S_ISDIR(info.st_mode)) {
        return FileKind::Folder;
    }
    return FileKind::Other;
}

OpenedFile openForReading(const std::string& path) {
    const OpenedFile opened = openAndClassify(path, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (opened.fd < 0) {
        return opened;
    }
    if (opened.kind == FileKind::Folder) {
        return abandon(opened.fd, io_code::accessDenied);
    }
    if (opened.kind == FileKind::DiskFile) {
        if (const int32_t code = lockWithoutWaiting(opened.fd, LOCK_SH); code != 0) {
            return abandon(opened.fd, code);
        }
    }
    return opened;
}

OpenedFile openInPlace(const std::string& path) {
    // No O_TRUNC: a file that another text file holds must keep its bytes, so it is emptied only
    // once the lock is ours.
    const OpenedFile opened =
        openAndClassify(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, newFileMode);
    if (opened.fd < 0) {
        return opened;
    }
    switch (opened.kind) {
    case FileKind::CharacterDevice:
    case FileKind::Pipe:
        return opened;
    case FileKind::DiskFile:
        if (const int32_t code = lockWithoutWaiting(opened.fd, LOCK_EX); code != 0) {
            return abandon(opened.fd, code);
        }
        if (osCalls().ftruncate(opened.fd, 0) != 0) {
            return abandon(opened.fd, ioCodeForErrno(errno));
        }
        return opened;
    default:
        return abandon(opened.fd, io_code::notOpenForWriting);
    }
}

FileKind standardStreamKind(int fd) {
    struct stat info;
    if (osCalls().fstat(fd, &info) != 0) {
        return FileKind::Other;
    }
    return fileKind(info);
}

void letFileSizeLimitFail() {
    static const bool ignored = [] {
        struct sigaction current {};
        if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            signal(SIGXFSZ, SIG_IGN);
        }
        return true;
    }();
    static_cast<void>(ignored);
}

int32_t writeAll(int fd, const char* data, size_t size) {
    letFileSizeLimitFail();
    while (size > 0) {
        const ssize_t written = osCalls().write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (wouldBlock(errno) && waitUntilReady(fd, POLLOUT)) {
                continue;
            }
            return ioCodeForErrno(errno);
        }
        if (written == 0) {
            // No progress and no reason: waiting for one could take for ever.
            return ioCodeForErrno(EIO);
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

ssize_t readSome(int fd, char* buffer, size_t size) {
    for (;;) {
        const ssize_t got = osCalls().read(fd, buffer, size);
        if (got >= 0) {
            return got;
        }
        if (errno == EINTR || (wouldBlock(errno) && waitUntilReady(fd, POLLIN))) {
            continue;
        }
        return -1;
    }
}

SigpipeHold::SigpipeHold() {
    ThreadSigpipeHold& hold = threadHold;
    if (hold.holds++ > 0) {
        return;
    }
    const sigset_t sigpipe = sigpipeSet();
    sigset_t pending;
    sigpending(&pending);
    hold.alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &sigpipe, &hold.previous);
}

SigpipeHold::~SigpipeHold() {
    ThreadSigpipeHold& hold = threadHold;
    if (--hold.holds > 0) {
        return;
    }
    const sigset_t sigpipe = sigpipeSet();
    if (!hold.alreadyPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&sigpipe, nullptr, &noWait) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &hold.previous, nullptr);
}

int32_t release(int fd) {
    return osCalls().close(fd) == 0 ? 0 : ioCodeForErrno(errno);
}

} // namespace chisq
