#pragma once
// A second local user that lives as long as one test: made under a name of
// its own (so tests running side by side never share or remove each other's
// user) and removed with its group when the object goes.
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "OtherUser.h"

namespace ferrolyn::test {

class TemporaryUser {
public:
    // tag: a few lowercase letters naming the test.
    explicit TemporaryUser(const std::string& tag)
        : name_("fl-" + tag + "-" + std::to_string(::getpid())), user_(EnsureLocalUser(name_)) {}
    ~TemporaryUser() {
        if (!user_.ok) return;
        // userdel refuses while another test holds the user database.
        const std::string command = "userdel " + name_ + " >/dev/null 2>&1";
        for (int attempt = 0; attempt < 50 && ::getpwnam(name_.c_str()); ++attempt)
            if (std::system(command.c_str()) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    TemporaryUser(const TemporaryUser&) = delete;
    TemporaryUser& operator=(const TemporaryUser&) = delete;

    const LocalUser& operator*() const { return user_; }
    const LocalUser* operator->() const { return &user_; }
    bool ok() const { return user_.ok; }

private:
    std::string name_;
    LocalUser user_;
};

}  // namespace ferrolyn::test
