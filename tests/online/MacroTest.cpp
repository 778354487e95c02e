// Macro files: reading, the macro's own lines, jumps, the macro log and the
// commands of SHELL lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessAlive.h"
#include "online/CMacro.h"
#include "online/ShellCommand.h"

namespace fs = std::filesystem;

namespace ferrolyn {
namespace {

class MacroFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ferrolyn-macro-XXXXXX";
        root_ = mkdtemp(tmpl);
    }
    void TearDown() override {
        CMacro::CloseLog();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = root_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Every line the macro hands on, until it ends.
    static std::vector<std::string> Run(CMacro& macro) {
        std::vector<std::string> lines;
        for (int guard = 0; guard < 100 && macro.State() == kMacroRunningState; ++guard) {
            std::string line = macro.GetNextLine();
            if (macro.State() == kMacroRunningState) lines.push_back(line);
        }
        return lines;
    }

    fs::path root_;
};

TEST_F(MacroFiles, LinesLoseLeadingBlanksAndLineEndsAndSkipTheMacrosOwnLines) {
    const std::string path = Write("a.MAC",
                                   "   EQ\r\n"
                                   "// a comment\r\n"
                                   "\r\n"
                                   "\tDV system_config flow_rate_units\r\n"
                                   "if\r\nLET\r\nendif\r\n"
                                   "WAIT:HERE\r\n"
                                   "VT R P1");
    CMacro macro(path, nullptr);
    EXPECT_EQ(macro.State(), kMacroRunningState);
    EXPECT_EQ(macro.ErrorCode(), kMacroNoError);
    EXPECT_EQ(Run(macro), (std::vector<std::string>{"EQ", "DV system_config flow_rate_units", "VT R P1"}));
    EXPECT_EQ(macro.State(), kMacroEnded);
    EXPECT_EQ(macro.GetErrorText(), "End of file");
}

TEST_F(MacroFiles, FindsTheFileWithOrWithoutItsExtension) {
    Write("dir.v2/run.MAC", "EQ\n");
    Write("low/play.mac", "RS\n");
    Write("exact/name", "ST\n");
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {(root_ / "dir.v2/run").string(), kMacroNoError},       // the folder's full stop does not count
        {(root_ / "dir.v2/run.MAC").string(), kMacroNoError},
        {(root_ / "low/play").string(), kMacroNoError},         // lower-case extension
        {(root_ / "exact/name").string(), kMacroNoError},       // the exact name first
        {(root_ / "dir.v2/run.txt").string(), kMacroFileNotFound},
        {(root_ / "missing").string(), kMacroFileNotFound},
        {(root_ / "dir.v2").string(), kMacroFileNotFound},      // a folder is no macro
    };
    for (const Case& c : cases) {
        CMacro macro(c.path, nullptr);
        EXPECT_EQ(macro.ErrorCode(), c.error) << c.path;
        EXPECT_EQ(macro.State(), c.error ? kMacroIdle : kMacroRunningState) << c.path;
    }
    CMacro missing((root_ / "missing").string(), nullptr);
    EXPECT_EQ(missing.GetErrorText(), "File not found");
    EXPECT_FALSE(missing.Start());
}

TEST_F(MacroFiles, AFileBeyondTheBoundIsRefusedUnreadWithItsReason) {
    const std::string big = (root_ / "big.MAC").string();
    // Sparse: the size is there, the bytes are not.
    ASSERT_EQ(::truncate(Write("big.MAC", "").c_str(), off_t{3} << 30), 0);
    CMacro refused(big, nullptr);
    EXPECT_EQ(refused.State(), kMacroIdle);
    EXPECT_EQ(refused.GetErrorText(), "File larger than 1 MB; a macro is smaller");
    // One byte within the bound still plays.
    std::string text = "EQ\r\n";
    text.resize(kMaxMacroBytes, ' ');
    CMacro fits(Write("fits.MAC", text), nullptr);
    EXPECT_EQ(fits.State(), kMacroRunningState);
    EXPECT_EQ(fits.GetNextLine(), "EQ");
}

