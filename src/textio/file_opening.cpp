#include "textio/file_opening.h"

#include "textio/error_code.h"
#include "textio/in_out_error.h"
#include "textio/os_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/file.h>

namespace chisq {
namespace {

constexpr mode_t newFileMode = 0666; // narrowed by the umask

OpenedFile failed(int32_t code) {
    return OpenedFile{-1, code, FileKind::Other};
}

// Releases fd after a failure that happened while opening it; the first failure is the one
// that counts.
OpenedFile abandon(int fd, int32_t code) {
    osCalls().close(fd);
    return failed(code);
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the program. While
// this lives the signal is held back for the calling thread, and one that the write raised is
// taken back unseen, so that the write just fails with EPIPE.
class SigpipeHeld {
  public:
    SigpipeHeld() {
        sigemptyset(&sigpipe_);
        sigaddset(&sigpipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &sigpipe_, &previous_);
    }
    ~SigpipeHeld() {
        if (!alreadyPending_) {
            const timespec noWait{0, 0};
            while (sigtimedwait(&sigpipe_, nullptr, &noWait) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  private:
    sigset_t sigpipe_;
    sigset_t previous_;
    bool alreadyPending_ = false;
};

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

// A write past the file size limit raises SIGXFSZ, which would end the program. Ignored, the
// write fails with EFBIG instead and is reported like any other failed write. A handler that the
// process installed itself is left alone.
bool ignoreFileSizeSignal() {
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        signal(SIGXFSZ, SIG_IGN);
    }
    return true;
}

int32_t lockWithoutWaiting(int fd, int operation) {
    return osCalls().flock(fd, operation | LOCK_NB) == 0 ? 0 : ioCodeForErrno(errno);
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

int32_t writeAll(int fd, const char* data, size_t size, FileKind kind) {
    [[maybe_unused]] static const bool fileSizeSignalIgnored = ignoreFileSizeSignal();
    std::optional<SigpipeHeld> held;
    if (kind == FileKind::Pipe) {
        held.emplace();
    }
    while (size > 0) {
        const ssize_t written = osCalls().write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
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

int32_t release(int fd) {
    return osCalls().close(fd) == 0 ? 0 : ioCodeForErrno(errno);
}

} // namespace chisq
