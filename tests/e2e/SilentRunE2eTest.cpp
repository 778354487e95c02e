// Scripted runs of the real program that used to stop at a window, end with
// the wrong status or say nothing: each ends soon, with its status and one
// line on standard output that says why. Inside a network namespace that
// has only loopback; the simulator on 127.0.42.x.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "E2eSandbox.h"
#include "ProcessAlive.h"

namespace fs = std::filesystem;

using e2e::NamespaceAllowed;
using e2e::ReadFile;
using e2e::Sandbox;

namespace {

// A configuration in the work folder whose controller is 127.0.42.n, as
// the file stores that address.
void MakeConfiguration(Sandbox& box, const std::string& name, int n) {
    fs::copy_file(box.root / "work" / "DefaultTW4.dat", box.root / "work" / name);
    const std::string stored = std::to_string((127u << 24) | (42u << 8) | unsigned(n));
    box.Query(name, "UPDATE doc_config SET value='" + stored + "' WHERE key='IPAddress'");
}

struct Outcome {
    int rc;
    std::string out;
    std::chrono::steady_clock::duration took;
};

Outcome RunTimed(Sandbox& box, const std::string& args, const std::string& sim = {},
                 const std::string& simArgs = {}) {
    const auto started = std::chrono::steady_clock::now();
    const int rc = box.Run(args, sim, simArgs);
    return {rc, ReadFile(box.root / "stdout.txt"), std::chrono::steady_clock::now() - started};
}

// Takes the templates out of the work folder into an installed data folder
// (<root>/installed/Pellmor/Ferrolyn/<version>/) and points the run's
// XDG_DATA_DIRS at it: the start then seeds a user data folder from it, as
// a first start of an installed program does. Returns <root>/installed.
fs::path InstallTemplates(Sandbox& box) {
    const fs::path installed = box.root / "installed";
    const fs::path folder = installed / "Pellmor/Ferrolyn/1.11";
    fs::create_directories(folder);
    for (const char* name : {"DefaultTW4.dat", "Default_DriverDB.dat"})
        fs::rename(box.root / "work" / name, folder / name);
    return installed;
}

}  // namespace

// A file size limit (ulimit -f) below a template's size: the first start's
// copy fails and says so, the start ends with status 1 instead of being
// killed by the signal, and the data folder keeps no half-made copy.
TEST(SilentRunE2e, AFileSizeLimitFailsTheFirstStartWithItsReason) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    box.timeout = "timeout 40";
    const fs::path installed = InstallTemplates(box);
    ASSERT_GT(fs::file_size(installed / "Pellmor/Ferrolyn/1.11/DefaultTW4.dat"), 200u * 1024);
    box.limits = "export XDG_DATA_DIRS='" + installed.string() + ":/usr/share'; ulimit -f 200";
    const Outcome run = RunTimed(box, "-silent -close");
    EXPECT_EQ(run.rc, 1) << run.out;
    EXPECT_NE(run.out.find("File too large"), std::string::npos) << run.out;
    const fs::path data = box.root / "data/Pellmor/Ferrolyn/1.11";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data, ec))
        EXPECT_NE(entry.path().filename().string().rfind(".ferrolyn-save-", 0), 0u) << entry.path();
}

