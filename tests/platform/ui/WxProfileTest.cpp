// The option file: written whole or not at all, and what killed runs left
// beside it goes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Sandbox.h"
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

}  // namespace
}  // namespace ferrolyn
