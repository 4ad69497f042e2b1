#pragma once

#include <functional>
#include <grp.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace chisq::test {

// Runs `body` in a child process that has given up root for the unprivileged user nobody, so
// that file permissions apply to it. Gives the child's exit status (the body's result, 0..255),
// or nothing when this process cannot change its user.
inline std::optional<int> runAsNobody(const std::function<int()>& body) {
    constexpr uid_t nobody = 65534;
    constexpr int cannotSwitch = 255;
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(cannotSwitch);
        }
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == cannotSwitch) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

} // namespace chisq::test