// A user the system knows no home folder for (nobody's is /nonexistent):
// the options and the data folder last for the run, which goes on, and the
// run-only data folder goes with the run.
TEST(SilentRunE2e, AUserWithoutAHomeFolderStartsAndLeavesNothingBehind) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || fs::exists(nobody->pw_dir)) GTEST_SKIP() << "no user without a home folder";
    Sandbox box;
    box.timeout = "timeout 60";
    const fs::path installed = InstallTemplates(box);
    // The user may read the installed templates (which only the superuser
    // may write), and has a temporary folder as /tmp is and a folder for its
    // display's authority.
    const fs::path tmp = box.root / "tmp", display = box.root / "display";
    for (const fs::path& folder : {tmp, display}) fs::create_directories(folder);
    ::chmod(box.root.c_str(), 0755);
    ::chmod(tmp.c_str(), 01777);
    ::chmod(display.c_str(), 0777);
    box.display = "setpriv --reuid=" + std::to_string(nobody->pw_uid) + " --regid=" +
                  std::to_string(nobody->pw_gid) + " --clear-groups env -u HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME"
                  " XDG_DATA_DIRS='" + installed.string() + ":/usr/share' TMPDIR='" + tmp.string() +
                  "' xvfb-run -a -f \"$HOME/display/Xauthority\"";
    const Outcome run = RunTimed(box, "-silent -close");
    EXPECT_EQ(run.rc, 0) << run.out;
    EXPECT_NE(run.out.find("No home folder is known"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("AppData"), std::string::npos) << run.out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tmp, ec)) ADD_FAILURE() << "left behind: " << entry.path();
    EXPECT_EQ(box.Stderr(), "");

    // A start that fails (nothing installed to seed from) leaves nothing either.
    fs::remove_all(installed / "Pellmor");
    const Outcome failed = RunTimed(box, "-silent -close");
    EXPECT_EQ(failed.rc, 1) << failed.out;
    EXPECT_NE(failed.out.find("DefaultTW4.dat"), std::string::npos) << failed.out;
    for (const auto& entry : fs::directory_iterator(tmp, ec)) ADD_FAILURE() << "left behind: " << entry.path();
}

TEST(SilentRunE2e, FilesOfAnyNameOpenAsConfigurationsOrAreRefusedWithTheirReason) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    box.timeout = "timeout 40";
    const fs::path work = box.root / "work";
    std::ofstream(work / "notes.txt") << "shopping list\n";
    fs::copy_file(work / "DefaultTW4.dat", work / "cur.dat");
    box.Query("cur.dat", "UPDATE recipe_config SET recipe_name = 'Current' WHERE recipe_config_id = 3");
    // Saved by 1.10.5: the conversion has no ".tw4" to name its copy after.
    fs::copy_file(work / "DefaultTW4.dat", work / "old.cfg");
    box.Query("old.cfg", "UPDATE core_revisions SET ferrolyn_revision = 68101; "
                         "UPDATE recipe_config SET recipe_name = 'Older' WHERE recipe_config_id = 3");
    struct Case {
        const char* args;
        int rc;
        const char* says;    // on standard output
        const char* saved;   // the file "-save" wrote, or null
        const char* recipe;  // its recipe 3
    } cases[] = {
        {"-load notes.txt -close", 2, "notes.txt does not appear to be a valid Tarnwick data file... aborting.",
         nullptr, nullptr},
        {"-load cur.dat -save x.TW4 -close", 0, nullptr, "x.TW4", "Current"},
        {"-load old.cfg -save y.TW4 -close", 0, "Unable to find correct file extenetion when migrating database.",
         "y.TW4", "Older"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = RunTimed(box, std::string("-silent ") + c.args);
        EXPECT_EQ(run.rc, c.rc) << run.out;
        EXPECT_LT(run.took, std::chrono::seconds(20));
        if (c.says) {
            EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        }
        EXPECT_EQ(run.out.find("couldn't be determined"), std::string::npos) << run.out;
        EXPECT_EQ(box.Stderr(), "");
        if (c.saved) {
            ASSERT_TRUE(fs::exists(work / c.saved)) << run.out;
            EXPECT_EQ(box.Query(c.saved, "SELECT recipe_name FROM recipe_config WHERE recipe_config_id = 3"), c.recipe);
        }
    }
    EXPECT_FALSE(fs::exists(work / "old-1_11.TW4"));
}

