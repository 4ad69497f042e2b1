#pragma once

#include "textio/exception.h"

#include <string>

namespace chisq {

// How a failure that no command caught is shown to the user, by the window and by the batch
// command alike: the message, with one "." appended when it ends in a character above "."
// (a letter, a digit or a Japanese character), so that a message ending in ".", a space, "!"
// or ")" is shown unchanged, and an empty message stays empty.
std::u16string displayText(const Exception& error);

} // namespace chisq
