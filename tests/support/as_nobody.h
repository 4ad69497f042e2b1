#pragma once

#include <functional>
#include <grp.h>
#include <optional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace chisq::test {

constexpr uid_t nobodyUser = 65534;
constexpr gid_t nobodyGroup = 65534;

// Gives up root for the unprivileged user nobody, for good, so that file permissions apply to the
// calling process: for a child process only. False when it cannot.
inline bool becomeNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobodyGroup) == 0 && ::setuid(nobodyUser) == 0;
}

// Runs `body` in a child process that has become nobody. Gives the child's exit status (the
// body's result, 0..254), or nothing when this process cannot change its user.
inline std::optional<int> runAsNobody(const std::function<int()>& body) {
    constexpr int cannotSwitch = 255;
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        if (!becomeNobody()) {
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
