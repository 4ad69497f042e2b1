#pragma once

// Runs a piece of a test in a child process, for what could end or stall the process that runs
// it: a signal that kills, a call that never returns, a resource limit that must not outlive the
// test.

#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace chisq::test {

// How a child ended: its exit status, or the signal that ended it (SIGALRM when it ran out of
// time).
struct ChildEnd {
    bool exited = false;
    int status = 0;
    int signal = 0;

    std::string describe() const {
        return exited ? "exit status " + std::to_string(status)
                      : "killed by signal " + std::to_string(signal);
    }
};

// The body's result (0..255) is the child's exit status; it is killed after `seconds`.
inline ChildEnd runInChild(const std::function<int()>& body, unsigned seconds = 20) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(seconds);
        ::_exit(body());
    }
    ChildEnd end;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        end.signal = -1;
        return end;
    }
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : 0;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

} // namespace chisq::test