TEST(SilentRunE2e, TheOnlineChecksWarningsAtAMacrosPushArePrintedNotShown) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    box.timeout = "timeout 40";
    std::ofstream(box.root / "work" / "push.mac") << "PUSH\r\n";
    struct Case {
        const char* controller;  // its scenario
        const char* says;
    } cases[] = {
        // The Comm Link Programming level reads 0: the check before the push warns.
        {"DC comm_config com_lnk_prog 0\n",
         "The \"Comm Link Programming\" parameter may not be set to an appropriate level for modifying parameters "
         "over communications. Verify it is not set to \"Alarm Clear Only\" and retry.\r\n"},
        // The link drops at the push: the document goes offline and says so.
        {"fault drop skip=1 : HI\n", "Ferrolyn is offline. Please reconnect and try again.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        std::ofstream(box.root / "controller.scenario") << c.controller;
        const Outcome run = RunTimed(box, "-silent -ip 127.0.42.11 -play push.mac -close", "127.0.42.11",
                                     "--scenario \"$HOME/controller.scenario\"");
        EXPECT_LT(run.took, std::chrono::seconds(20));
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        EXPECT_EQ(run.rc, 5) << run.out;
        EXPECT_EQ(box.Stderr(), "");
    }
}

// A push during which the controller sent a reply nobody asked for is not
// a success: the run fails, and prints why and which values may not be as
// reported. A macro whose failed line it went past says that the later
// lines ran.
TEST(SilentRunE2e, APushWithRepliesNobodyAskedForAndAFailedLineAreNotSuccesses) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    box.timeout = "timeout 60";
    struct Case {
        const char* macro;
        const char* controller;
        std::vector<std::string> says;
    } cases[] = {
        {"PUSH\r\n", "fault prefix 3 skip=200 : DC *\n",
         {"PUSH logged these errors:\r\n", "The controller sent replies nobody asked for: the values written from (",
          "The controller sent replies nobody asked for, so its replies may not answer the commands"}},
        {"ADDRESS 100\r\nPUSH\r\n", "",
         {"The macro push.mac ran to its end, but the line \"ADDRESS 100\" failed: Invalid address entry. Must be "
          "an integer from 1-99; the 1 line after it ran\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macro);
        std::ofstream(box.root / "work" / "push.mac") << c.macro;
        std::ofstream(box.root / "controller.scenario") << c.controller;
        const Outcome run = RunTimed(box, "-silent -ip 127.0.42.12 -play push.mac -close", "127.0.42.12",
                                     "--scenario \"$HOME/controller.scenario\"");
        for (const std::string& part : c.says) EXPECT_NE(run.out.find(part), std::string::npos) << part << run.out;
        EXPECT_EQ(run.rc, 5) << run.out;
        EXPECT_EQ(box.Stderr(), "");
    }
}

TEST(SilentRunE2e, AnUnwritableSettingsFolderIsReportedAtTheEndWithoutAWindow) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    box.timeout = "timeout 40";
    // A file where the settings folder should be: no one, root included,
    // can make the folder or write the settings.
    std::ofstream(box.root / "blocked") << "";
    box.limits = "export XDG_CONFIG_HOME=\"$HOME/blocked/config\"";
    MakeConfiguration(box, "site.TW4", 12);
    const Outcome run = RunTimed(box, "-silent -load site.TW4 -save out.TW4 -close");
    EXPECT_LT(run.took, std::chrono::seconds(20));
    EXPECT_EQ(run.rc, 0) << run.out;
    // The framework's words, printed: the system's reason is among them,
    // once for the run however many options changed.
    EXPECT_NE(run.out.find("Not a directory"), std::string::npos) << run.out;
    size_t said = 0;
    for (size_t at = run.out.find("The options were not saved"); at != std::string::npos;
         at = run.out.find("The options were not saved", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << run.out;
    EXPECT_TRUE(fs::exists(box.root / "work" / "out.TW4"));
    EXPECT_EQ(box.Stderr(), "");
}

TEST(SilentRunE2e, EveryFailedStepSaysWhyInOneLine) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    box.timeout = "timeout 40";
    const fs::path work = box.root / "work";
    fs::copy_file(work / "Default_DriverDB.dat", work / "d.tw4ddb");
    std::ofstream(work / "m.mac") << "EQ\r\n";
    std::ofstream(work / "arm.mac") << "ARM 9\r\nEQ\r\n";
    struct Case {
        const char* args;
        const char* sim;  // the controller's address, or empty
        int rc;
        const char* says;
    } cases[] = {
        // Nothing answers there.
        {"-ip 127.0.42.20 -connect -close", "", 3, "The controller at 127.0.42.20 did not come online.\r\n"},
        {"-load d.tw4ddb -connect -close", "", 3, "There is no configuration document to connect.\r\n"},
        {"-load d.tw4ddb -save y.TW4 -close", "", 4, "There is no configuration document to save.\r\n"},
        {"-play m.mac -close", "", 5, "m.mac was not played: -play needs -connect or -ip.\r\n"},
        {"-load d.tw4ddb -play m.mac -close", "", 5, "There is no configuration document to play m.mac in.\r\n"},
        // The macro went past its failed line: the line after it ran.
        {"-ip 127.0.42.21 -play arm.mac -close", "127.0.42.21", 5,
         "The macro arm.mac ran to its end, but the line \"ARM 9\" failed: Invalid arm number entry. Must be an "
         "integer from 1-6; the 1 line after it ran\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome run = RunTimed(box, std::string("-silent ") + c.args, c.sim);
        EXPECT_EQ(run.rc, c.rc) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        EXPECT_LT(run.took, std::chrono::seconds(20));
        EXPECT_EQ(box.Stderr(), "");
    }
}

// However many lines a box has, and wherever its reason comes from, a
// script reads one line for it on standard output.
TEST(SilentRunE2e, EachReasonIsOneLineOnStandardOutput) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    struct Case {
        const char* args;
        bool display;
        int rc;
        const char* says;
        const char* onStderr;  // also said there, or null
    } cases[] = {
        {"-load site.TW4 -save /nonexistent/x.TW4 -close", true, 4, "/nonexistent/x.TW4", nullptr},
        {"-load site.TW4 -close", false, 1, "Unable to initialize GTK+, is DISPLAY set properly?",
         "Unable to initialize GTK+, is DISPLAY set properly?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Sandbox box;
        box.timeout = "timeout 40";
        if (!c.display) box.display = Sandbox::kNoDisplay;
        MakeConfiguration(box, "site.TW4", 70);
        const Outcome run = RunTimed(box, std::string("-silent ") + c.args);
        EXPECT_EQ(run.rc, c.rc) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        ASSERT_GE(run.out.size(), 2u);
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
        EXPECT_EQ(run.out.find('\r'), run.out.size() - 2) << run.out;
        if (c.onStderr) {
            EXPECT_NE(box.Stderr().find(c.onStderr), std::string::npos) << box.Stderr();
        } else {
            EXPECT_EQ(box.Stderr(), "");
        }
    }
}

// A silent run has nobody to answer the question that guards a live
// controller: the push is declined, and the run says why.
TEST(SilentRunE2e, TheWriteConfirmationIsDeclinedInASilentRun) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    box.timeout = "timeout 40";
    fs::create_directories(box.root / "config" / "Pellmor" / "Ferrolyn");
    std::ofstream(box.root / "config" / "Pellmor" / "Ferrolyn" / "settings.ini") << "[General]\nConfirmWrites=1\n";
    std::ofstream(box.root / "work" / "push.mac") << "PUSH\r\n";
    const Outcome run = RunTimed(box, "-silent -ip 127.0.42.71 -play push.mac -close", "127.0.42.71");
    EXPECT_EQ(run.rc, 5) << run.out;
    EXPECT_NE(run.out.find("You are currently online; are you sure you want to modify the device?\r\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("(ConfirmWrites) is set, and a silent run answers No"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Download Complete!"), std::string::npos) << run.out;
    // Nothing written: no value command reached the controller.
    EXPECT_EQ(ReadFile(box.root / "sim.transcript").find("DC "), std::string::npos);
    EXPECT_LT(run.took, std::chrono::seconds(20));
    EXPECT_EQ(box.Stderr(), "");
}

TEST(SilentRunE2e, AMacroCancelledWithEscapeSaysSo) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    box.timeout = "timeout 40";
    // The macro's own command presses Escape in its progress window.
    std::ofstream(box.root / "work" / "wait.mac")
        << "SHELL xdotool search --sync --name 'Executing macro' windowfocus --sync key Escape; sleep 30\r\n"
           "DELAY 30\r\n";
    const Outcome run = RunTimed(box, "-silent -ip 127.0.42.30 -play wait.mac -close", "127.0.42.30");
    EXPECT_EQ(run.rc, 5) << run.out;
    EXPECT_NE(run.out.find("The macro wait.mac did not run to its end: it was cancelled\r\n"), std::string::npos)
        << run.out;
    EXPECT_LT(run.took, std::chrono::seconds(20));
}

