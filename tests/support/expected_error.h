#pragma once

// Checks of the failures commands end with: the exception's type, its I/O error code and its
// message, in place of a try block in each test.

#include "textio/errors.h"
#include "textio/io_errors.h"
#include "textio/utf.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <typeinfo>

namespace chisq::test {

// The Error that the command raised, or nothing when it ended normally. Any other exception
// escapes, and fails the test that ran it.
template <class Error> std::optional<Error> raisedBy(const std::function<void()>& command) {
    try {
        command();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// What a failure is expected to be; what is left out is not checked.
struct ExpectedError {
    std::optional<int32_t> code = std::nullopt; // the I/O error code
    std::optional<std::u16string> message = std::nullopt;
    const std::type_info* type = nullptr; // the exact type, when Error is a base of several
};

// Passes when the command raises an Error matching expected:
//   EXPECT_TRUE(test::raises<EInOutError>([&] { ... }, {.code = 3, .message = u"..."}));
template <class Error>
testing::AssertionResult raises(const std::function<void()>& command,
                                const ExpectedError& expected = {}) {
    bool raised = false;
    testing::AssertionResult result = testing::AssertionSuccess();
    try {
        command();
    } catch (const Error& error) {
        raised = true;
        const auto* inOut = dynamic_cast<const EInOutError*>(&error);
        if (expected.type && typeid(error) != *expected.type) {
            result = testing::AssertionFailure() << "raised " << typeid(error).name()
                                                 << " instead of " << expected.type->name();
        } else if (expected.code && (!inOut || inOut->code() != *expected.code)) {
            result = testing::AssertionFailure() << "raised code " << (inOut ? inOut->code() : 0)
                                                 << " instead of " << *expected.code;
        } else if (expected.message && error.message() != *expected.message) {
            result = testing::AssertionFailure()
                     << "raised \"" << utf16ToUtf8(error.message()) << "\" instead of \""
                     << utf16ToUtf8(*expected.message) << "\"";
        }
    }
    if (!raised) {
        return testing::AssertionFailure() << "no " << typeid(Error).name() << " raised";
    }
    return result;
}

// The failure a command ended with, for tables of commands each with its own message.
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
