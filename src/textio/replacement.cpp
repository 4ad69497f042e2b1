#include "textio/replacement.h"

#include "textio/error_code.h"
#include "textio/os_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace chisq {
namespace {

constexpr mode_t newFileMode = 0666; // narrowed by the umask
constexpr mode_t permissionBits = 07777;
constexpr int nameAttempts = 100;

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A hidden name of fixed length, so that even a target with the longest name has a sibling.
std::string candidateName(const std::string& folder) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string name = folder + ".chisq-";
    uint64_t bits = generator();
    for (int i = 0; i < 16; ++i, bits >>= 4) {
        name += hexDigits[bits & 0xF];
    }
    return name + ".tmp";
}

int32_t lockTarget(const std::string& target, Replacement& replacement, mode_t& mode) {
    const int fd = osCalls().open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        return ioCodeForPathErrno(errno, target);
    }
    struct stat info;
    if (osCalls().flock(fd, LOCK_EX | LOCK_NB) != 0 || osCalls().fstat(fd, &info) != 0) {
        const int32_t code = ioCodeForErrno(errno);
        osCalls().close(fd);
        return code;
    }
    replacement.targetFd = fd;
    mode = info.st_mode & permissionBits;
    return 0;
}

int32_t createNewFile(const std::string& target, Replacement& replacement, mode_t mode) {
    const std::string folder = folderOf(target);
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::string candidate = candidateName(folder);
        const int fd = osCalls().open(candidate.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            replacement.newFd = fd;
            replacement.newPath = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) {
            return ioCodeForPathErrno(errno, candidate);
        }
    }
    return ioCodeForErrno(EEXIST);
}

void releaseTarget(Replacement& replacement) {
    if (replacement.targetFd >= 0) {
        osCalls().close(replacement.targetFd);
        replacement.targetFd = -1;
    }
}

} // namespace

int32_t beginReplacement(const std::string& target, bool targetExists, Replacement& replacement) {
    replacement = Replacement{target, {}, -1, -1};
    mode_t mode = newFileMode;
    if (targetExists) {
        if (const int32_t code = lockTarget(target, replacement, mode); code != 0) {
            return code;
        }
    }
    int32_t code = createNewFile(target, replacement, mode);
    // The umask narrowed the mode at creation; the target's own mode is kept exactly.
    if (code == 0 && targetExists && osCalls().fchmod(replacement.newFd, mode) != 0) {
        code = ioCodeForErrno(errno);
    }
    if (code != 0) {
        abandonReplacement(replacement);
    }
    return code;
}

int32_t commitReplacement(Replacement& replacement) {
    const int fd = replacement.newFd;
    replacement.newFd = -1;
    int32_t code = 0;
    if (osCalls().close(fd) != 0) {
        code = ioCodeForErrno(errno);
    } else if (osCalls().rename(replacement.newPath.c_str(), replacement.target.c_str()) != 0) {
        code = ioCodeForPathErrno(errno, replacement.target);
    }
    if (code != 0) {
        abandonReplacement(replacement);
        return code;
    }
    replacement.newPath.clear();
    releaseTarget(replacement);
    return 0;
}

void abandonReplacement(Replacement& replacement) {
    if (replacement.newFd >= 0) {
        osCalls().close(replacement.newFd);
        replacement.newFd = -1;
    }
    if (!replacement.newPath.empty()) {
        osCalls().unlink(replacement.newPath.c_str());
        replacement.newPath.clear();
    }
    releaseTarget(replacement);
}

} // namespace chisq