TEST(SilentRunE2e, AMacroFileBeyondItsBoundIsRefusedUnread) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    box.timeout = "timeout 40";
    // 1.5 GB without a byte on disk; under a 1 GB address space.
    ASSERT_EQ(std::system(("truncate -s 1500M '" + (box.root / "work" / "big.mac").string() + "'").c_str()), 0);
    box.limits = "ulimit -v 1000000";
    const Outcome run = RunTimed(box, "-silent -ip 127.0.42.40 -play big.mac -close", "127.0.42.40");
    EXPECT_EQ(run.rc, 5) << run.out;
    EXPECT_NE(run.out.find("Error executing big.mac... File larger than 1 MB; a macro is smaller"), std::string::npos)
        << run.out;
    EXPECT_LT(run.took, std::chrono::seconds(20));
    EXPECT_EQ(box.Stderr(), "");
}

TEST(SilentRunE2e, AStartUnderASmallMemoryLimitEndsWithItsReason) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    box.timeout = "timeout 40";
    box.limits = "ulimit -v 250000";
    const Outcome run = RunTimed(box, "-silent -close");
    // A status of its own, never a signal's (128 and up) or the time-out's.
    EXPECT_GT(run.rc, 0) << run.out;
    EXPECT_LT(run.rc, 124) << run.out;
    EXPECT_NE(run.out.find("memory"), std::string::npos) << run.out << ReadFile(box.root / "stderr.txt");
    EXPECT_LT(run.took, std::chrono::seconds(20));
}

