#pragma once
// Other local users, for tests of what one user's files, links and folders
// may do to another's. Making them takes the superuser; a test without one
// skips with that reason. Each test process makes its own and removes them
// when it ends, so the machine keeps no user of a run.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

namespace other_user_detail {

inline bool UserExists(const std::string& name) { return ::getpwnam(name.c_str()) != nullptr; }

// useradd and userdel refuse while another process holds the user database:
// tried again a few times.
inline void RemoveUser(const std::string& name) {
    for (int attempt = 0; attempt < 50 && UserExists(name); ++attempt) {
        const std::string command = "userdel " + name + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Its own group, where the system keeps it after the user.
    if (::getgrnam(name.c_str())) {
        // A group that stays behind is harmless; the next sweep tries again.
        [[maybe_unused]] const int status = std::system(("groupdel " + name + " >/dev/null 2>&1").c_str());
    }
}

// Users of this kind left by a run that was killed before it could remove
// them: those whose process is gone, and the shared names of older runs.
inline void RemoveAbandonedUsers() {
    std::vector<std::string> abandoned;
    ::setpwent();
    while (const passwd* pw = ::getpwent()) {
        const std::string name = pw->pw_name;
        for (const char* base : {"ferrolyn-peer", "ferrolyn-mate"}) {
            const std::string prefix = std::string(base) + "-";
            if (name == base) abandoned.push_back(name);
            if (name.rfind(prefix, 0) != 0) continue;
            const std::string pid = name.substr(prefix.size());
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) abandoned.push_back(name);
        }
    }
    ::endpwent();
    for (const std::string& name : abandoned) RemoveUser(name);
}

// The users this process made, removed when it ends (a failed test
// included); a forked child leaves them to its parent.
struct MadeUsers {
    pid_t maker = ::getpid();
    std::vector<std::string> names;
    ~MadeUsers() {
        if (::getpid() != maker) return;
        for (const std::string& name : names) RemoveUser(name);
    }
};

inline MadeUsers& Made() {
    static MadeUsers made;
    return made;
}

}  // namespace other_user_detail

// A user for this test process, named after `base` and the process (tests
// run in parallel, and one must not remove a user another still uses):
// made on first use (-M: no home folder) and removed when the process ends.
inline LocalUser EnsureLocalUser(const std::string& base) {
    LocalUser user;
    if (::geteuid() != 0) return user;
    using namespace other_user_detail;
    const std::string name = base + "-" + std::to_string(::getpid());
    if (!UserExists(name)) RemoveAbandonedUsers();
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (const passwd* pw = ::getpwnam(name.c_str())) {
            user.uid = pw->pw_uid;
            user.gid = pw->pw_gid;
            user.ok = true;
            std::vector<std::string>& names = Made().names;
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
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
