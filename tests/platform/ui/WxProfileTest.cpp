// The option file: written whole or not at all, and what killed runs left
// beside it goes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "OtherUser.h"
#include "Sandbox.h"
#include "platform/DataFolders.h"
#include "platform/TempFile.h"
#include "platform/ui/WxProfile.h"

namespace ferrolyn {
namespace {

int g_stepsLeft = 0;
void KillAtStep(const char*) {
    if (--g_stepsLeft == 0) ::raise(SIGKILL);
}

TEST(WxProfile, AKillWhileWritingKeepsEveryOption) {
    const std::string folder = test::MakeTempFolder("profile");
    const std::string path = folder + "/settings.ini";
    {
        WxProfile profile(path);
        profile.WriteInt("Settings", "ConfirmWrites", 1);
        profile.WriteInt("Settings", "AutoConnect", 0);
        profile.WriteString("Ports", "COM3", "/dev/ttyUSB0");
    }
    bool finished = false;
    int kills = 0;
    for (int step = 1; step < 20 && !finished; ++step) {
        SCOPED_TRACE(step);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_stepsLeft = step;
            WxProfile profile(path, KillAtStep);
            profile.WriteInt("Settings", "SuppressBelowLvl", 3);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        finished = WIFEXITED(status);
        kills += !finished;
        WxProfile reread(path);
        EXPECT_EQ(reread.GetInt("Settings", "ConfirmWrites", 0), 1);
        EXPECT_EQ(reread.GetInt("Settings", "AutoConnect", 1), 0);
        EXPECT_EQ(reread.GetString("Ports", "COM3", ""), "/dev/ttyUSB0");
        if (finished) {
            EXPECT_EQ(reread.GetInt("Settings", "SuppressBelowLvl", 0), 3);
        }
    }
    EXPECT_TRUE(finished);
    // The write went through the steps of the shared replacement.
    EXPECT_GT(kills, 0);
    std::filesystem::remove_all(folder);
}

TEST(WxProfile, LeftoversOfKilledRunsGoAtTheNextStart) {
    const std::string folder = test::MakeTempFolder("profile");
    const std::string path = folder + "/settings.ini";
    std::ofstream(path) << "[Settings]\nAutoConnect=0\n";
    // A killed write's private folder, and the temporary file older versions wrote through.
    const std::vector<std::string> stale = {".ferrolyn-save-Ab12Cd", "settings.iniQw3rTy"};
    const std::vector<std::string> kept = {".ferrolyn-save-Zz99Yy", ".settings.ini.Ab12Cd", "settings.ini.bak",
                                           "settings.iniToo-Long1"};
    for (const std::string& name : {stale[0], kept[0]}) ASSERT_EQ(::mkdir((folder + "/" + name).c_str(), 0700), 0);
    std::ofstream(folder + "/" + stale[0] + "/new") << "x";
    for (const std::string& name : {stale[1], kept[1], kept[2], kept[3]}) std::ofstream(folder + "/" + name) << "x";
    const timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const std::string& name : {stale[0] + "/new", stale[0], stale[1], kept[1], kept[2]})
        ASSERT_EQ(::utimes((folder + "/" + name).c_str(), old), 0);

    WxProfile profile(path);
    EXPECT_EQ(profile.GetInt("Settings", "AutoConnect", 1), 0);
    for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    std::filesystem::remove_all(folder);
}


// The superuser started with another user's environment (sudo -E) finds
// that user's options folder: a link there to the superuser's own file
// would have the options written over it. The folder, and every folder
// above it, is used only when nobody but the running user and the
// superuser may write it; otherwise the options stay in the run.
TEST(WxProfile, AnOptionsFolderAnotherUserCouldWriteIsPassedOver) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    const char* const saved = std::getenv("XDG_CONFIG_HOME");
    const std::string savedValue = saved ? saved : "";
    struct Case {
        const char* name;
        bool peers;   // the config folder and everything in it are the other user's
        mode_t mode;  // of the config folder
        bool used;
    } cases[] = {
        {"the user's own", false, 0700, true},
        {"another user's", true, 0755, false},
        {"the user's own that the group may write", false, 0775, false},
        {"the user's own that everyone may write", false, 0777, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = test::MakeTempFolder("profile");
        const std::string config = root + "/config";
        const std::string options = config + "/Pellmor/Ferrolyn";
        std::filesystem::create_directories(options);
        std::ofstream(root + "/victim.txt") << "the superuser's own text\n";
        if (!c.used) {
            ASSERT_EQ(::symlink((root + "/victim.txt").c_str(), (options + "/settings.ini").c_str()), 0);
        }
        ASSERT_EQ(::chmod(config.c_str(), c.mode), 0);
        // A group another user is in.
        if (c.mode & S_IWGRP) {
            ASSERT_EQ(::chown(config.c_str(), -1, peer.gid), 0);
        }
        if (c.peers) {
            for (const std::string& path : {config, config + "/Pellmor", options, options + "/settings.ini"})
                ASSERT_EQ(::lchown(path.c_str(), peer.uid, peer.gid), 0) << path;
        }
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        {
            WxProfile profile;
            profile.WriteInt("Settings", "AutoConnect", 0);
            profile.Flush();
            EXPECT_EQ(profile.GetInt("Settings", "AutoConnect", 1), 0);
            EXPECT_EQ(profile.RunOnly(), !c.used);
            if (c.used) {
                EXPECT_EQ(profile.PassedOver(), "");
            } else {
                EXPECT_NE(profile.PassedOver().find(config), std::string::npos) << profile.PassedOver();
            }
        }
        EXPECT_EQ(test::FileBytes(root + "/victim.txt"), "the superuser's own text\n");
        if (c.used) {
            EXPECT_NE(test::FileBytes(options + "/settings.ini").find("AutoConnect=0"), std::string::npos);
        } else {
            EXPECT_TRUE(std::filesystem::is_symlink(options + "/settings.ini"));
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(options), {}), 1) << "nothing made there";
        }
        std::filesystem::remove_all(root);
    }
    if (saved) ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
// A service or a cron job starts without HOME or XDG_CONFIG_HOME: the options
// are never kept in a folder other users may have made.
TEST(WxProfile, WithoutHomeTheOptionsGoHomeOrStayInTheRun) {
    auto withoutHome = [] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
    };
    // The password database names the home.
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_TRUE(me);
    const std::string home = me->pw_dir;
    const int own = test::RunAs(
        test::LocalUser{::geteuid(), ::getegid(), true},
        [&] {
            withoutHome();
            if (WxProfile::DefaultPath() != home + "/.config/Pellmor/Ferrolyn/settings.ini") return 1;
            if (UserDataHome() != home + "/.local/share") return 2;
            return 0;
        },
        {});
    EXPECT_EQ(own, 0) << "home " << home << ", options at " << WxProfile::DefaultPath();

    // A user whose home does not exist keeps the options for the run.
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) {
        std::printf("skipped: a user without a home: %s\n", test::kNotRootReason);
        return;
    }
    const int homeless = test::RunAs(peer, [&] {
        withoutHome();
        if (!HomeFolder().empty() || !UserConfigHome().empty() || !UserDataHome().empty()) return 1;
        if (!WxProfile::DefaultPath().empty()) return 2;
        WxProfile profile;
        if (!profile.RunOnly()) return 3;
        profile.WriteInt("Settings", "AutoConnect", 0);
        profile.Flush();
        if (profile.GetInt("Settings", "AutoConnect", 1) != 0) return 4;
        return 0;
    });
    EXPECT_EQ(homeless, 0);
}

}  // namespace ferrolyn
