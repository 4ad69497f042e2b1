#pragma once

#include <exception>
#include <string>

namespace chisq {

// Root of every failure the program reports to the user. The message is kept in UTF-16 so that
// a cell text quoted in it survives unchanged; what() gives the same text in UTF-8.
class Exception : public std::exception {
  public:
    explicit Exception(std::u16string message);

    const std::u16string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

  private:
    std::u16string message_;
    std::string utf8_;
};

// A floating-point operation with no meaningful result (0 / 0).
class EInvalidOp : public Exception {
  public:
    EInvalidOp();
};

// A non-zero value divided by zero.
class EZeroDivide : public Exception {
  public:
    EZeroDivide();
};

// How a failure that no command caught is shown to the user, by the window and by the batch
// command alike: the message, with one "." appended when it ends in a character above "."
// (a letter, a digit or a Japanese character), so that a message ending in ".", a space, "!"
// or ")" is shown unchanged, and an empty message stays empty.
std::u16string displayText(const Exception& error);

} // namespace chisq
