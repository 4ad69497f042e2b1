#include "textio/file_writing.h"

#include "textio/io_errors.h"
#include "textio/os_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <new>
#include <signal.h>
#include <string_view>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/xattr.h>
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
// The mode a newly created file asks for; the umask narrows it.
constexpr mode_t newFileMode = 0666;
constexpr int standardOutput = STDOUT_FILENO;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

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

// The kernel's rule for opening an existing file or FIFO in such a folder (fs.protected_regular,
// fs.protected_fifos): only the caller's own, or the folder owner's. Another user could otherwise
// make the caller write into a file that user reads, or hand the caller's text to a reader of
// theirs.
bool mayOpenExisting(const struct stat& file, const struct stat& folder) {
    const FileKind kind = fileKind(file);
    return (kind != FileKind::DiskFile && kind != FileKind::Pipe) ||
           !isStickyAndWorldWritable(folder) || file.st_uid == ::geteuid() ||
           file.st_uid == folder.st_uid;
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

// A hidden new file in the target's folder, of mode 0600, under a name nobody else has. 0 or the
// code.
int32_t createNamedFile(int access, WriteTarget& target) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::string candidate;
        if (const int32_t code = randomName(candidate); code != 0) {
            return code;
        }
        const int fd = osCalls().openat(
            target.folderFd, candidate.c_str(),
            access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, privateMode);
        if (fd >= 0) {
            target.newFd = fd;
            target.newName = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) {
            return ioCodeForErrno(errno);
        }
    }
    return ioCodeForErrno(EEXIST);
}

// A new file in the target's folder that nobody else can open: unnamed where the file system
// allows, else named and closed to others. The unnamed file asks for the mode a new target gets,
// which only matters once it has a name. 0 or the code.
int32_t createNewFile(int access, WriteTarget& target) {
    const int fd =
        osCalls().openat(target.folderFd, ".", access | O_TMPFILE | O_CLOEXEC, newFileMode);
    if (fd >= 0) {
        target.newFd = fd;
        return 0;
    }
    if (!refusesUnnamedFiles(errno)) {
        return ioCodeForErrno(errno);
    }
    return createNamedFile(access, target);
}

