// The program's own switches: parsing, the "-ip" address and the order in
// which the actions are carried out.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "base/Messages.h"

using namespace ferrolyn;

namespace {

// Builds the expected options in one call. The argument order follows the fields compared in
// ParsesTheSwitchTable.
CommandLineOptions Want(std::string load, std::string ip, std::string play, std::string save, bool connect,
                       bool close, bool silent) {
    CommandLineOptions o;
    o.loadPath = std::move(load);
    o.ipText = std::move(ip);
    o.playArgument = std::move(play);
    o.savePath = std::move(save);
    o.connect = connect;
    o.close = close;
    o.silent = silent;
    return o;
}

}  // namespace

TEST(CommandLine, ParsesTheSwitchTable) {
    struct Case {
        std::vector<std::string> args;
        CommandLineOptions want;
    };
    // Each case pairs the arguments after the program name with the options they should give. For
    // example, {"-save", "-close"} makes "-close" the save path and leaves close false.
    const std::vector<Case> cases = {
        {{}, Want("", "", "", "", false, false, false)},
        {{"-load", "/tmp/a b/c.TW4", "-connect"}, Want("/tmp/a b/c.TW4", "", "", "", true, false, false)},
        {{"-silent", "-load", "x.TW4", "-connect"}, Want("x.TW4", "", "", "", true, false, true)},
        {{"-silent", "-ip", "127.0.0.41", "-connect", "-save", "out.TW4", "-close"},
         Want("", "127.0.0.41", "", "out.TW4", true, true, true)},
        // A switch's argument is the next element, even one that looks like a switch.
        {{"-save", "-close"}, Want("", "", "", "-close", false, false, false)},
        // As the last element the argument is empty and reading ends.
        {{"-close", "-save"}, Want("", "", "", "", false, true, false)},
        {{"-ip"}, Want("", "", "", "", false, false, false)},
        // Case-sensitive; "help" and unknown words are skipped.
        {{"help", "-CLOSE", "file.TW4", "-Connect", "-close"}, Want("", "", "", "", false, true, false)},
        {{"-play", "run.MAC", "-connect"}, Want("", "", "run.MAC", "", true, false, false)},
    };
    // Each field is compared on its own, and the joined arguments are streamed in so a failure
    // names its case.
    for (const Case& c : cases) {
        CommandLineOptions got = ParseOwnCommandLine(c.args);
        std::string where;
        for (const auto& a : c.args) where += a + " ";
        EXPECT_EQ(got.loadPath, c.want.loadPath) << where;
        EXPECT_EQ(got.ipText, c.want.ipText) << where;
        EXPECT_EQ(got.playArgument, c.want.playArgument) << where;
        EXPECT_EQ(got.savePath, c.want.savePath) << where;
        EXPECT_EQ(got.connect, c.want.connect) << where;
        EXPECT_EQ(got.close, c.want.close) << where;
        EXPECT_EQ(got.silent, c.want.silent) << where;
    }
    // argc 3 covers the program name and two switches; the trailing null is not counted.
    const char* argv[] = {"ferrolyn", "-silent", "-close", nullptr};
    CommandLineOptions fromArgv = ParseOwnCommandLine(3, argv);
    EXPECT_TRUE(fromArgv.silent);
    EXPECT_TRUE(fromArgv.close);
}

TEST(CommandLine, ReadsDottedAndHexadecimalAddresses) {
    struct Case {
        const char* text;
        uint32_t want;
    };
    const Case cases[] = {
        {"10.1.2.3", 0x0A010203u},     {"127.0.0.41", 0x7F000029u},   {"0A010203", 0x0A010203u},
        {"C0A80001", 0xC0A80001u},     {"c0a80001", 0xC0A80001u},     {"0xC0A80001", 0xC0A80001u},
        {"FFFFFFFF", 0xFFFFFFFFu},     {"0.0.0.0", 0u},               {"0", 0u},
        // Junk reads as the refused all-bits value.
        {"10.1.2", 0xFFFFFFFFu},       {"10.1.2.3.4", 0xFFFFFFFFu},   {"256.1.1.1", 0xFFFFFFFFu},
        {"1.2.3.4x", 0xFFFFFFFFu},     {"host.example", 0xFFFFFFFFu}, {"123456789", 0xFFFFFFFFu},
        {"xyz", 0xFFFFFFFFu},          {"-1", 0xFFFFFFFFu},           {"1.-2.3.4", 0xFFFFFFFFu},
    };
    // The input text goes into the failure message so each case is named.
    for (const Case& c : cases) EXPECT_EQ(ParseIpArgument(c.text), c.want) << c.text;
    // The text as typed, not what it failed to parse into.
    EXPECT_EQ(InvalidIpAddressLine("0.0.0.0", 0xC0A80001u),
              "Invalid IP address of 0.0.0.0; no controller is dialled, and the document keeps 192.168.0.1\r\n");
    // The kept address is printed back in dotted form, so 0x0A000005 appears as 10.0.0.5.
    EXPECT_EQ(InvalidIpAddressLine("999.1.1.1", 0x0A000005u),
              "Invalid IP address of 999.1.1.1; no controller is dialled, and the document keeps 10.0.0.5\r\n");
    // An escape byte in the typed text appears as <ESC> in the line instead of reaching the
    // terminal raw.
    EXPECT_EQ(InvalidIpAddressLine("1.2.3.4\x1b[2J", 0x0A000005u),
              "Invalid IP address of 1.2.3.4<ESC>[2J; no controller is dialled, and the document keeps 10.0.0.5\r\n");
}

