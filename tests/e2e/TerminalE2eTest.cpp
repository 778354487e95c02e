// "-play": a macro played in the terminal of the real program against
// tarnsim (127.0.21.60 and up), inside a network namespace with only loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2eSandbox.h"

namespace fs = std::filesystem;

using e2e::NamespaceAllowed;
using e2e::ReadFile;
using e2e::Sandbox;

namespace {

// "@NN text" of the commands the simulator received, in order. A line of
// its transcript reads "seq ms link in @NN framing check bytes", the bytes
// escaped ("\x02" + address + text + "\x03" ...).
std::vector<std::string> CommandsIn(const std::string& transcript) {
    std::vector<std::string> out;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        // Lines with no " in @" or no escaped "\x02" are not received frames and are skipped.
        const size_t in = line.find(" in @");
        const size_t start = line.find("\\x02");
        if (in == std::string::npos || start == std::string::npos) continue;
        // The +4 passes the four characters of the escaped "\x02" and the +2 passes the
        // two-character address, so text points at the command itself.
        const size_t text = start + 4 + 2;
        const size_t end = line.find("\\x03", text);
        // in + 4 lands on '@', and three characters give "@NN". If no "\x03" follows, end stays
        // npos and substr takes the rest of the line. For example, "... in @01 ... \x0201EQ\x03
        // ..." gives "@01 EQ".
        out.push_back(line.substr(in + 4, 3) + " " + line.substr(text, end == std::string::npos ? end : end - text));
    }
    return out;
}

}  // namespace

TEST(TerminalE2e, PlaysTheMacroThenSavesAndCloses) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    std::ofstream(box.root / "scenario") << "eq\n"
                                            "eq-after 3 ST\n"
                                            "canned ZZ 1 => HELLO THERE\n"
                                            "DC system_config terminal_name PLAYED\n";
    std::ofstream(box.root / "work" / "t.mac") << "// a macro of the terminal\r\n"
                                                  "LOG macro.log\r\n"
                                                  "EQ\r\n"
                                                  "ARM 2\r\n"
                                                  "EQ\r\n"
                                                  "ARM 1\r\n"
                                                  "ZZ 1\r\n"
                                                  "DV system_config terminal_name: never sent\r\n"
                                                  "WAITFOR ST\r\n"
                                                  "PULL\r\n"
                                                  "LOG\r\n";
    // The scenario was written under box.root and is named here as $HOME/scenario, as the other
    // tests here do.
    const int rc = box.Run("-silent -ip 127.0.21.60 -play t.mac -save out.TW4 -close", "127.0.21.60",
                           "--scenario \"$HOME/scenario\"");
    const std::string transcript = ReadFile(box.root / "sim.transcript");
    // On failure, prints both the program's standard output and the simulator's error output.
    EXPECT_EQ(rc, 0) << "stdout:\n" << ReadFile(box.root / "stdout.txt") << "\nsim:\n" << ReadFile(box.root / "sim.err");
    EXPECT_EQ(box.Stderr(), "");

    // The macro's frames in order, each at its station; the label-like line is not sent.
    std::vector<std::string> macro;
    // Keeps only EQ, ZZ and DV-text frames. The macro has just three such lines, yet five frames
    // are expected; the last two @01 EQ frames come after ZZ 1, so they come from the steps that
    // follow it.
    for (const std::string& c : CommandsIn(transcript))
        if (c.find(" EQ") != std::string::npos || c.find(" ZZ") != std::string::npos ||
            c.find("terminal_name: never") != std::string::npos)
            macro.push_back(c);
    // The braced vector sits in parentheses because its commas would otherwise split the macro's
    // arguments.
    EXPECT_EQ(macro, (std::vector<std::string>{"@01 EQ", "@02 EQ", "@01 ZZ 1", "@01 EQ", "@01 EQ"})) << transcript;

    // PULL ran before the save: the file holds the controller's value.
    ASSERT_TRUE(fs::exists(box.root / "work" / "out.TW4")) << ReadFile(box.root / "stdout.txt");
    // The scenario's PLAYED reaches the saved file only if PULL read it from the controller before
    // -save ran.
    EXPECT_EQ(box.Query("out.TW4", "SELECT terminal_name FROM system_config"), "PLAYED");

    const std::string log = ReadFile(box.root / "work" / "macro.log");
    // rfind with position 0 matches only at the start, so the log must begin with this text.
    EXPECT_EQ(log.rfind("Log started ", 0), 0u) << log;
    // Each logged command is padded to one width before its reply: 6 characters of "01ZZ 1" plus
    // 76 spaces, 5 of "ARM 2" plus 77, and 4 of "PULL" plus 78 each make 82.
    EXPECT_NE(log.find("01ZZ 1" + std::string(76, ' ') + " HELLO THERE\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ARM 2" + std::string(77, ' ') + " Switched to arm 2 \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("PULL" + std::string(78, ' ') + " Pulled Successfully\r\n"), std::string::npos) << log;
}

TEST(TerminalE2e, PlayWithoutAConnectionSendsNoMacroLine) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    fs::copy_file(box.root / "work" / "DefaultTW4.dat", box.root / "work" / "site.TW4");
    // 127.0.21.61 as the file stores it.
    box.Query("site.TW4", "UPDATE doc_config SET value='2130711869' WHERE key='IPAddress'; "
                          "UPDATE doc_config SET value='0' WHERE key='ComProtocol'");
    std::ofstream(box.root / "work" / "t.mac") << "ZZ 9\r\n";
    // There is no -ip or -connect, so the address stored in site.TW4 is the run's only route to
    // the simulator.
    const int rc = box.Run("-silent -load site.TW4 -play t.mac -close", "127.0.21.61");
    // The step did nothing, and the status says so.
    EXPECT_EQ(rc, 5) << ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(box.Stderr(), "");
    const std::string transcript = ReadFile(box.root / "sim.transcript");
    // No frame of the macro's only line reached the simulator.
    EXPECT_EQ(transcript.find("ZZ 9"), std::string::npos) << transcript;
}

