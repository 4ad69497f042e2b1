#pragma once

// The failure a command ended with, for checks that each failure shows its own message.

#include "textio/errors.h"
#include "textio/io_errors.h"
#include "textio/utf.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace chisq::test {

struct Failure {
    int32_t code = 0; // the I/O error code; 0 for a failure of another kind
    std::u16string message;
    bool operator==(const Failure&) const = default;
};

// Runs the command; what it failed with, or nothing when it succeeded. A failure that is not one
// of the program's own exceptions escapes.
inline std::optional<Failure> failureOf(const std::function<void()>& command) {
    try {
        command();
    } catch (const EInOutError& e) {
        return Failure{e.code(), e.message()};
    } catch (const Exception& e) {
        return Failure{0, e.message()};
    }
    return std::nullopt;
}

inline void PrintTo(const Failure& failure, std::ostream* os) {
    *os << "code " << failure.code << " \"" << utf16ToUtf8(failure.message) << "\"";
}

} // namespace chisq::test
