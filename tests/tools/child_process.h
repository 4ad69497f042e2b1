#pragma once

// Runs a program as a child process with given arguments, environment additions and standard
// input, and collects its exit code and both output streams.

#include <string>
#include <vector>

namespace chisq::test {

struct ChildResult {
    int exitCode = -1; // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

struct ChildOptions {
    std::vector<std::string> environment; // "NAME=value" entries that replace inherited ones
    std::string input;                    // fed to standard input, which is then closed
    bool closeStdout = false;             // start the child with no standard output at all
    // Standard input and output are pipes left non-blocking, as a parent may leave them; the
    // output pipe starts full and the input comes only after a pause, so that the child meets a
    // full output and an empty input. What filled the output is not part of the result.
    bool nonBlockingStreams = false;
};

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

} // namespace chisq::test
