#pragma once
// Other local users, for tests of what one user's files, links and folders
// may do to another's. Making them takes the superuser; a test without one
// skips with that reason.
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ferrolyn::test {

struct LocalUser {
    uid_t uid = 0;
    gid_t gid = 0;
    bool ok = false;
};

inline const char* kNotRootReason = "needs the superuser to make a second user and hand files to it";

// The user of this name, made when missing (-M: no home folder). Tests run
// in parallel, and useradd refuses while another holds the user database.
inline LocalUser EnsureLocalUser(const std::string& name) {
    LocalUser user;
    if (::geteuid() != 0) return user;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (const passwd* pw = ::getpwnam(name.c_str())) {
            user.uid = pw->pw_uid;
            user.gid = pw->pw_gid;
            user.ok = true;
            return user;
        }
        const std::string command = "useradd -M -U -s /usr/sbin/nologin " + name + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return user;
}

// Runs body in a child process as user (with the extra groups given), and
// gives its exit status; 255 when the switch failed, -1 when no child ran.
inline int RunAs(const LocalUser& user, const std::function<int()>& body, std::vector<gid_t> groups = {}) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        groups.push_back(user.gid);
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
            ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ferrolyn::test