TEST_F(MacroFiles, ReadsWindows1252WhenTheFileIsNotUtf8) {
    CMacro latin(Write("latin.MAC", "WD Caf\xE9 \x80\r\n"), nullptr);
    EXPECT_EQ(Run(latin), std::vector<std::string>{"WD Caf\xC3\xA9 \xE2\x82\xAC"});
    CMacro utf8(Write("utf8.MAC", "WD Caf\xC3\xA9\n"), nullptr);
    EXPECT_EQ(Run(utf8), std::vector<std::string>{"WD Caf\xC3\xA9"});
}

// Editors mark UTF-8 and UTF-16 files with a byte-order mark; its bytes are
// never part of a line, and a text the macro cannot read is refused.
TEST_F(MacroFiles, ReadsTheTextByItsByteOrderMark) {
    const std::vector<std::string> expected{"ARM 2", "PULL", "WD Caf\xC3\xA9"};
    auto utf16 = [](const std::u16string& text, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t u : text) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
    } readable[] = {
        {"utf8bom.MAC", "\xEF\xBB\xBF" "ARM 2\r\nPULL\r\nWD Caf\xC3\xA9\r\n"},
        {"cp1252bom.MAC", "\xEF\xBB\xBF" "ARM 2\nPULL\nWD Caf\xE9"},
        {"utf16le.MAC", utf16(u"ARM 2\r\nPULL\r\nWD Caf\u00E9\r\n", false)},
        {"utf16be.MAC", utf16(u"ARM 2\nPULL\nWD Caf\u00E9", true)},
        // Marked files joined into one keep each mark at the start of a line.
        {"joined.MAC", "\xEF\xBB\xBF\xEF\xBB\xBF" "ARM 2\r\n\xEF\xBB\xBF" "PULL\r\n\xEF\xBB\xBF" "WD Caf\xC3\xA9\r\n"},
        {"joined1252.MAC", "ARM 2\n\xEF\xBB\xBF" "PULL\nWD Caf\xE9"},
        {"joined16.MAC", utf16(u"ARM 2\r\n\uFEFFPULL\r\n\uFEFFWD Caf\u00E9", false)},
    };
    for (const auto& file : readable) {
        CMacro macro(Write(file.name, file.bytes), nullptr);
        EXPECT_EQ(Run(macro), expected) << file.name;
    }

    const struct {
        const char* name;
        std::string bytes;
    } unreadable[] = {
        {"odd.MAC", utf16(u"PULL", false) + "\n"},
        {"lonely.MAC", utf16(u"PULL\xD800", false)},
        {"utf32.MAC", std::string("\xFF\xFE\0\0P\0\0\0", 8)},
        {"utf32be.MAC", std::string("\0\0\xFE\xFF\0\0\0P", 8)},
    };
    for (const auto& file : unreadable) {
        CMacro macro(Write(file.name, file.bytes), nullptr);
        EXPECT_EQ(macro.State(), kMacroIdle) << file.name;
        EXPECT_EQ(macro.ErrorCode(), kMacroFileNotFound) << file.name;
        EXPECT_EQ(macro.GetErrorText(),
                  "The file's text encoding is not understood; save the macro as UTF-8 or UTF-16 text")
            << file.name;
    }
}

TEST_F(MacroFiles, GotoFindsLabelsWithoutRegardToCaseAndWrapsOnce) {
    CMacro macro(Write("jump.MAC",
                       "EQ\n"
                       "goto Start\n"
                       "RS\n"
                       "START:\n"
                       "ST\n"
                       "GOTO end\n"
                       "END:\n"
                       "SP\n"),
                 nullptr);
    EXPECT_EQ(Run(macro), (std::vector<std::string>{"EQ", "ST", "SP"}));

    // Searching on from the jump, then from the top.
    CMacro back(Write("back.MAC", "again:\nEQ\nGOTO AGAIN\n"), nullptr);
    EXPECT_EQ(back.GetNextLine(), "EQ");
    EXPECT_EQ(back.GetNextLine(), "EQ");
    EXPECT_EQ(back.NextLineIndex(), 2u);
}

