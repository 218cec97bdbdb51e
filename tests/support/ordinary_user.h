#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

// A user without the superuser's rights, for tests of refused access: root (as CI runs the
// tests) reads and writes whatever it likes, so there it is "nobody"; anyone else is ordinary
// already.
struct OrdinaryUser {
    uid_t uid;
    gid_t gid;
};

inline std::optional<OrdinaryUser> FindOrdinaryUser() {
    if (geteuid() != 0) {
        return OrdinaryUser{geteuid(), getegid()};
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        return std::nullopt;
    }
    return OrdinaryUser{nobody->pw_uid, nobody->pw_gid};
}

// Exit status of a child that could not become the user.
inline constexpr int CouldNotBecomeTheUser = 125;

// Runs job in a forked child as the user; the child reports through its exit status, which is
// job's result (0 to 124). -1 when the child could not be made or did not end by itself. The
// child ends with _exit, so nothing of the test binary's own ending runs twice.
inline int RunAsUser(const OrdinaryUser& user, const std::function<int()>& job) {
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)) {
            _exit(CouldNotBecomeTheUser);
        }
        _exit(job());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
