#include "textio/io_errors.h"

#include "textio/os_calls.h"
#include "textio/utf.h"

#include <cerrno>
#include <filesystem>

namespace chisq {
namespace {

struct ErrnoCode {
    int error;
    int32_t code;
};

// errno value -> Windows error code whose number the user sees. Every code not named in
// io_errors.h gets the generic "I/O エラー (n)" message, so the number should be the one a
// Windows user of the same failure would see.
constexpr ErrnoCode errnoCodes[] = {
    {ENOENT, 2},         // ERROR_FILE_NOT_FOUND (3 when the folder is missing: see below)
    {ENOTDIR, 3},        // ERROR_PATH_NOT_FOUND: a component of the path is not a folder
    {EMFILE, 4},         // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4},         //   the same, system-wide
    {EACCES, 5},         // ERROR_ACCESS_DENIED
    {EPERM, 5},          //   operation not permitted
    {EROFS, 5},          //   read-only file system
    {EISDIR, 5},         //   a folder opened as a file
    {EBADF, 6},          // ERROR_INVALID_HANDLE
    {ENOMEM, 8},         // ERROR_NOT_ENOUGH_MEMORY
    {ENODEV, 15},        // ERROR_INVALID_DRIVE
    {EXDEV, 17},         // ERROR_NOT_SAME_DEVICE
    {EWOULDBLOCK, 32},   // ERROR_SHARING_VIOLATION: flock found the file locked
    {ETXTBSY, 32},       //   a running program's file
    {ENOLCK, 33},        // ERROR_LOCK_VIOLATION: no lock could be taken
    {ENOSYS, 50},        // ERROR_NOT_SUPPORTED
    {EOPNOTSUPP, 50},    //   the same, for the file system
    {EEXIST, 80},        // ERROR_FILE_EXISTS
    {EINVAL, 87},        // ERROR_INVALID_PARAMETER
    {EINTR, 95},         // ERROR_INTERRUPT
    {EPIPE, 109},        // ERROR_BROKEN_PIPE
    {ENOSPC, 112},       // ERROR_DISK_FULL
    {EDQUOT, 112},       //   a full quota looks the same to the user
    {ESPIPE, 131},       // ERROR_NEGATIVE_SEEK
    {ENOTEMPTY, 145},    // ERROR_DIR_NOT_EMPTY
    {EBUSY, 170},        // ERROR_BUSY
    {ENAMETOOLONG, 206}, // ERROR_FILENAME_EXCED_RANGE
    {EFBIG, 223},        // ERROR_FILE_TOO_LARGE
    {EOVERFLOW, 223},    //   too large for the call
    {EFAULT, 487},       // ERROR_INVALID_ADDRESS
    {EIO, 1117},         // ERROR_IO_DEVICE
    {EMLINK, 1142},      // ERROR_TOO_MANY_LINKS
    {ENXIO, 1167},       // ERROR_DEVICE_NOT_CONNECTED
    {ETIMEDOUT, 1460},   // ERROR_TIMEOUT
    {ELOOP, 1921},       // ERROR_CANT_RESOLVE_FILENAME: too many symbolic links
};

// Anything else: ERROR_GEN_FAILURE.
constexpr int32_t unlistedErrorCode = 31;

// The folder a path names its entry in; "." for a bare name.
std::string parentFolder(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool isFolder(const std::string& path) {
    struct stat info;
    return osCalls().stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The file's name is kept beside the code because the code-3 message names the file.
struct PendingFailure {
    int32_t code = 0;
    std::u16string fileName;
};

thread_local PendingFailure pending;

// The user-visible text for an I/O error code.
std::u16string inOutErrorMessage(int32_t code, std::u16string_view fileName) {
    switch (code) {
    case io_code::fileNotFound:
        return u"ファイルが見つかりません";
    case io_code::pathNotFound:
        return u"不正なファイル名 - " + std::u16string(fileName);
    case io_code::tooManyOpenFiles:
        return u"開かれたファイルが多すぎます。";
    case io_code::accessDenied:
        return u"ファイルへのアクセスが拒否されました";
    case io_code::readPastEnd:
        return u"ファイルの末尾以降を読み込みました";
    case io_code::diskFull:
        return u"ディスクがいっぱいです";
    case io_code::invalidNumber:
        return u"入力値が数値ではありません";
    default:
        return u"I/O エラー (" + decimalText(code) + u")";
    }
}

} // namespace

EInOutError::EInOutError(int32_t code, std::u16string_view fileName)
    : Exception(inOutErrorMessage(code, fileName)), code_(code) {}

int32_t ioCodeForErrno(int error) {
    for (const ErrnoCode& entry : errnoCodes) {
        if (entry.error == error) {
            return entry.code;
        }
    }
    return unlistedErrorCode;
}

int32_t ioCodeForPathErrno(int error, const std::string& path) {
    if (error == ENOENT && !isFolder(parentFolder(path))) {
        return io_code::pathNotFound;
    }
    return ioCodeForErrno(error);
}

void recordFailure(int32_t code, std::u16string_view fileName) {
    pending.code = code;
    pending.fileName.assign(fileName);
}

int32_t pendingFailure() {
    return pending.code;
}

void clearFailure() {
    pending.code = 0;
    pending.fileName.clear();
}

void ioCheck() {
    if (pending.code == 0) {
        return;
    }
    const PendingFailure failure = std::move(pending);
    clearFailure();
    throw EInOutError(failure.code, failure.fileName);
}

} // namespace chisq
