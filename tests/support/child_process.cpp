/*
 * Runs other programs and forked functions for tests and records what they wrote and how they
 * ended. runChild spawns argv[0] with stdin, stdout and stderr on pipes and an environment merged
 * with overrides, then feeds the input and drains both outputs until they close, and only then
 * waits for the exit. With nonBlockingStreams the stdout pipe is filled before the spawn, and that
 * filler is cut from the captured output. runInChild forks instead and runs a function under an
 * alarm.
 */
#include "support/child_process.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace chisq::test {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 file actions give the
        // child descriptors 0 to 2 without that flag.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        read = fds[0];
        write = fds[1];
    }
};

// An override "NAME=value" replaces the inherited NAME, and one without '=' only removes it: with
// overrides {"LANG=C", "HOME"}, both LANG and HOME are dropped and LANG=C is appended.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool overridden = false;
        for (const std::string& o : overrides) {
            overridden = overridden || o.substr(0, o.find('=')) == name;
        }
        if (!overridden) {
            merged.push_back(text);
        }
    }
    for (const std::string& o : overrides) {
        if (o.find('=') != std::string::npos) {
            merged.push_back(o);
        }
    }
    return merged;
}

// The pointers point into `texts`, which must stay alive and unchanged while they are used; the
// trailing null ends argv or envp.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Feeds the input and drains both outputs together, so that a child blocked on one stream
// cannot stall the other.
void exchange(int in, const std::string& input, int out, int err, ChildResult& result) {
    size_t written = 0;
    // Empty input closes stdin at once, so the child reads end of file immediately.
    if (input.empty()) {
        close(in);
        in = -1;
    }
    while (out >= 0 || err >= 0) {
        // poll ignores negative descriptors, so closed streams can stay in the array.
        pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? out : err;
            if (fd >= 0 && fds[i].revents) {
                char buffer[65536];
                const ssize_t n = read(fd, buffer, sizeof buffer);
                // End of file or a read error closes that output; the loop ends only when both are
                // closed.
                if (n <= 0) {
                    close(fd);
                    fd = -1;
                } else {
                    (i == 0 ? result.out : result.err).append(buffer, size_t(n));
                }
            }
        }
        if (in >= 0 && fds[2].revents) {
            const ssize_t n = write(in, input.data() + written, input.size() - written);
            written += n > 0 ? size_t(n) : 0;
            // A failed write (EPIPE, as SIGPIPE is ignored) stops feeding; input not yet written
            // is dropped.
            if (n <= 0 || written == input.size()) {
                close(in);
                in = -1;
            }
        }
    }
    // Outputs can close before all input is written.
    if (in >= 0) {
        close(in);
    }
}

void setNonBlocking(int fd) {
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        throw std::runtime_error("fcntl failed");
    }
}

// Writes to a non-blocking pipe until it is full; how many bytes that took.
size_t fill(int fd) {
    const std::string filler(4096, 'x');
    size_t filled = 0;
    ssize_t n;
    // On a full non-blocking pipe write fails with EAGAIN, which ends the loop.
    while ((n = write(fd, filler.data(), filler.size())) > 0) {
        filled += size_t(n);
    }
    return filled;
}

// Waits for the child and notes how it ended.
void awaitEnd(pid_t child, ChildResult& result) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        result.signal = -1;
        return;
    }
    // exitCode stays -1 for a killed child, which describe relies on; a failed waitpid leaves
    // signal -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

} // namespace

std::string ChildResult::describe() const {
    return exitCode >= 0 ? "exit status " + std::to_string(exitCode)
                         : "killed by signal " + std::to_string(signal);
}

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    // A child that stops reading its input must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    Pipe in, out, err;
    size_t filled = 0;
    if (options.nonBlockingStreams) {
        setNonBlocking(in.read);
        setNonBlocking(out.write);
        filled = fill(out.write);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    if (options.closeStdout) {
        posix_spawn_file_actions_addclose(&actions, 1);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    }
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);

    std::vector<std::string> args = argv;
    std::vector<std::string> env = mergedEnvironment(options.environment);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(env);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so argv[0] must be a path.
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Closing the child's ends here lets the parent see end of file once the child exits.
    close(in.read);
    close(out.write);
    close(err.write);
    if (spawned != 0) {
        close(in.write);
        close(out.read);
        close(err.read);
        throw std::runtime_error(std::string("cannot start ") + argp[0] + ": " +
                                 std::strerror(spawned));
    }
    ChildResult result;
    if (options.nonBlockingStreams) {
        // The child runs for this long against the full stdout pipe before the parent starts
        // draining it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    exchange(in.write, options.input, out.read, err.read, result);
    // The filler was written first, so it is exactly the first `filled` bytes read.
    result.out.erase(0, filled);
    awaitEnd(pid, result);
    return result;
}

ChildResult runInChild(const std::function<int()>& body, unsigned seconds) {
    const pid_t child = fork();
    if (child == 0) {
        // A forked child keeps the parent's signal handling, so the default is restored for the
        // alarm to end a body that hangs.
        signal(SIGALRM, SIG_DFL);
        alarm(seconds);
        _exit(body());
    }
    ChildResult result;
    if (child < 0) {
        result.signal = -1;
        return result;
    }
    awaitEnd(child, result);
    return result;
}

} // namespace chisq::test
