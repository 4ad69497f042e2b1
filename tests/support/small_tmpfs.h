#pragma once

// A disk that fills: a tmpfs of a few pages, mounted in a child process that has a mount
// namespace of its own, so that nobody else ever sees it and it goes when the child ends.

#include <filesystem>
#include <functional>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace chisq::test {

// Runs `body` in a child process with a tmpfs of `bytes` (rounded up to whole pages) mounted on
// the existing folder `at`, open to everyone. Gives the body's result (0..254), or nothing where
// this process may not mount one (not root, or no namespaces).
inline std::optional<int> runOnSmallTmpfs(const std::filesystem::path& at, size_t bytes,
                                          const std::function<int()>& body) {
    constexpr int cannotMount = 255;
    constexpr unsigned timeLimitSeconds = 30;
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        ::alarm(timeLimitSeconds);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            ::_exit(cannotMount);
        }
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child ||
        (WIFEXITED(status) && WEXITSTATUS(status) == cannotMount)) {
        return std::nullopt;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace chisq::test