TEST(TerminalE2e, ASilentRunOfAFailingMacroEndsSoonNonZeroWithItsReason) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    struct Case {
        const char* file;
        const char* text;  // null: no such file
        const char* says;
    } cases[] = {
        {"flag.mac", "WAITFOR XX\r\nECHO after\r\n", "Unknown flag specified in WAITFOR command\r\n"},
        {"nosuch.mac", nullptr, "Error executing nosuch.mac... File not found\r\n"},
        {"label.mac", "GOTO Nowhere\r\nEQ\r\n", "Error executing label.mac... Label not defined\r\n"},
        {"noname.mac", "PLAY\r\nEQ\r\n", "Error executing PLAY... Command argument out of range\r\n"},
        {"self.mac", "PLAY self.mac\r\n", "Error executing self.mac... Macros nested more than 16 deep\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Sandbox box;
        // A null text leaves the file absent for the not-found case; binary mode writes the \r\n
        // line ends byte for byte.
        if (c.text) std::ofstream(box.root / "work" / c.file, std::ios::binary) << c.text;
        const auto started = std::chrono::steady_clock::now();
        // The -save after the macro checks that the steps after a failed macro still run.
        const int rc = box.Run(std::string("-silent -ip 127.0.21.62 -play ") + c.file + " -save out.TW4 -close",
                               "127.0.21.62");
        const auto took = std::chrono::steady_clock::now() - started;
        const std::string out = ReadFile(box.root / "stdout.txt");
        EXPECT_EQ(rc, 5) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // A 10-second bound catches a run that waits on a window or on a WAITFOR that never
        // matches.
        EXPECT_LT(took, std::chrono::seconds(10));
        EXPECT_EQ(box.Stderr(), "");
        // The save still follows the macro.
        EXPECT_TRUE(fs::exists(box.root / "work" / "out.TW4"));
    }
}

// Editors save macros with a byte-order mark: the nightly run still starts
// at the first line (it went out as "?ARM 2", and the rest to station 01),
// pulls, and saves what it pulled; a text of no encoding a macro is read in
// is refused with its reason.
TEST(TerminalE2e, AMacroSavedWithAByteOrderMarkRunsFromItsFirstLine) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    const std::string text = "ARM 2\r\nEQ\r\nPULL\r\n";
    std::string utf16 = "\xFF\xFE";
    // After the mark, each character becomes two bytes, itself then a zero byte.
    for (char c : text) utf16 += std::string{c, '\0'};
    const struct {
        const char* name;
        std::string bytes;
    } marked[] = {{"UTF-8", "\xEF\xBB\xBF" + text}, {"UTF-16", utf16}};
    for (const auto& c : marked) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        std::ofstream(box.root / "scenario") << "DC system_config terminal_name PLAYED\n";
        std::ofstream(box.root / "work" / "nightly.mac", std::ios::binary) << c.bytes;
        const int rc = box.Run("-silent -ip 127.0.21.63 -play nightly.mac -save plant.TW4 -close", "127.0.21.63",
                               "--scenario \"$HOME/scenario\"");
        EXPECT_EQ(rc, 0) << ReadFile(box.root / "stdout.txt");
        EXPECT_EQ(box.Stderr(), "");
        std::vector<std::string> macro;
        for (const std::string& command : CommandsIn(ReadFile(box.root / "sim.transcript")))
            if (command.find("ARM") != std::string::npos || command.find(" EQ") != std::string::npos)
                macro.push_back(command);
        // Only "@02 EQ" may appear: ARM 2 sends no frame of its own, so the EQ must go to station
        // 02 and no ARM text may be sent.
        EXPECT_EQ(macro, std::vector<std::string>{"@02 EQ"});
        EXPECT_EQ(box.Query("plant.TW4", "SELECT terminal_name FROM system_config"), "PLAYED");
    }

    Sandbox box;
    // The explicit length of 8 is needed because the literal holds zero bytes, which would
    // otherwise end the string early.
    std::ofstream(box.root / "work" / "wide.mac", std::ios::binary) << std::string("\xFF\xFE\0\0P\0\0\0", 8);
    const int rc = box.Run("-silent -ip 127.0.21.63 -play wide.mac -close", "127.0.21.63");
    const std::string out = ReadFile(box.root / "stdout.txt");
    // Status 5 comes from the refused macro alone, since this run has no -save.
    EXPECT_EQ(rc, 5) << out;
    EXPECT_NE(out.find("Error executing wide.mac... The file's text encoding is not understood; save the macro as "
                       "UTF-8 or UTF-16 text\r\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(box.Stderr(), "");
}
