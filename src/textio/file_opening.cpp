#include "textio/file_opening.h"

#include "textio/io_errors.h"
#include "textio/os_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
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

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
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

bool waitWhenNotReady(int fd, short events) {
    if (!wouldBlock(errno)) {
        return false;
    }
    pollfd ready{fd, events, 0};
    while (osCalls().poll(&ready, 1, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

FileKind standardStreamKind(int fd) {
    struct stat info;
    if (osCalls().fstat(fd, &info) != 0) {
        return FileKind::Other;
    }
    return fileKind(info);
}

ssize_t readSome(int fd, char* buffer, size_t size) {
    for (;;) {
        const ssize_t got = osCalls().read(fd, buffer, size);
        if (got >= 0) {
            return got;
        }
        if (errno == EINTR || waitWhenNotReady(fd, POLLIN)) {
            continue;
        }
        return -1;
    }
}

int32_t release(int fd) {
    return osCalls().close(fd) == 0 ? 0 : ioCodeForErrno(errno);
}

} // namespace chisq
