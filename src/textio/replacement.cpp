#include "textio/replacement.h"

#include "textio/file_opening.h"
#include "textio/io_errors.h"
#include "textio/os_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace chisq {
namespace {

constexpr mode_t permissionBits = 07777;
constexpr int nameAttempts = 100;
constexpr int maxLinks = 40; // as many as the system itself follows in one name
constexpr size_t linkBufferStart = 256;
constexpr mode_t privateMode = 0600;
// The umask assumed when the process's own cannot be read: the one that opens a file to nobody.
constexpr mode_t closedUmask = 077;
// The in-place copy moves in blocks this large: nobody sees the target until it is complete.
constexpr size_t copyBlockSize = 1 << 20;

// A folder that anyone may add to, where only an entry's owner may remove it: /tmp, say.
bool isStickyAndWorldWritable(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// The kernel's rule for following a link (fs.protected_symlinks).
bool mayFollow(const struct stat& link, const struct stat& folder) {
    return !isStickyAndWorldWritable(folder) || link.st_uid == ::geteuid() ||
           link.st_uid == folder.st_uid;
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

// Adds the parts of a path to the front of those still to walk; empty parts ("//") are none. A
// path that ends in "/" names a folder, so "." stands for its last part, as the system reads it.
void pushParts(std::string_view path, std::deque<std::string>& parts) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            found.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    if (!path.empty() && path.back() == '/') {
        found.emplace_back(".");
    }
    parts.insert(parts.begin(), found.begin(), found.end());
}

// A hidden name of fixed length, so that even a target with the longest name has a sibling; its
// bits come from the system, so that no other process can know it in advance. 0 or the code.
int32_t randomName(std::string& name) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    uint64_t bits = 0;
    if (osCalls().getrandom(&bits, sizeof bits, 0) != ssize_t(sizeof bits)) {
        return ioCodeForErrno(errno);
    }
    name = ".chisq-";
    for (int i = 0; i < 16; ++i, bits >>= 4) {
        name += hexDigits[bits & 0xF];
    }
    name += ".tmp";
    return 0;
}

// The umask of the process, read without changing it (a change would open other threads' new
// files for a moment).
mode_t processUmask() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            std::string octal;
            status >> octal;
            return mode_t(std::strtoul(octal.c_str(), nullptr, 8)) & 0777;
        }
    }
    return closedUmask;
}

// The file system takes no unnamed files (an older kernel reads the flag as a folder's).
bool refusesUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The folder itself refuses a new file; another place may take it.
bool refusesNewFile(int32_t code) {
    return code == io_code::accessDenied;
}

// Closes fd if it is open and marks it closed.
void closeIfOpen(int& fd) {
    if (fd >= 0) {
        osCalls().close(fd);
        fd = -1;
    }
}

// A hidden new file in folder, of mode 0600, under a name nobody else has. 0 or the code.
int32_t createNamedFile(int folder, int access, Replacement& replacement) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::string candidate;
        if (const int32_t code = randomName(candidate); code != 0) {
            return code;
        }
        const int fd = osCalls().openat(
            folder, candidate.c_str(),
            access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, privateMode);
        if (fd >= 0) {
            replacement.newFd = fd;
            replacement.newName = std::move(candidate);
            replacement.newFileFolder = folder;
            return 0;
        }
        if (errno != EEXIST) {
            return ioCodeForErrno(errno);
        }
    }
    return ioCodeForErrno(EEXIST);
}

// A new file in folder that nobody else can open: unnamed where the file system allows, else
// named and closed to others. The unnamed file asks for the mode a new target gets, which only
// matters once it has a name. 0 or the code.
int32_t createNewFile(int folder, int access, Replacement& replacement) {
    const int fd = osCalls().openat(folder, ".", access | O_TMPFILE | O_CLOEXEC, newFileMode);
    if (fd >= 0) {
        replacement.newFd = fd;
        return 0;
    }
    if (!refusesUnnamedFiles(errno)) {
        return ioCodeForErrno(errno);
    }
    return createNamedFile(folder, access, replacement);
}