TEST(SilentRunE2e, AShellCommandEndsWithTheProgramHoweverItIsEnded) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    // The macro's command ends the program itself (its keeper's parent),
    // then lingers: a command it started in the background for a catchable
    // signal, itself for SIGKILL.
    const char* const kProgram = "$(cut -d' ' -f4 /proc/$PPID/stat)";
    struct Case {
        const char* signal;
        std::string line;
    } cases[] = {
        {"TERM", std::string("SHELL sleep 300 & echo $! > child.pid; kill -TERM ") + kProgram + "; wait"},
        {"INT", std::string("SHELL sleep 300 & echo $! > child.pid; kill -INT ") + kProgram + "; wait"},
        {"HUP", std::string("SHELL sleep 300 & echo $! > child.pid; kill -HUP ") + kProgram + "; wait"},
        {"KILL", std::string("SHELL echo $$ > child.pid; kill -KILL ") + kProgram + "; exec sleep 300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        Sandbox box;
        box.timeout = "timeout 40";
        std::ofstream(box.root / "work" / "end.mac") << c.line << "\r\n";
        const Outcome run = RunTimed(box, "-silent -ip 127.0.42.50 -play end.mac -close", "127.0.42.50");
        EXPECT_LT(run.took, std::chrono::seconds(20)) << run.out;
        const std::string pidText = ReadFile(box.root / "work" / "child.pid");
        ASSERT_FALSE(pidText.empty()) << run.out;
        const int pid = std::stoi(pidText);
        // The kernel may take a moment to finish a killed process.
        for (int i = 0; i < 50 && ferrolyn::test::ProcessAlive(pid); ++i) usleep(20000);
        EXPECT_FALSE(ferrolyn::test::ProcessAlive(pid)) << "the command outlived the program";
        if (ferrolyn::test::ProcessAlive(pid)) ::kill(pid, SIGKILL);
    }
}

