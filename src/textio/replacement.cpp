#include "textio/replacement.h"

#include "textio/file_opening.h"
#include "textio/io_errors.h"
#include "textio/os_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace chisq {
namespace {

constexpr mode_t permissionBits = 07777;
constexpr int nameAttempts = 100;
constexpr int maxLinks = 40; // as many as the system itself follows in one name
constexpr size_t linkBufferStart = 256;

// What a replacement keeps of the target it takes the place of.
struct TargetInfo {
    mode_t mode = newFileMode;
    uid_t owner = uid_t(-1);
    gid_t group = gid_t(-1);
    nlink_t links = 1;
};

// The path up to and with its last "/"; empty for a bare name.
std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).remove_filename().string();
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

// The text of a symbolic link. 0 or the code.
int32_t readLink(const std::string& path, std::string& text) {
    text.assign(linkBufferStart, '\0');
    for (;;) {
        const ssize_t length = osCalls().readlink(path.c_str(), text.data(), text.size());
        if (length < 0) {
            return ioCodeForPathErrno(errno, path);
        }
        if (size_t(length) < text.size()) {
            text.resize(size_t(length));
            return 0;
        }
        text.assign(text.size() * 2, '\0');
    }
}

int32_t lockTarget(const std::string& target, Replacement& replacement, TargetInfo& kept) {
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
    kept = TargetInfo{info.st_mode & permissionBits, info.st_uid, info.st_gid, info.st_nlink};
    return 0;
}

// The new file takes the target's owner and group where the system lets this process give them
// (root can; others keep at least a group they belong to), then its mode exactly, which the
// umask narrowed at creation and a change of owner may have cut.
int32_t keepOwnerAndMode(int fd, const TargetInfo& kept) {
    if (osCalls().fchown(fd, kept.owner, kept.group) != 0) {
        osCalls().fchown(fd, uid_t(-1), kept.group);
    }
    return osCalls().fchmod(fd, kept.mode) == 0 ? 0 : ioCodeForErrno(errno);
}

// Writes the locked target itself: emptied now that the lock is ours.
int32_t writeInPlace(Replacement& replacement) {
    if (osCalls().ftruncate(replacement.targetFd, 0) != 0) {
        return ioCodeForErrno(errno);
    }
    replacement.newFd = replacement.targetFd;
    replacement.targetFd = -1;
    return 0;
}

int32_t createNewFile(const std::string& target, Replacement& replacement) {
    const std::string folder = folderOf(target);
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::string candidate = candidateName(folder);
        const int fd = osCalls().open(
            candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, newFileMode);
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

int32_t startReplacement(const std::string& target, bool targetExists, Replacement& replacement) {
    TargetInfo kept;
    if (targetExists) {
        if (const int32_t code = lockTarget(target, replacement, kept); code != 0) {
            return code;
        }
        if (kept.links > 1) {
            return writeInPlace(replacement);
        }
    }
    const int32_t code = createNewFile(target, replacement);
    // The target could be opened for writing, so only its folder refused the new file.
    if (code == io_code::accessDenied && targetExists) {
        return writeInPlace(replacement);
    }
    if (code != 0 || !targetExists) {
        return code;
    }
    return keepOwnerAndMode(replacement.newFd, kept);
}

} // namespace

int32_t resolveLinks(const std::string& path, std::string& target) {
    target = path;
    std::string link;
    for (int followed = 0;; ++followed) {
        struct stat info;
        if (osCalls().lstat(target.c_str(), &info) != 0) {
            return errno == ENOENT ? 0 : ioCodeForPathErrno(errno, target);
        }
        if (!S_ISLNK(info.st_mode)) {
            return 0;
        }
        if (followed == maxLinks) {
            return ioCodeForErrno(ELOOP);
        }
        if (const int32_t code = readLink(target, link); code != 0) {
            return code;
        }
        target = !link.empty() && link.front() == '/' ? link : folderOf(target) + link;
    }
}

int32_t beginReplacement(const std::string& target, bool targetExists, Replacement& replacement) {
    replacement = Replacement{target, {}, -1, -1};
    const int32_t code = startReplacement(target, targetExists, replacement);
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