namespace {

// Records what the actions asked for, in order.
struct FakeHost : CommandLineHost {
    // Copying is deleted because the destructor closes out and frees buffer; a copy would do both
    // a second time.
    FakeHost() = default;
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;
    // out is closed before buffer is freed, because closing a memory stream can still write into
    // buffer.
    ~FakeHost() override {
        std::fclose(out);
        std::free(buffer);
    }
    // What the actions wrote, also after they returned (a macro's end).
    std::string Output() {
        // A memory stream updates buffer and size only on fflush or fclose, so they are read right
        // after the flush.
        std::fflush(out);
        return std::string(buffer, size);
    }
    char* buffer = nullptr;
    size_t size = 0;
    // Declared after buffer and size, so both are already initialized when open_memstream stores
    // their addresses.
    std::FILE* out = open_memstream(&buffer, &size);

    std::vector<std::string> calls;
    bool openOk = true;
    bool hasTarget = true;
    bool openMakesTarget = true;  // false: the file opens as another kind of document
    bool online = false;
    bool reopenOk = true;
    bool saveOk = true;
    // Holds RunCommandLineActions' result, set by RunActions; -1 before any run.
    int status = -1;
    // Written only through ReportLateStatus, when a played macro's continuation ends; otherwise it
    // stays 0.
    int lateStatus = 0;
    uint32_t ip = 0xC0A80001u;
    bool hasTerminal = true;
    // The played macro's continuation, for the test to run as its end.
    std::function<void(CommandLineHost&, bool)> played;

    // The failing steps print their own message.
    bool saysWhy = false;
    std::string linkName;
    std::string playFailure;

    bool OpenDocument(const std::string& path) override {
        calls.push_back("open " + path);
        // A failed open prints its own reason only when saysWhy is set. This lets the tests check
        // that the actions then add no line of their own.
        if (!openOk && saysWhy) PrintMessageLine(path + " not found.");
        // After an open, SelectTarget reports a document only if the open succeeded and yielded a
        // configuration document.
        hasTarget = openOk && openMakesTarget;
        return openOk;
    }
    bool NewDocument() override {
        calls.push_back("new");
        return true;
    }
    bool SelectTarget() override { return hasTarget; }
    uint32_t GetIPAddress() override { return ip; }
    void SetIPAddress(uint32_t address) override {
        calls.push_back("ip " + std::to_string(address));
        ip = address;
    }
    bool EnsureOnline() override {
        calls.push_back("check");
        // Returns online. When that is false, the actions go on to drop and reopen the link, as
        // the "-connect" case shows.
        return online;
    }
    void DropLink() override { calls.push_back("drop"); }
    bool ReopenLink() override {
        calls.push_back("reopen");
        if (!reopenOk && saysWhy) PrintMessageLine("Ferrolyn does not recognize the device online.");
        return reopenOk;
    }
    bool SaveAs(const std::string& path) override {
        calls.push_back("save " + path);
        return saveOk;
    }
    void CloseMainWindow() override { calls.push_back("close"); }
    bool PlayMacro(const std::string& argument, std::function<void(CommandLineHost&, bool)> then) override {
        calls.push_back("play " + argument);
        // Without a terminal nothing is stored, so played stays empty and the test sees that no
        // macro ran.
        if (!hasTerminal) return false;
        // The continuation is kept rather than run, so each test decides when and how the macro
        // ends.
        played = std::move(then);
        return true;
    }
    void ReportLateStatus(int late) override { lateStatus = late; }
    std::string LinkName() override { return linkName; }
    std::string PlayFailure() override { return playFailure; }
};

std::string RunActions(const std::vector<std::string>& args, FakeHost& host) {
    // Output may already hold earlier text, so only what this run adds is returned.
    const size_t before = host.Output().size();
    // The actions print into the host's memory stream, so every line they write is captured.
    host.status = RunCommandLineActions(ParseOwnCommandLine(args), host, host.out);
    return host.Output().substr(before);
}

using Calls = std::vector<std::string>;

}  // namespace

