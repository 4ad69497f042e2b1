#pragma once

#include "textio/errors.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace chisq {

// I/O error codes of the program's own, beside those that ioCodeForErrno gives for the operating
// system's failures.
namespace io_code {
constexpr int32_t fileNotFound = 2;
constexpr int32_t pathNotFound = 3;
constexpr int32_t tooManyOpenFiles = 4;
constexpr int32_t accessDenied = 5;
constexpr int32_t invalidHandle = 6;
constexpr int32_t sharingViolation = 32;
constexpr int32_t readPastEnd = 100;
constexpr int32_t diskFull = 101;
constexpr int32_t notOpen = 103;
constexpr int32_t notOpenForReading = 104;
constexpr int32_t notOpenForWriting = 105;
constexpr int32_t invalidNumber = 106;
constexpr int32_t diskFullOs = 112;
constexpr int32_t invalidName = 123;
constexpr int32_t nameTooLong = 206;
} // namespace io_code

// A failed file operation. The message is chosen by the code; the code-3 message names the file.
class EInOutError : public Exception {
  public:
    EInOutError(int32_t code, std::u16string_view fileName);

    int32_t code() const noexcept { return code_; }

  private:
    int32_t code_;
};

// The I/O error code shown for an errno value. The numbers are those the messages are written
// for: 2 missing file, 3 missing folder, 4 too many open files, 5 denied access, 32 sharing
// conflict, 112 full disk, 206 name too long; the table in io_errors.cpp lists the rest.
int32_t ioCodeForErrno(int error);

// The same for a call that named a path: a missing entry whose folder is missing too, or is no
// folder, is a missing folder (3) rather than a missing file (2).
int32_t ioCodeForPathErrno(int error, const std::string& path);

// The pending I/O failure of the calling thread: operations record, the I/O check raises.
// A later failure overwrites an earlier one.
void recordFailure(int32_t code, std::u16string_view fileName);
int32_t pendingFailure();
void clearFailure();

// Raises EInOutError for the pending failure (and clears it); does nothing when none is pending.
void ioCheck();

} // namespace chisq