int32_t removeNewName(WriteTarget& target) {
    if (target.newName.empty()) {
        return 0;
    }
    if (osCalls().unlinkat(target.folderFd, target.newName.c_str(), 0) != 0) {
        return ioCodeForErrno(errno);
    }
    target.newName.clear();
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

// A write or a reservation past the file size limit raises SIGXFSZ, which would end the program.
// Ignored, the call fails with EFBIG instead and is reported like any other failure. A handler that
// the process installed itself is left alone. Called before any call that can grow a file.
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

// Hands all of data to the descriptor; a short write goes on with the rest, and a descriptor left
// non-blocking by another process is waited for. 0 or the code.
int32_t writeAll(int fd, const char* data, size_t size) {
    letFileSizeLimitFail();
    while (size > 0) {
        const ssize_t written = osCalls().write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR || waitWhenNotReady(fd, POLLOUT)) {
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

// The failure for a target that is no longer the file examined: as that kind of target fails.
int32_t changedTargetCode(const struct stat& found, const struct stat& examined) {
    if (sameFile(found, examined)) {
        return 0;
    }
    switch (fileKind(found)) {
    case FileKind::Pipe:
        return ioCodeForErrno(ENXIO);
    case FileKind::Folder:
        return io_code::accessDenied;
    case FileKind::DiskFile:
        return io_code::sharingViolation;
    default:
        return io_code::notOpenForWriting;
    }
}

// The failure of an open through the checked folder: a link found there (O_NOFOLLOW) is refused as
// a link the program may not follow is.
int32_t openFailure(int error, const WriteTarget& target) {
    return error == ELOOP ? io_code::accessDenied : ioCodeForPathErrno(error, target.target);
}

// Opens the folder the target is named in and checks that it is the one examined: a folder
// swapped for a link since is refused as the link would have been.
int32_t openTargetFolder(const ResolvedName& name, WriteTarget& target) {
    const int fd = openFolder(name.folder, target.folderFlushable);
    if (fd < 0) {
        return errno == ELOOP ? io_code::accessDenied : ioCodeForPathErrno(errno, name.path());
    }
    target.folderFd = fd;
    struct stat info;
    if (osCalls().fstat(fd, &info) != 0) {
        return ioCodeForErrno(errno);
    }
    return sameFile(info, name.folderInfo) ? 0 : io_code::accessDenied;
}

// Opens the existing target by its name in the checked folder, once the caller may write it there,
// without following a link or waiting for a FIFO's reader; checks that it is the file examined, and
// locks a regular file. Once open, a FIFO or device waits as usual again.
int32_t openExistingTarget(const ResolvedName& name, WriteTarget& target) {
    // Checked on what was examined, before a FIFO's missing reader can fail the open: the file
    // opened is then compared with it.
    if (!mayOpenExisting(name.info, name.folderInfo)) {
        return io_code::accessDenied;
    }
    const int fd = osCalls().openat(target.folderFd, name.leaf.c_str(),
                                    O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        return openFailure(errno, target);
    }
    target.targetFd = fd;
    if (osCalls().fstat(fd, &target.targetInfo) != 0) {
        return ioCodeForErrno(errno);
    }
    if (const int32_t code = changedTargetCode(target.targetInfo, name.info); code != 0) {
        return code;
    }
    if (osCalls().fcntl(fd, F_SETFL, 0) != 0) {
        return ioCodeForErrno(errno);
    }
    if (target.kind == FileKind::DiskFile && osCalls().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return ioCodeForErrno(errno);
    }
    return 0;
}

// Creates the missing target in the checked folder; a name that something took meanwhile is left
// to its owner.
int32_t createTarget(const ResolvedName& name, WriteTarget& target) {
    const int fd = osCalls().openat(target.folderFd, name.leaf.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                    newFileMode);
    if (fd < 0) {
        return errno == EEXIST ? io_code::sharingViolation : openFailure(errno, target);
    }
    target.targetFd = fd;
    if (osCalls().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return ioCodeForErrno(errno);
    }
    return 0;
}

// Where an in-place text waits for its finish: a private file in the target's folder unless that
// folder refused one, else a scratch file. A file that got a name for want of unnamed ones loses it
// at once.
int32_t createPrivateCopy(WriteTarget& target, bool folderRefused) {
    if (!folderRefused) {
        const int32_t code = createNewFile(O_RDWR, target);
        if (code == 0) {
            return removeNewName(target);
        }
        if (!refusesNewFile(code)) {
            return code;
        }
    }
    int32_t code = 0;
    target.newFd = openScratchFile(code);
    return code;
}

int32_t startReplacement(const ResolvedName& name, WriteTarget& target) {
    target.replacing = true;
    target.inPlace = name.exists && target.targetInfo.st_nlink > 1;
    if (target.inPlace) {
        return createPrivateCopy(target, false);
    }
    // Read and write: a new file that cannot take the target's attributes is copied over it.
    const int32_t code = createNewFile(O_RDWR, target);
    // The target could be opened for writing, so only its folder refused the new file.
    if (refusesNewFile(code) && name.exists) {
        target.inPlace = true;
        return createPrivateCopy(target, true);
    }
    return code;
}

int32_t openNamedTarget(const std::string& path, WriteMode mode, WriteTarget& target) {
    ResolvedName name;
    if (const int32_t code = resolveLinks(path, name); code != 0) {
        return code;
    }
    target.kind = name.exists ? fileKind(name.info) : FileKind::DiskFile;
    if (target.kind == FileKind::Folder) {
        return io_code::accessDenied;
    }
    if (target.kind == FileKind::Other) {
        return io_code::notOpenForWriting;
    }
    target.target = name.path();
    target.leaf = name.leaf;
    if (const int32_t code = openTargetFolder(name, target); code != 0) {
        return code;
    }
    if (name.exists) {
        if (const int32_t code = openExistingTarget(name, target); code != 0) {
            return code;
        }
    }
    if (target.kind != FileKind::DiskFile) {
        return 0;
    }
    if (mode == WriteMode::ReplaceWhenComplete) {
        return startReplacement(name, target);
    }
    if (!name.exists) {
        return createTarget(name, target);
    }
    return osCalls().ftruncate(target.targetFd, 0) == 0 ? 0 : ioCodeForErrno(errno);
}

int32_t openStandardOutput(WriteTarget& target) {
    target.kind = standardStreamKind(standardOutput);
    if (target.kind != FileKind::CharacterDevice && target.kind != FileKind::DiskFile &&
        target.kind != FileKind::Pipe) {
        return io_code::notOpenForWriting;
    }
    target.targetFd = standardOutput;
    target.ownsTargetFd = false;
    return 0;
}

// The names of the extended attributes of fd, or the code.
int32_t attributeNames(int fd, std::vector<std::string>& names) {
    names.clear();
    std::string list;
    for (;;) {
        const ssize_t size = osCalls().flistxattr(fd, nullptr, 0);
        if (size < 0) {
            return ioCodeForErrno(errno);
        }
        list.assign(size_t(size), '\0');
        const ssize_t got = osCalls().flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(size_t(got));
            break;
        }
        if (errno != ERANGE) { // grown since it was measured
            return ioCodeForErrno(errno);
        }
    }
    for (size_t start = 0; start < list.size();) {
        const size_t end = list.find('\0', start);
        names.push_back(list.substr(start, end - start));
        start = end == std::string::npos ? list.size() : end + 1;
    }
    return 0;
}

int32_t attributeValue(int fd, const std::string& name, std::string& value) {
    for (;;) {
        const ssize_t size = osCalls().fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) {
            return ioCodeForErrno(errno);
        }
        value.assign(size_t(size), '\0');
        const ssize_t got = osCalls().fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(size_t(got));
            return 0;
        }
        if (errno != ERANGE) {
            return ioCodeForErrno(errno);
        }
    }
}

