#pragma once

// Child processes for tests: a program run with given arguments, environment additions and
// standard input, its exit code and both output streams collected; or a piece of a test run in a
// forked child, for what could end or stall the process that runs it (a signal that kills, a call
// that never returns, a resource limit that must not outlive the test).

#include <functional>
#include <string>
#include <vector>

namespace chisq::test {

// How a child ended, and what a program wrote.
struct ChildResult {
    int exitCode = -1; // -1 when the child did not exit normally
    int signal = 0;    // the signal that ended it (SIGALRM when a piece ran out of time)
    std::string out;
    std::string err;

    std::string describe() const;
};

struct ChildOptions {
    // "NAME=value" entries that replace inherited ones; a bare "NAME" leaves the inherited one out.
    std::vector<std::string> environment;
    std::string input;        // fed to standard input, which is then closed
    bool closeStdout = false; // start the child with no standard output at all
    // Standard input and output are pipes left non-blocking, as a parent may leave them; the
    // output pipe starts full and the input comes only after a pause, so that the child meets a
    // full output and an empty input. What filled the output is not part of the result.
    bool nonBlockingStreams = false;
};

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The body's result (0..255) is the child's exit status; it is killed after `seconds`. Its
// streams are the test's own.
ChildResult runInChild(const std::function<int()>& body, unsigned seconds = 20);

} // namespace chisq::test