// Plain command lines, as scripts hold them: the shell forks each command,
// or leaves it running in the background and returns.
TEST(SilentRunE2e, NothingAShellLineStartsOutlivesTheProgram) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    const std::string tag = ferrolyn::test::RunMark();
    const std::string a = "300." + tag, b = "301." + tag, c = "302." + tag, d = "303." + tag;
    // Kills the program outright once `sleep <duration>` runs: its group's
    // leader is the program's child.
    const auto killer = [](const std::string& duration) {
        return "( for i in $(seq 1 200); do for p in /proc/[0-9]*; do "
               "if [ \"$(tr '\\000' ' ' < $p/cmdline 2>/dev/null)\" = 'sleep " + duration + " ' ]; then "
               "g=$(cut -d' ' -f5 $p/stat); kill -KILL $(cut -d' ' -f4 /proc/$g/stat); exit 0; fi; done; "
               "sleep 0.1; done ) &";
    };
    struct Case {
        const char* how;
        std::string line;
        std::vector<std::string> sleeps;
        std::string limits;
    } cases[] = {
        {"killed", "SHELL sleep " + d, {d}, killer(d)},
        {"killed, two commands", "SHELL sleep " + a + " & sleep " + b, {a, b}, killer(b)},
        {"a job left in the background, normal exit", "SHELL ( sleep " + c + " ) &", {c}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        Sandbox box;
        box.timeout = "timeout 40";
        box.limits = k.limits;
        std::ofstream(box.root / "work" / "run.mac") << k.line << "\r\n";
        const Outcome run = RunTimed(box, "-silent -ip 127.0.42.51 -play run.mac -close", "127.0.42.51");
        EXPECT_LT(run.took, std::chrono::seconds(30)) << run.out;
        EXPECT_EQ(run.rc, k.limits.empty() ? 0 : 128 + SIGKILL) << run.out;
        size_t left = 0;
        for (int i = 0; i < 500; ++i) {
            left = 0;
            for (const std::string& s : k.sleeps) left += ferrolyn::test::ProcessesRunning({"sleep", s}).size();
            if (left == 0) break;
            usleep(20000);
        }
        EXPECT_EQ(left, 0u) << "a command outlived the program";
        for (const std::string& s : k.sleeps)
            for (pid_t p : ferrolyn::test::ProcessesRunning({"sleep", s})) ::kill(p, SIGKILL);
    }
}

TEST(SilentRunE2e, ARunWithItsStandardStreamsClosedEndsWithItsStatus) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    // The command records where the program's standard output leads.
    struct Case {
        const char* args;
        const char* streams;
        const char* sim;
        int rc;
    } cases[] = {
        {"-load nothere.TW4 -close", ">&- 2> \"$HOME/stderr.txt\"", "", 2},
        {"-ip 127.0.0.9 -close", ">&- 2> \"$HOME/stderr.txt\"", "", 3},
        {"-ip 127.0.42.60 -play out.mac -close", ">&- 2> \"$HOME/stderr.txt\"", "127.0.42.60", 0},
        {"-load nothere.TW4 -close", "<&- >&- 2>&-", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.streams);
        Sandbox box;
        box.timeout = "timeout 30";
        box.streams = c.streams;
        std::ofstream(box.root / "work" / "out.mac")
            << "SHELL echo a line for nobody; readlink /proc/$PPID/fd/1 > stdout.link\r\n";
        const Outcome run = RunTimed(box, std::string("-silent ") + c.args, c.sim);
        EXPECT_EQ(run.rc, c.rc);
        EXPECT_LT(run.took, std::chrono::seconds(20));
        if (std::string(c.args).find("out.mac") != std::string::npos) {
            EXPECT_EQ(ReadFile(box.root / "work" / "stdout.link"), "/dev/null\n");
        }
        if (std::string(c.streams).find("stderr.txt") != std::string::npos) {
            EXPECT_EQ(box.Stderr(), "");
        }
    }
}