TEST(CommandLine, CarriesOutTheActionsInTheirOrder) {
    {
        FakeHost host;
        EXPECT_EQ(RunActions({"-close", "-save", "out.TW4", "-ip", "10.1.2.3", "-silent"}, host), "");
        // A new address always gets a new connection, even when the link answers.
        EXPECT_EQ(host.calls, (Calls{"new", "ip 167838211", "drop", "reopen", "save out.TW4", "close"}));
    }
    {
        FakeHost host;
        host.online = true;
        // The check finds the link online, so no drop or reopen follows.
        RunActions({"-load", "a.TW4", "-connect"}, host);
        EXPECT_EQ(host.calls, (Calls{"open a.TW4", "check"}));
    }
    {
        FakeHost host;
        RunActions({"-connect"}, host);
        // With no "-load", a new document is made. The check fails because online is false, so the
        // link is dropped and reopened.
        EXPECT_EQ(host.calls, (Calls{"new", "check", "drop", "reopen"}));
    }
    {
        // The refused address keeps the document's own, and neither it nor
        // any other controller is dialled: no step that needs the link runs.
        for (const char* other : {"-connect", "-close"}) {
            FakeHost host;
            host.online = true;
            // Both runs print only the refusal line. "-play" is skipped along with the link steps,
            // while "-save" still runs.
            EXPECT_EQ(RunActions({"-ip", "999.1.1.1", other, "-play", "push.mac", "-save", "out.TW4"}, host),
                      "Invalid IP address of 999.1.1.1; no controller is dialled, and the document keeps 192.168.0.1\r\n");
            Calls want{"new", "save out.TW4"};
            if (std::string(other) == "-close") want.push_back("close");
            EXPECT_EQ(host.calls, want) << other;
            // The address stays 0xC0A80001 because SetIPAddress was never called.
            EXPECT_EQ(host.ip, 0xC0A80001u);
            EXPECT_EQ(host.status, kExitConnectFailed);
        }
    }
    {
        FakeHost host;
        EXPECT_EQ(RunActions({"-ip", "nonsense"}, host),
                  "Invalid IP address of nonsense; no controller is dialled, and the document keeps 192.168.0.1\r\n");
    }
    {
        // Nothing to do but close; and a failed open still closes.
        FakeHost host;
        // Only "-close" is given, so no document is created and close is the only call.
        host.hasTarget = false;
        RunActions({"-close"}, host);
        EXPECT_EQ(host.calls, (Calls{"close"}));
        FakeHost failing;
        failing.openOk = false;
        // The failed open skips the save, yet "-close" still runs and the status records the load
        // failure.
        RunActions({"-load", "missing.TW4", "-save", "x.TW4", "-close"}, failing);
        EXPECT_EQ(failing.calls, (Calls{"open missing.TW4", "close"}));
        EXPECT_EQ(failing.status, kExitLoadFailed);
    }
    {
        // "-play" without a connection creates a document but plays nothing.
        FakeHost host;
        RunActions({"-play", "m.MAC"}, host);
        EXPECT_EQ(host.calls, (Calls{"new"}));
    }
    {
        // A played macro runs to its end before the save and the close.
        FakeHost host;
        host.online = true;
        RunActions({"-load", "a.TW4", "-connect", "-play", "m.MAC", "-save", "b.TW4", "-close"}, host);
        // The actions return once the macro has started; the save and close wait in the
        // continuation.
        EXPECT_EQ(host.calls, (Calls{"open a.TW4", "check", "play m.MAC"}));
        ASSERT_TRUE(host.played);
        // Ending the macro successfully runs the deferred save and close, in that order.
        host.played(host, true);
        EXPECT_EQ(host.calls, (Calls{"open a.TW4", "check", "play m.MAC", "save b.TW4", "close"}));
    }
}