TEST_F(MacroFiles, BlanksAroundALabelOrAJumpAreNotPartOfTheName) {
    CMacro macro(Write("blanks.MAC",
                       "GOTO START \r\n"
                       "RS\r\n"
                       "start:\t \r\n"
                       "EQ\r\n"
                       "GOTO Next\t\r\n"
                       "RS\r\n"
                       "NEXT :\r\n"
                       "SP\r\n"
                       "GOTO \tLAST\r\n"
                       "RS\r\n"
                       "  Last:\r\n"
                       "DV\r\n"),
                 nullptr);
    EXPECT_EQ(Run(macro), (std::vector<std::string>{"EQ", "SP", "DV"}));
    EXPECT_EQ(macro.GetErrorText(), "End of file");

    // Only the ends are trimmed: a name is still whole.
    CMacro inner(Write("inner.MAC", "GOTO ST ART\nSTART:\nEQ\n"), nullptr);
    EXPECT_EQ(inner.GetNextLine(), "");
    EXPECT_EQ(inner.GetErrorText(), "Label not defined");
}

TEST_F(MacroFiles, ALabelOnTheLastLineIsNoTarget) {
    CMacro macro(Write("last.MAC", "GOTO Tail\nEQ\nTAIL:"), nullptr);
    EXPECT_EQ(macro.GetNextLine(), "");
    EXPECT_EQ(macro.State(), kMacroEnded);
    EXPECT_EQ(macro.GetErrorText(), "Label not defined");
    EXPECT_TRUE(macro.Failed());
    EXPECT_TRUE(macro.TakeFailure());
    EXPECT_FALSE(macro.TakeFailure());
}

TEST_F(MacroFiles, ALoopOfTheMacrosOwnLinesPausesWhenAsked) {
    CMacro macro(Write("loop.MAC", "TOP:\n// nothing\nGOTO TOP\n"), nullptr);
    int asked = 0;
    macro.SetPauseCheck([&] { return ++asked % 100 == 0; });
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(macro.GetNextLine(), "");
        EXPECT_EQ(macro.State(), kMacroRunningState);
        EXPECT_EQ(asked, 100 * i);
    }
    EXPECT_FALSE(macro.Failed());
}

TEST_F(MacroFiles, ALogLineThatCannotCreateItsFileFailsAndTheMacroGoesOn) {
    CMacro macro(Write("badlog.MAC", "LOG " + (root_ / "no/such/folder/x.log").string() + "\nEQ\n"), nullptr);
    EXPECT_EQ(macro.GetNextLine(), "");
    EXPECT_TRUE(macro.TakeFailure());
    EXPECT_EQ(macro.GetErrorText(), "Unable to create file");
    EXPECT_EQ(macro.GetNextLine(), "EQ");
    EXPECT_TRUE(macro.Failed());
}

TEST_F(MacroFiles, LogLinesOpenAndCloseTheLog) {
    const fs::path log = root_ / "session.log";
    CMacro macro(Write("log.MAC", "LOG   " + log.string() + "\r\nEQ\r\nLOG anything\r\nRS\r\n"), nullptr);
    EXPECT_EQ(macro.GetNextLine(), "EQ");
    EXPECT_TRUE(CMacro::LoggingOn());
    MacroLogFile().Write("text\r\n");
    // With the log open, LOG followed by any name closes it.
    EXPECT_EQ(macro.GetNextLine(), "RS");
    EXPECT_FALSE(CMacro::LoggingOn());

    const std::string written = Read(log);
    std::regex first(R"(Log started (Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday), [A-Z][a-z]+ \d\d, \d{4} \d\d:\d\d:\d\d\r\n)");
    const size_t end = written.find("\r\n") + 2;
    EXPECT_TRUE(std::regex_match(written.substr(0, end), first)) << written;
    EXPECT_EQ(written.substr(end), "text\r\n");

    // A LOG line without a name, or one that cannot be created, fails.
    EXPECT_EQ(CMacro::OpenLog("   "), -1);
    EXPECT_EQ(CMacro::OpenLog((root_ / "no/such/folder/x.log").string()), -1);
    EXPECT_FALSE(CMacro::LoggingOn());
}

