// The program's own switches: parsing, the "-ip" address and the order in
// which the actions are carried out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/CommandLine.h"

using namespace ferrolyn;

namespace {

// Builds the expected options field by field, so each case states every parsed value on one line.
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

// Each case goes through the vector overload, and the joined arguments tag any failure.
TEST(CommandLine, ParsesTheSwitchTable) {
    struct Case {
        std::vector<std::string> args;
        CommandLineOptions want;
    };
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
    // The counted overload is given an argc that includes the program name in argv[0], and the
    // array ends in nullptr like a usual argv.
    const char* argv[] = {"ferrolyn", "-silent", "-close", nullptr};
    CommandLineOptions fromArgv = ParseOwnCommandLine(3, argv);
    EXPECT_TRUE(fromArgv.silent);
    EXPECT_TRUE(fromArgv.close);
}

// A dotted quad or eight hex digits is accepted, with or without 0x and in either case, and "0"
// also reads as zero. Three or five parts, a part above 255, trailing letters, a sign, a host name
// or nine digits all yield 0xFFFFFFFF.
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
    for (const Case& c : cases) EXPECT_EQ(ParseIpArgument(c.text), c.want) << c.text;
    // The line gives the refused value and the fallback in dotted form, ending in CR LF;
    // 0xC0A80001 prints as 192.168.0.1.
    EXPECT_EQ(InvalidIpAddressLine(0, 0xC0A80001u),
              "Invalid IP address of 0.0.0.0, using default 192.168.0.1 instead\r\n");
    EXPECT_EQ(InvalidIpAddressLine(0xFFFFFFFFu, 0x0A000005u),
              "Invalid IP address of 255.255.255.255, using default 10.0.0.5 instead\r\n");
}

namespace {

// Records what the actions asked for, in order.
struct FakeHost : CommandLineHost {
    // Each host action is recorded as a word plus its argument, so a test compares the whole
    // sequence at once.
    std::vector<std::string> calls;
    // These flags choose what the matching calls return. OpenDocument copies openOk into
    // hasTarget, so a failed open leaves no target for later steps.
    bool openOk = true;
    bool hasTarget = true;
    bool online = false;
    bool reopenOk = true;
    bool saveOk = true;
    // Stays -1 until RunActions stores the value returned by RunCommandLineActions.
    int status = -1;
    uint32_t ip = 0xC0A80001u;

    bool OpenDocument(const std::string& path) override {
        calls.push_back("open " + path);
        hasTarget = openOk;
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
        return online;
    }
    void DropLink() override { calls.push_back("drop"); }
    bool ReopenLink() override {
        calls.push_back("reopen");
        return reopenOk;
    }
    bool SaveAs(const std::string& path) override {
        calls.push_back("save " + path);
        return saveOk;
    }
    void CloseMainWindow() override { calls.push_back("close"); }
};

// Parses the arguments, runs the actions against the fake host and returns whatever they printed.
std::string RunActions(const std::vector<std::string>& args, FakeHost& host) {
    char* buffer = nullptr;
    size_t size = 0;
    // open_memstream gives a FILE that writes into a growing heap buffer. Buffer and size are
    // final only after fclose, so the string is built after it and the buffer is then freed.
    std::FILE* out = open_memstream(&buffer, &size);
    host.status = RunCommandLineActions(ParseOwnCommandLine(args), host, out);
    std::fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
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
        RunActions({"-load", "a.TW4", "-connect"}, host);
        // When the link answers, -connect only checks it; in the next case the link is offline, so
        // it is dropped and reopened.
        EXPECT_EQ(host.calls, (Calls{"open a.TW4", "check"}));
    }
    {
        FakeHost host;
        RunActions({"-connect"}, host);
        EXPECT_EQ(host.calls, (Calls{"new", "check", "drop", "reopen"}));
    }
    {
        // The refused address keeps the document's own and still connects.
        FakeHost host;
        host.online = true;
        EXPECT_EQ(RunActions({"-ip", "0.0.0.0"}, host), "Invalid IP address of 0.0.0.0, using default 192.168.0.1 instead\r\n");
        // The refused address is printed, SetIPAddress is never called and the link is only
        // checked.
        EXPECT_EQ(host.calls, (Calls{"new", "check"}));
        EXPECT_EQ(host.ip, 0xC0A80001u);
    }
    {
        FakeHost host;
        // Text that is not an address reads as 0xFFFFFFFF and is reported as 255.255.255.255.
        EXPECT_EQ(RunActions({"-ip", "nonsense"}, host),
                  "Invalid IP address of 255.255.255.255, using default 192.168.0.1 instead\r\n");
    }
    {
        // Nothing to do but close; and a failed open still closes.
        FakeHost host;
        host.hasTarget = false;
        // "-close" alone neither opens nor creates a document.
        RunActions({"-close"}, host);
        EXPECT_EQ(host.calls, (Calls{"close"}));
        FakeHost failing;
        failing.openOk = false;
        // After the failed open the save is skipped, but close still runs and the status names the
        // load.
        RunActions({"-load", "missing.TW4", "-save", "x.TW4", "-close"}, failing);
        EXPECT_EQ(failing.calls, (Calls{"open missing.TW4", "close"}));
        EXPECT_EQ(failing.status, kExitLoadFailed);
    }
    {
        // "-play" alone creates a document but plays nothing here.
        FakeHost host;
        RunActions({"-play", "m.MAC"}, host);
        EXPECT_EQ(host.calls, (Calls{"new"}));
    }
}

// Each row sets which host calls fail, and the status comes from the earliest failing step.
TEST(CommandLine, TheFirstFailedStepDecidesTheExitStatus) {
    struct Case {
        std::vector<std::string> args;
        bool openOk, online, reopenOk, saveOk;
        int status;
    };
    // In the fourth row, -ip fails to connect even though the link answers, because a new address
    // always reopens the link. In the last row both connect and save fail, and connect decides.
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
        EXPECT_EQ(host.status, c.status) << c.args[0] << " " << c.args[1];
    }
}
