#pragma once

// What the command-line programs share: how they name files and how they report a failure.

#include "textio/file_name.h"

#include <cstdio>
#include <string_view>

namespace chisq {

// A line on a standard stream, in the locale's code page.
void printLine(std::FILE* stream, std::u16string_view text);

// "-" is the standard stream, which the text files name with the empty name. Any other argument
// keeps its bytes, whatever the locale, so that it reaches exactly the file it names.
FileName fileNameArgument(const char* argument);

// Called in a catch block: the message of the exception being handled on standard error (a
// negative count named as a cell that is not a count is), and the exit code of a failure.
int reportFailure();

} // namespace chisq