TEST(CommandLine, TheFirstFailedStepDecidesTheExitStatus) {
    struct Case {
        std::vector<std::string> args;
        bool openOk, online, reopenOk, saveOk;
        int status;
    };
    // Each row sets the host's results, and the expected status comes from the earliest failing
    // step. In the last row both connect and save fail, and the status is kExitConnectFailed.
    const Case cases[] = {
        {{"-load", "a.TW4", "-connect", "-save", "b.TW4", "-close"}, true, true, true, true, 0},
        {{"-load", "a.TW4", "-save", "b.TW4", "-close"}, false, true, true, true, kExitLoadFailed},
        {{"-load", "a.TW4", "-connect", "-close"}, true, false, false, true, kExitConnectFailed},
        {{"-ip", "127.0.0.9", "-close"}, true, true, false, true, kExitConnectFailed},
        {{"-load", "a.TW4", "-save", "b.TW4", "-close"}, true, true, true, false, kExitSaveFailed},
        {{"-load", "a.TW4", "-connect", "-save", "b.TW4"}, true, false, false, false, kExitConnectFailed},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.openOk = c.openOk;
        host.online = c.online;
        host.reopenOk = c.reopenOk;
        host.saveOk = c.saveOk;
        RunActions(c.args, host);
        // Only the first two arguments are streamed, enough to tell the rows apart.
        EXPECT_EQ(host.status, c.status) << c.args[0] << " " << c.args[1];
    }
}