TEST_F(MacroFiles, ShellLinesRunThroughTheRunnerAndAreLogged) {
    std::vector<std::string> ran;
    const ShellRunner recorder = [&](const std::string& line) {
        ran.push_back(line);
        return 0;
    };
    const fs::path log = root_ / "shell.log";
    ASSERT_EQ(CMacro::OpenLog(log.string()), 1);
    CMacro macro(Write("shell.MAC", "SHELL touch x\nshell echo hi\nEQ\n"), nullptr, recorder);
    EXPECT_EQ(macro.GetNextLine(), "EQ");
    EXPECT_EQ(ran, (std::vector<std::string>{"touch x", "echo hi"}));
    CMacro::CloseLog();
    const std::string written = Read(log);
    EXPECT_NE(written.find("\r\nSHELL touch x\r\nshell echo hi\r\n"), std::string::npos) << written;
}

TEST_F(MacroFiles, TheProgramsShellRunnerWaitsForTheCommand) {
    const fs::path marker = root_ / "done";
    CMacro macro(Write("real.MAC", "SHELL sleep 0.2; echo ok > '" + marker.string() + "'\nEQ\n"), nullptr);
    EXPECT_EQ(macro.GetNextLine(), "EQ");
    EXPECT_EQ(Read(marker), "ok\n");
}

