#pragma once

#include "textio/exception.h"

#include <cstdint>
#include <string>

namespace chisq {

// I/O error codes of the program's own, beside the operating system's (see error_code.h).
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

// The user-visible text for an I/O error code.
std::u16string inOutErrorMessage(int32_t code, std::u16string_view fileName);

} // namespace chisq