TEST(CommandLine, AStepThatDidNothingOrAFailedMacroEndsNonZero) {
    struct Case {
        std::vector<std::string> args;
        bool hasTarget;    // a configuration document came to exist
        bool hasTerminal;
        int macroOk;       // -1: no macro ends; else how the played macro ended
        bool saveOk;
        int status;        // what the actions return
        int lateStatus;    // what the macro's end reports
    };
    const Case cases[] = {
        // "-load x.LGX -save y.tw4lang": the file opened, but as no configuration.
        {{"-load", "x.LGX", "-save", "y.tw4lang", "-close"}, false, true, -1, true, kExitSaveFailed, 0},
        {{"-load", "x.LGX", "-connect", "-save", "y.TW4"}, false, true, -1, true, kExitConnectFailed, 0},
        {{"-load", "x.LGX", "-play", "m.MAC"}, false, true, -1, true, kExitPlayFailed, 0},
        {{"-load", "x.LGX", "-close"}, false, true, -1, true, 0, 0},
        // A refused address is a failed step even when the old one answers.
        {{"-ip", "0.0.0.0", "-save", "a.TW4"}, true, true, -1, true, kExitConnectFailed, 0},
        // "-play" without "-connect" or "-ip" plays nothing.
        {{"-load", "a.TW4", "-play", "m.MAC", "-save", "b.TW4"}, true, true, -1, true, kExitPlayFailed, 0},
        {{"-ip", "10.0.0.5", "-play", "m.MAC", "-save", "b.TW4"}, true, false, -1, true, kExitPlayFailed, 0},
        // The macro's end decides after the actions returned; the save still runs.
        {{"-ip", "10.0.0.5", "-play", "m.MAC", "-save", "b.TW4"}, true, true, 0, true, 0, kExitPlayFailed},
        {{"-ip", "10.0.0.5", "-play", "m.MAC", "-save", "b.TW4"}, true, true, 0, false, 0, kExitPlayFailed},
        {{"-ip", "10.0.0.5", "-play", "m.MAC", "-save", "b.TW4"}, true, true, 1, false, 0, kExitSaveFailed},
        {{"-ip", "10.0.0.5", "-play", "m.MAC", "-save", "b.TW4"}, true, true, 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        FakeHost host;
        // Both flags are set, so hasTarget holds from the start and an open cannot turn it true.
        host.hasTarget = host.openMakesTarget = c.hasTarget;
        host.hasTerminal = c.hasTerminal;
        host.saveOk = c.saveOk;
        RunActions(c.args, host);
        std::string where;
        for (const auto& a : c.args) where += a + " ";
        EXPECT_EQ(host.status, c.status) << where;
        // A continuation exists exactly when the case expects a macro to be played.
        EXPECT_EQ(static_cast<bool>(host.played), c.macroOk >= 0) << where;
        // macroOk 1 ends the macro as run to its end; 0 ends it as stopped early.
        if (host.played) host.played(host, c.macroOk == 1);
        EXPECT_EQ(host.lateStatus, c.lateStatus) << where;
        // After a failed save, the save is still the last call, so the continuation ran it
        // whatever the macro's outcome.
        if (host.played && !c.saveOk) {
            EXPECT_EQ(host.calls.back(), "save b.TW4") << where;
        }
    }
}

TEST(CommandLine, AStepThatFailsWithoutAWordGetsOneLineThatSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        // Sets the host's results for one case before the run.
        std::function<void(FakeHost&)> setUp;
        int macroOk;          // -1: no macro; else how the played macro ends
        std::string printed;  // by the actions, during and after
    } cases[] = {
        {{"-load", "a.TW4", "-close"}, [](FakeHost& h) { h.openOk = false; }, -1, "a.TW4 could not be opened.\r\n"},
        // The open said why itself: nothing more.
        {{"-load", "a.TW4", "-close"}, [](FakeHost& h) { h.openOk = false; h.saysWhy = true; }, -1, ""},
        {{"-ip", "10.0.0.5", "-close"}, [](FakeHost& h) { h.reopenOk = false; h.linkName = "10.0.0.5"; }, -1,
         "The controller at 10.0.0.5 did not come online.\r\n"},
        {{"-connect"}, [](FakeHost& h) { h.reopenOk = false; }, -1, "The controller did not come online.\r\n"},
        {{"-connect"}, [](FakeHost& h) { h.reopenOk = false; h.saysWhy = true; }, -1, ""},
        {{"-load", "x.LGX", "-connect"}, [](FakeHost& h) { h.hasTarget = h.openMakesTarget = false; }, -1,
         "There is no configuration document to connect.\r\n"},
        {{"-load", "x.LGX", "-save", "y.TW4"}, [](FakeHost& h) { h.hasTarget = h.openMakesTarget = false; }, -1,
         "There is no configuration document to save.\r\n"},
        {{"-load", "x.LGX", "-play", "m.MAC"}, [](FakeHost& h) { h.hasTarget = h.openMakesTarget = false; }, -1,
         "There is no configuration document to play m.MAC in.\r\n"},
        {{"-play", "m.MAC"}, [](FakeHost&) {}, -1, "m.MAC was not played: -play needs -connect or -ip.\r\n"},
        {{"-connect", "-play", "m.MAC"}, [](FakeHost& h) { h.online = true; h.hasTerminal = false; }, -1,
         "m.MAC was not played: the document has no terminal.\r\n"},
        {{"-load", "a.TW4", "-save", "b.TW4"}, [](FakeHost& h) { h.saveOk = false; }, -1, "b.TW4 was not saved.\r\n"},
        // The refused address is its own reason.
        {{"-ip", "0.0.0.0"}, [](FakeHost& h) { h.online = true; }, -1,
         "Invalid IP address of 0.0.0.0; no controller is dialled, and the document keeps 192.168.0.1\r\n"},
        // A macro that stops early, then a save that fails as well: both said.
        {{"-connect", "-play", "m.MAC", "-save", "b.TW4"},
         [](FakeHost& h) {
             h.online = true;
             h.saveOk = false;
             // The failure text follows the macro's name word for word, and the failed save adds
             // its own line after it.
             h.playFailure = "the line \"ARM 9\" failed: Invalid arm number entry. Must be an integer from 1-6";
         },
         0,
         "The macro m.MAC did not run to its end: the line \"ARM 9\" failed: Invalid arm number entry. Must be an "
         "integer from 1-6\r\nb.TW4 was not saved.\r\n"},
        // Every line ran, one failed: a script can tell that the controller may have changed.
        {{"-connect", "-play", "m.MAC"},
         [](FakeHost& h) {
             h.online = true;
             // A failure text that begins with kPlayRanToEnd is reported as "ran to its end, but"
             // followed by the rest of the text.
             h.playFailure = std::string(kPlayRanToEnd) +
                             "the line \"ADDRESS 100\" failed: Invalid address entry. Must be an integer from 1-99; "
                             "the 1 line after it ran";
         },
         0,
         "The macro m.MAC ran to its end, but the line \"ADDRESS 100\" failed: Invalid address entry. Must be an "
         "integer from 1-99; the 1 line after it ran\r\n"},
        {{"-connect", "-play", "m.MAC"}, [](FakeHost& h) { h.online = true; }, 0,
         "The macro m.MAC did not run to its end.\r\n"},
        {{"-connect", "-play", "m.MAC"}, [](FakeHost& h) { h.online = true; }, 1, ""},
    };
    for (const Case& c : cases) {
        std::string where;
        for (const auto& a : c.args) where += a + " ";
        FakeHost host;
        c.setUp(host);
        RunActions(c.args, host);
        // ASSERT stops the test at the first case whose macro presence is wrong, because the call
        // below depends on it.
        ASSERT_EQ(static_cast<bool>(host.played), c.macroOk >= 0) << where;
        // The macro's end runs before the output is read, so lines printed by the continuation,
        // such as a failed save, are included.
        if (host.played) host.played(host, c.macroOk == 1);
        // Each case uses a fresh host, so Output holds exactly what this run printed, during the
        // actions and after them.
        EXPECT_EQ(host.Output(), c.printed) << where;
    }
}