// What a SHELL line's command starts with: not the program's ignored
// signals, blocked signals or open files, and no input to wait for.
TEST_F(MacroFiles, AShellCommandStartsCleanOfTheProgramsState) {
    // As the program has them: SIGPIPE ignored, SIGTERM blocked, a file open.
    struct sigaction ignore {}, oldPipe {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &oldPipe), 0);
    sigset_t term, oldMask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(::sigprocmask(SIG_BLOCK, &term, &oldMask), 0);
    const int held = ::open((root_ / "held").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(held, 3);

    const std::string dir = root_.string();
    struct Case {
        std::string command;
        std::string file;     // what the command leaves in this file
        std::string expected;
    } cases[] = {
        // A text that begins with "-" is a command, not options of the shell.
        {"-h 2>/dev/null; echo ran > '" + dir + "/dash'", "dash", "ran\n"},
        // A broken pipe ends the writer quietly, as in any shell.
        {"yes | head -n1 > /dev/null 2> '" + dir + "/pipe'", "pipe", ""},
        // Signals 1 to 31 (the C library keeps the next two for itself).
        {"for m in SigBlk SigIgn; do echo $(( 0x$(grep $m /proc/$$/status | cut -f2) & 0x7fffffff )); done > '" +
             dir + "/signals'",
         "signals", "0\n0\n"},
        {"[ -e /proc/$$/fd/" + std::to_string(held) + " ] && echo leaked > '" + dir + "/fd' || echo none > '" + dir +
             "/fd'",
         "fd", "none\n"},
        {"readlink /proc/$$/fd/0 > '" + dir + "/input'", "input", "/dev/null\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(RunThroughShell(c.command), 0) << c.command;

    ::close(held);
    ::sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    for (const Case& c : cases) EXPECT_EQ(Read(root_ / c.file), c.expected) << c.command;
}

// A program that starts a command, which writes the id of the process
// that is to go with the program into `pidFile`, then ends by `how`.
// Returns how the program ended and that process's id.
std::pair<int, pid_t> EndProgramUnderCommand(const std::string& command, const fs::path& pidFile,
                                             const std::function<void()>& how) {
    const pid_t program = ::fork();
    if (program == 0) {
        ShellCommand::EndCommandsWhenEnded();
        ShellCommand shell;
        if (!shell.Start(command)) ::_exit(90);
        for (int i = 0; i < 500 && !(fs::exists(pidFile) && fs::file_size(pidFile) > 0); ++i) ::usleep(10000);
        how();
        ::_exit(91);
    }
    int status = 0;
    ::waitpid(program, &status, 0);
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    return {status, pid};
}

TEST_F(MacroFiles, AShellCommandEndsWithTheProgramHoweverItEnds) {
    const std::string pidFile = (root_ / "pid").string();
    struct Case {
        const char* how;
        std::string command;
        std::function<void()> end;
        int signal;  // that ended the program
    } cases[] = {
        // A signal that can be caught takes the command's whole group.
        {"SIGTERM", "sleep 300 & echo $! > '" + pidFile + "'; wait", [] { ::raise(SIGTERM); }, SIGTERM},
        {"SIGHUP", "sleep 300 & echo $! > '" + pidFile + "'; wait", [] { ::raise(SIGHUP); }, SIGHUP},
        // The job names itself only once it has left the group.
        {"SIGTERM, a job in a session of its own",
         "setsid sh -c 'echo $$ > \"$0\"; exec sleep 300' '" + pidFile + "' & wait", [] { ::raise(SIGTERM); },
         SIGTERM},
        // Killed outright, or ended without a word: the command dies with it.
        {"SIGKILL", "echo $$ > '" + pidFile + "'; exec sleep 300", [] { ::raise(SIGKILL); }, SIGKILL},
        {"exit", "echo $$ > '" + pidFile + "'; exec sleep 300", [] { ::_exit(0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fs::remove(pidFile);
        const auto [status, pid] = EndProgramUnderCommand(c.command, pidFile, c.end);
        ASSERT_GT(pid, 0);
        if (c.signal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        for (int i = 0; i < 100 && test::ProcessAlive(pid); ++i) ::usleep(10000);
        EXPECT_FALSE(test::ProcessAlive(pid)) << "the command outlived the program";
        if (test::ProcessAlive(pid)) ::kill(pid, SIGKILL);
    }
}

// The plain forms of a script: nothing but the command, which the shell
// forks (or leaves in the background), so the program's end reaches it only
// through the group the keeper leads.
TEST_F(MacroFiles, NothingACommandStartsOutlivesTheProgram) {
    const std::string tag = test::RunMark();
    const std::string a = "300." + tag, b = "301." + tag, c = "302." + tag, d = "303." + tag;
    const std::string e = "306." + tag;
    struct Case {
        const char* how;
        std::string command;
        std::vector<std::string> sleeps;  // their durations
        bool returns;                     // the command returns, leaving the sleeps behind
        bool killed;                      // SIGKILL, else a normal exit
    } cases[] = {
        {"one command, SIGKILL", "sleep " + d, {d}, false, true},
        {"two, one in the background, SIGKILL", "sleep " + a + " & sleep " + b, {a, b}, false, true},
        {"a background job, normal exit", "( sleep " + c + " ) &", {c}, true, false},
        {"a background job, SIGKILL", "( sleep " + c + " ) &", {c}, true, true},
        // Out of the group's reach: only the keeper's adopting it ends it.
        {"a job in a session of its own, normal exit", "setsid sleep " + e + " &", {e}, true, false},
        {"a job in a session of its own, SIGKILL", "setsid sleep " + e + " &", {e}, true, true},
    };
    const auto running = [](const std::vector<std::string>& sleeps) {
        size_t n = 0;
        for (const std::string& s : sleeps) n += test::ProcessesRunning({"sleep", s}).size();
        return n;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        const pid_t program = ::fork();
        if (program == 0) {
            ::close(go[1]);
            ShellCommand shell;
            if (!shell.Start(k.command)) ::_exit(90);
            if (k.returns && shell.Wait() != 0) ::_exit(91);
            char byte = 0;
            ::_exit(::read(go[0], &byte, 1) == 1 ? 0 : 92);
        }
        ::close(go[0]);
        // Bounds for a busy machine; each wait ends as soon as it can.
        for (int i = 0; i < 2000 && running(k.sleeps) < k.sleeps.size(); ++i) ::usleep(10000);
        EXPECT_EQ(running(k.sleeps), k.sleeps.size());
        if (k.killed) ::kill(program, SIGKILL);
        else EXPECT_EQ(::write(go[1], "x", 1), 1);
        ::close(go[1]);
        int status = 0;
        ::waitpid(program, &status, 0);
        EXPECT_EQ(k.killed ? WIFSIGNALED(status) : WIFEXITED(status) && WEXITSTATUS(status) == 0, true) << status;
        for (int i = 0; i < 1000 && running(k.sleeps) > 0; ++i) ::usleep(10000);
        EXPECT_EQ(running(k.sleeps), 0u) << "a command outlived the program";
        for (const std::string& s : k.sleeps)
            for (pid_t left : test::ProcessesRunning({"sleep", s})) ::kill(left, SIGKILL);
    }
}

// A cancelled macro ends its command's jobs, those in sessions of their own
// as well.
TEST_F(MacroFiles, EndingACommandEndsTheJobsThatLeftItsGroup) {
    const std::string a = "307." + test::RunMark(), b = "308." + test::RunMark();
    const auto running = [&] {
        return test::ProcessesRunning({"sleep", a}).size() + test::ProcessesRunning({"sleep", b}).size();
    };
    ShellCommand shell;
    ASSERT_TRUE(shell.Start("setsid sleep " + a + " & ( setsid sleep " + b + " & ); wait"));
    for (int i = 0; i < 2000 && running() < 2; ++i) ::usleep(10000);
    ASSERT_EQ(running(), 2u);
    shell.End();
    for (int i = 0; i < 1000 && running() > 0; ++i) ::usleep(10000);
    EXPECT_EQ(running(), 0u) << "a job outlived its cancelled command";
    for (const std::string& s : {a, b})
        for (pid_t left : test::ProcessesRunning({"sleep", s})) ::kill(left, SIGKILL);
}

// The keeper itself may be what is killed (the OOM killer picks by size):
// the program, still running, then ends what the keeper kept.
TEST_F(MacroFiles, AKilledKeeperTakesTheCommandsJobsAlong) {
    const std::string tag = test::RunMark();
    const std::string a = "304." + tag, b = "305." + tag;
    const std::vector<std::string> sleeps = {a, b};
    const auto running = [&] {
        size_t n = 0;
        for (const std::string& s : sleeps) n += test::ProcessesRunning({"sleep", s}).size();
        return n;
    };
    ShellCommand shell;
    ASSERT_TRUE(shell.Start("sleep " + a + " & sleep " + b));
    for (int i = 0; i < 2000 && running() < sleeps.size(); ++i) ::usleep(10000);
    ASSERT_EQ(running(), sleeps.size());
    // The keeper leads the command's group.
    const std::vector<pid_t> first = test::ProcessesRunning({"sleep", a});
    ASSERT_EQ(first.size(), 1u);
    const pid_t keeper = ::getpgid(first[0]);
    ASSERT_GT(keeper, 0);
    ASSERT_NE(keeper, ::getpgrp());
    ASSERT_EQ(::kill(keeper, SIGKILL), 0);
    EXPECT_EQ(shell.Wait(), -1);
    for (int i = 0; i < 1000 && running() > 0; ++i) ::usleep(10000);
    EXPECT_EQ(running(), 0u) << "a command outlived its killed keeper";
    for (const std::string& s : sleeps)
        for (pid_t left : test::ProcessesRunning({"sleep", s})) ::kill(left, SIGKILL);
}

}  // namespace
}  // namespace ferrolyn