int32_t removeNewName(Replacement& replacement) {
    if (replacement.newName.empty()) {
        return 0;
    }
    if (osCalls().unlinkat(replacement.newFileFolder, replacement.newName.c_str(), 0) != 0) {
        return ioCodeForErrno(errno);
    }
    replacement.newName.clear();
    return 0;
}

// Opens a folder to make files in; one that may be searched but not read is used all the same,
// only not flushed. -1 with errno set on failure.
int openFolder(const std::string& path, bool& flushable) {
    const std::string name = path.empty() ? std::string(".") : path;
    const int fd = osCalls().open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    flushable = fd >= 0;
    if (fd >= 0 || errno != EACCES) {
        return fd;
    }
    return osCalls().open(name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The failure for a target that is no longer the regular file examined.
int32_t changedTargetCode(const struct stat& found, const struct stat& examined) {
    switch (fileKind(found)) {
    case FileKind::Pipe:
        return ioCodeForErrno(ENXIO);
    case FileKind::Folder:
        return io_code::accessDenied;
    case FileKind::DiskFile:
        return sameFile(found, examined) ? 0 : io_code::sharingViolation;
    default:
        return io_code::notOpenForWriting;
    }
}

// Opens the folder the target is named in and checks that it is the one examined: a folder
// swapped for a link since is refused as the link would have been.
int32_t openTargetFolder(const ResolvedName& name, Replacement& replacement) {
    const int fd = openFolder(name.folder, replacement.folderFlushable);
    if (fd < 0) {
        return errno == ELOOP ? io_code::accessDenied : ioCodeForPathErrno(errno, name.path());
    }
    replacement.folderFd = fd;
    struct stat info;
    if (osCalls().fstat(fd, &info) != 0) {
        return ioCodeForErrno(errno);
    }
    return sameFile(info, name.folderInfo) ? 0 : io_code::accessDenied;
}

// Opens the existing target without following a link or waiting for a FIFO's reader, checks that
// it is the file examined, and locks it.
int32_t lockTarget(const ResolvedName& name, Replacement& replacement) {
    const int fd = osCalls().openat(replacement.folderFd, name.leaf.c_str(),
                                    O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        return errno == ELOOP ? io_code::accessDenied : ioCodeForPathErrno(errno, name.path());
    }
    replacement.targetFd = fd;
    struct stat info;
    if (osCalls().fstat(fd, &info) != 0) {
        return ioCodeForErrno(errno);
    }
    if (const int32_t code = changedTargetCode(info, name.info); code != 0) {
        return code;
    }
    if (osCalls().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return ioCodeForErrno(errno);
    }
    replacement.targetSize = info.st_size;
    replacement.targetMode = info.st_mode & permissionBits;
    replacement.targetOwner = info.st_uid;
    replacement.targetGroup = info.st_gid;
    replacement.inPlace = info.st_nlink > 1;
    return 0;
}

// Where an in-place text waits for its commit: a private file in the target's folder unless that
// folder refused one, else in the temporary folder, else memory. A file that got a name for want
// of unnamed ones loses it at once.
int32_t createPrivateCopy(Replacement& replacement, bool folderRefused) {
    if (!folderRefused) {
        const int32_t code = createNewFile(replacement.folderFd, O_RDWR, replacement);
        if (code == 0) {
            return removeNewName(replacement);
        }
        if (!refusesNewFile(code)) {
            return code;
        }
    }
    const char* temporary = std::getenv("TMPDIR");
    bool flushable = false;
    const int folder =
        openFolder(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp", flushable);
    if (folder >= 0) {
        const int32_t code = createNewFile(folder, O_RDWR, replacement);
        const int32_t unnamed = code == 0 ? removeNewName(replacement) : code;
        osCalls().close(folder);
        replacement.newFileFolder = -1;
        if (code == 0) {
            return unnamed;
        }
    }
    replacement.inMemory = true;
    return 0;
}

int32_t startReplacement(const ResolvedName& name, Replacement& replacement) {
    if (const int32_t code = openTargetFolder(name, replacement); code != 0) {
        return code;
    }
    if (name.exists) {
        if (const int32_t code = lockTarget(name, replacement); code != 0) {
            return code;
        }
    }
    if (replacement.inPlace) {
        return createPrivateCopy(replacement, false);
    }
    const int32_t code = createNewFile(replacement.folderFd, O_WRONLY, replacement);
    // The target could be opened for writing, so only its folder refused the new file.
    if (refusesNewFile(code) && name.exists) {
        replacement.inPlace = true;
        return createPrivateCopy(replacement, true);
    }
    return code;
}

// The new file takes the target's owner and group where the system lets this process give them
// (root can; others keep at least a group they belong to), then its mode exactly, which a change
// of owner may have cut. A named new file for a new target gets the mode creation would give.
int32_t giveFinalMode(const Replacement& replacement) {
    const int fd = replacement.newFd;
    if (replacement.targetFd >= 0) {
        if (osCalls().fchown(fd, replacement.targetOwner, replacement.targetGroup) != 0) {
            osCalls().fchown(fd, uid_t(-1), replacement.targetGroup);
        }
        return osCalls().fchmod(fd, replacement.targetMode) == 0 ? 0 : ioCodeForErrno(errno);
    }
    if (replacement.newName.empty()) {
        return 0;
    }
    return osCalls().fchmod(fd, newFileMode & ~processUmask()) == 0 ? 0 : ioCodeForErrno(errno);
}

// Gives the complete, unnamed new file a hidden name beside the target.
int32_t nameNewFile(Replacement& replacement) {
    if (!replacement.newName.empty()) {
        return 0;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(replacement.newFd);
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::string candidate;
        if (const int32_t code = randomName(candidate); code != 0) {
            return code;
        }
        if (osCalls().linkat(AT_FDCWD, self.c_str(), replacement.folderFd, candidate.c_str(),
                             AT_SYMLINK_FOLLOW) == 0) {
            replacement.newName = std::move(candidate);
            replacement.newFileFolder = replacement.folderFd;
            return 0;
        }
        if (errno != EEXIST) {
            return ioCodeForErrno(errno);
        }
    }
    return ioCodeForErrno(EEXIST);
}

int32_t replaceTarget(Replacement& replacement) {
    if (const int32_t code = giveFinalMode(replacement); code != 0) {
        return code;
    }
    if (osCalls().fsync(replacement.newFd) != 0) {
        return ioCodeForErrno(errno);
    }
    if (const int32_t code = nameNewFile(replacement); code != 0) {
        return code;
    }
    const int fd = std::exchange(replacement.newFd, -1);
    if (osCalls().close(fd) != 0) {
        return ioCodeForErrno(errno);
    }
    if (osCalls().renameat(replacement.folderFd, replacement.newName.c_str(), replacement.folderFd,
                           replacement.leaf.c_str()) != 0) {
        return ioCodeForPathErrno(errno, replacement.target);
    }
    replacement.newName.clear();
    // The target has its new bytes now; a folder that fails to flush cannot take them back.
    if (replacement.folderFlushable) {
        osCalls().fsync(replacement.folderFd);
    }
    return 0;
}

// Copies the private copy over the target from its first byte.
int32_t copyOverTarget(Replacement& replacement) {
    const int target = replacement.targetFd;
    if (replacement.inMemory) {
        return writeAll(target, replacement.memory.data(), replacement.memory.size());
    }
    if (osCalls().lseek(replacement.newFd, 0, SEEK_SET) != 0) {
        return ioCodeForErrno(errno);
    }
    std::vector<char> block(copyBlockSize);
    for (;;) {
        const ssize_t got = readSome(replacement.newFd, block.data(), block.size());
        if (got < 0) {
            return ioCodeForErrno(errno);
        }
        if (got == 0) {
            return 0;
        }
        if (const int32_t code = writeAll(target, block.data(), size_t(got)); code != 0) {
            return code;
        }
    }
}

int32_t writeTargetInPlace(Replacement& replacement) {
    const int target = replacement.targetFd;
    letFileSizeLimitFail();
    // Reserved first, the new length cannot run out of disk or past the file size limit once the
    // first byte has been overwritten. A reservation that failed part-way gives back what it added.
    if (replacement.length > 0 && osCalls().fallocate(target, 0, replacement.length) != 0) {
        const int32_t code = ioCodeForErrno(errno);
        if (replacement.length > replacement.targetSize) {
            osCalls().ftruncate(target, replacement.targetSize);
        }
        return code;
    }
    if (const int32_t code = copyOverTarget(replacement); code != 0) {
        return code;
    }
    if (osCalls().ftruncate(target, replacement.length) != 0 || osCalls().fsync(target) != 0) {
        return ioCodeForErrno(errno);
    }
    return 0;
}

} // namespace

int32_t resolveLinks(const std::string& path, ResolvedName& name) {
    name = ResolvedName{};
    std::deque<std::string> parts;
    pushParts(path, parts);
    std::string done = !path.empty() && path.front() == '/' ? "/" : "";
    bool folderKnown = false;
    std::string link;
    int followed = 0;
    // The folder of the part at hand, examined when first needed.
    const auto knowFolder = [&]() -> int32_t {
        if (folderKnown) {
            return 0;
        }
        const std::string folder = done.empty() ? std::string(".") : done;
        if (osCalls().lstat(folder.c_str(), &name.folderInfo) != 0) {
            return ioCodeForPathErrno(errno, folder);
        }
        folderKnown = true;
        return 0;
    };
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const std::string candidate = done + part;
        struct stat info;
        if (osCalls().lstat(candidate.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                return ioCodeForPathErrno(errno, candidate);
            }
            if (!parts.empty()) {
                return io_code::pathNotFound;
            }
            name.folder = done;
            name.leaf = part;
            return knowFolder();
        }
        if (S_ISLNK(info.st_mode)) {
            if (const int32_t code = knowFolder(); code != 0) {
                return code;
            }
            if (!mayFollow(info, name.folderInfo)) {
                return io_code::accessDenied;
            }
            if (++followed > maxLinks) {
                return ioCodeForErrno(ELOOP);
            }
            if (const int32_t code = readLink(candidate, link); code != 0) {
                return code;
            }
            if (link.empty()) {
                return ioCodeForErrno(ENOENT);
            }
            pushParts(link, parts);
            if (link.front() == '/') {
                done = "/";
                folderKnown = false;
            }
            continue;
        }
        if (parts.empty()) {
            name.folder = done;
            name.leaf = part;
            name.exists = true;
            name.info = info;
            return knowFolder();
        }
        done = candidate + "/";
        name.folderInfo = info;
        folderKnown = true;
    }
    // Only an empty path has no parts.
    return io_code::fileNotFound;
}

int32_t beginReplacement(const ResolvedName& name, Replacement& replacement) {
    abandonReplacement(replacement);
    replacement = Replacement{};
    replacement.active = true;
    replacement.target = name.path();
    replacement.leaf = name.leaf;
    const int32_t code = startReplacement(name, replacement);
    if (code != 0) {
        abandonReplacement(replacement);
    }
    return code;
}

int32_t writeReplacement(Replacement& replacement, const char* data, size_t size) {
    if (replacement.inMemory) {
        try {
            replacement.memory.append(data, size);
        } catch (const std::bad_alloc&) {
            return ioCodeForErrno(ENOMEM);
        }
    } else if (const int32_t code = writeAll(replacement.newFd, data, size); code != 0) {
        return code;
    }
    replacement.length += off_t(size);
    return 0;
}

int32_t commitReplacement(Replacement& replacement) {
    const int32_t code =
        replacement.inPlace ? writeTargetInPlace(replacement) : replaceTarget(replacement);
    abandonReplacement(replacement);
    return code;
}

void abandonReplacement(Replacement& replacement) {
    closeIfOpen(replacement.newFd);
    removeNewName(replacement);
    replacement.newName.clear();
    closeIfOpen(replacement.targetFd);
    closeIfOpen(replacement.folderFd);
    replacement.memory = std::string();
    replacement.active = false;
}

} // namespace chisq