// Gives the new file exactly the target's extended attributes: its POSIX ACL (whose mask the group
// bits of the mode only stand for), user.* and any other the system lets this process set, and
// none that the new file got from elsewhere (a folder's default ACL). 0 or the code of the first
// that could not be given.
int32_t copyAttributes(const WriteTarget& target) {
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (const int32_t code = attributeNames(target.targetFd, wanted); code != 0) {
        return code;
    }
    if (const int32_t code = attributeNames(target.newFd, present); code != 0) {
        return code;
    }
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            osCalls().fremovexattr(target.newFd, name.c_str()) != 0) {
            return ioCodeForErrno(errno);
        }
    }
    std::string value;
    for (const std::string& name : wanted) {
        if (const int32_t code = attributeValue(target.targetFd, name, value); code != 0) {
            return code;
        }
        if (osCalls().fsetxattr(target.newFd, name.c_str(), value.data(), value.size(), 0) != 0) {
            return ioCodeForErrno(errno);
        }
    }
    return 0;
}

// Copies the private copy over the target from its first byte.
int32_t copyOverTarget(WriteTarget& target) {
    if (osCalls().lseek(target.newFd, 0, SEEK_SET) != 0) {
        return ioCodeForErrno(errno);
    }
    std::vector<char> block(copyBlockSize);
    for (;;) {
        const ssize_t got = readSome(target.newFd, block.data(), block.size());
        if (got < 0) {
            return ioCodeForErrno(errno);
        }
        if (got == 0) {
            return 0;
        }
        if (const int32_t code = writeAll(target.targetFd, block.data(), size_t(got)); code != 0) {
            return code;
        }
    }
}

int32_t writeTargetInPlace(WriteTarget& target) {
    const int fd = target.targetFd;
    const off_t oldSize = target.targetInfo.st_size;
    letFileSizeLimitFail();
    // Reserved first, the new length cannot run out of disk or past the file size limit once the
    // first byte has been overwritten. A reservation that failed part-way gives back what it added.
    if (target.length > 0 && osCalls().fallocate(fd, 0, target.length) != 0) {
        const int32_t code = ioCodeForErrno(errno);
        if (target.length > oldSize) {
            osCalls().ftruncate(fd, oldSize);
        }
        return code;
    }
    if (const int32_t code = copyOverTarget(target); code != 0) {
        return code;
    }
    if (osCalls().ftruncate(fd, target.length) != 0 || osCalls().fsync(fd) != 0) {
        return ioCodeForErrno(errno);
    }
    return 0;
}

// The new file takes the target's owner and group where the system lets this process give them
// (root can; others keep at least a group they belong to), its extended attributes, then its mode
// exactly, which a change of owner may have cut. False when the attributes could not all be given:
// the new file would open the target wider, so it must not take its place. A named new file for a
// new target gets the mode creation would give.
int32_t giveTargetsAccess(const WriteTarget& target, bool& attributesGiven) {
    attributesGiven = true;
    const int fd = target.newFd;
    if (target.targetFd >= 0) {
        const struct stat& info = target.targetInfo;
        if (osCalls().fchown(fd, info.st_uid, info.st_gid) != 0) {
            osCalls().fchown(fd, uid_t(-1), info.st_gid);
        }
        attributesGiven = copyAttributes(target) == 0;
        if (!attributesGiven) {
            return 0;
        }
        return osCalls().fchmod(fd, info.st_mode & permissionBits) == 0 ? 0 : ioCodeForErrno(errno);
    }
    if (target.newName.empty()) {
        return 0;
    }
    return osCalls().fchmod(fd, newFileMode & ~processUmask()) == 0 ? 0 : ioCodeForErrno(errno);
}

// Gives the complete, unnamed new file a hidden name beside the target.
int32_t nameNewFile(WriteTarget& target) {
    if (!target.newName.empty()) {
        return 0;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(target.newFd);
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::string candidate;
        if (const int32_t code = randomName(candidate); code != 0) {
            return code;
        }
        if (osCalls().linkat(AT_FDCWD, self.c_str(), target.folderFd, candidate.c_str(),
                             AT_SYMLINK_FOLLOW) == 0) {
            target.newName = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) {
            return ioCodeForErrno(errno);
        }
    }
    return ioCodeForErrno(EEXIST);
}

int32_t replaceTarget(WriteTarget& target) {
    bool attributesGiven = true;
    if (const int32_t code = giveTargetsAccess(target, attributesGiven); code != 0) {
        return code;
    }
    if (!attributesGiven) {
        target.inPlace = true;
        return writeTargetInPlace(target);
    }
    if (osCalls().fsync(target.newFd) != 0) {
        return ioCodeForErrno(errno);
    }
    if (const int32_t code = nameNewFile(target); code != 0) {
        return code;
    }
    const int fd = std::exchange(target.newFd, -1);
    if (osCalls().close(fd) != 0) {
        return ioCodeForErrno(errno);
    }
    if (osCalls().renameat(target.folderFd, target.newName.c_str(), target.folderFd,
                           target.leaf.c_str()) != 0) {
        return ioCodeForPathErrno(errno, target.target);
    }
    target.newName.clear();
    // The target has its new bytes now; a folder that fails to flush cannot take them back.
    if (target.folderFlushable) {
        osCalls().fsync(target.folderFd);
    }
    return 0;
}

} // namespace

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

int32_t openWriteTarget(const std::string& path, WriteMode mode, WriteTarget& target) {
    abandonWriteTarget(target);
    target.open = true;
    const int32_t code =
        path.empty() ? openStandardOutput(target) : openNamedTarget(path, mode, target);
    if (code != 0) {
        abandonWriteTarget(target);
        return code;
    }
    if (target.kind == FileKind::Pipe) {
        target.sigpipeHold = std::make_unique<SigpipeHold>();
    }
    return 0;
}

bool seenAsWritten(const WriteTarget& target) {
    return !target.replacing;
}

int32_t writeToTarget(WriteTarget& target, const char* data, size_t size) {
    if (!target.replacing) {
        return writeAll(target.targetFd, data, size);
    }
    if (const int32_t code = writeAll(target.newFd, data, size); code != 0) {
        return code;
    }
    target.length += off_t(size);
    return 0;
}

int32_t finishWriteTarget(WriteTarget& target) {
    int32_t code = 0;
    if (target.replacing) {
        code = target.inPlace ? writeTargetInPlace(target) : replaceTarget(target);
    } else if (target.ownsTargetFd) {
        code = release(std::exchange(target.targetFd, -1));
    }
    abandonWriteTarget(target);
    return code;
}

void abandonWriteTarget(WriteTarget& target) {
    closeIfOpen(target.newFd);
    removeNewName(target);
    if (target.ownsTargetFd) {
        closeIfOpen(target.targetFd);
    }
    closeIfOpen(target.folderFd);
    target = WriteTarget{};
}

int openScratchFile(int32_t& code) {
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
    int fd = osCalls().open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, privateMode);
    if (fd < 0) {
        fd = osCalls().memfdCreate("chisq", MFD_CLOEXEC);
    }
    code = fd < 0 ? ioCodeForErrno(errno) : 0;
    return fd;
}

} // namespace chisq
