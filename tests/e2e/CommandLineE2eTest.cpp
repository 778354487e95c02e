// The real program driven by its switches against the simulated controller.
// Both run inside one network namespace that has only loopback, so the
// template's default address can never be dialled for real.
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

TEST(CommandLineE2e, ConnectsToTheGivenAddressSavesAndCloses) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    const int rc = box.Run("-silent -ip 127.0.0.57 -connect -save out.TW4 -close", "127.0.0.57");
    EXPECT_EQ(rc, 0) << "stdout:\n" << ReadFile(box.root / "stdout.txt") << "\nstderr:\n"
                     << ReadFile(box.root / "stderr.txt");
    EXPECT_EQ(box.Stderr(), "");
    ASSERT_TRUE(fs::exists(box.root / "work" / "out.TW4"));
    // 127.0.0.57, first octet high.
    EXPECT_EQ(box.Query("out.TW4", "SELECT value FROM doc_config WHERE key='IPAddress'"), "2130706489");
    EXPECT_EQ(box.Query("out.TW4", "SELECT value FROM doc_config WHERE key='ComPort'"), "0");

    // The controller was greeted on its station address.
    const std::string transcript = ReadFile(box.root / "sim.transcript");
    std::istringstream lines(transcript);
    std::string line;
    int greetings = 0;
    while (std::getline(lines, line))
        if (line.find(" in @01 ") != std::string::npos && line.find("01HI") != std::string::npos) ++greetings;
    EXPECT_GE(greetings, 1) << transcript;
}

TEST(CommandLineE2e, RefusedAddressKeepsTheDefaultAndSaysSo) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    const int rc = box.Run("-silent -ip 0.0.0.0 -save kept.TW4 -close", "");
    // The address was refused (and nothing answers at the default one).
    EXPECT_EQ(rc, 3) << ReadFile(box.root / "stderr.txt");
    EXPECT_EQ(box.Stderr(), "");
    EXPECT_EQ(ReadFile(box.root / "stdout.txt"), "Invalid IP address of 0.0.0.0; no controller is dialled, and the document keeps 192.168.0.1\r\n");
    EXPECT_EQ(box.Query("kept.TW4", "SELECT value FROM doc_config WHERE key='IPAddress'"), "-1062731775");
}

// A refused address ends the run's link steps: the macro's PUSH does not
// go to the file's own controller in its place.
TEST(CommandLineE2e, ARefusedAddressDialsNoOtherControllerAndPlaysNothing) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    const fs::path file = box.root / "work" / "o17.TW4";
    fs::copy_file(box.root / "work" / "DefaultTW4.dat", file);
    // 127.0.33.71 as the file stores it.
    box.Query("o17.TW4", "UPDATE doc_config SET value='2130714951' WHERE key='IPAddress'");
    std::ofstream(box.root / "work" / "push.mac") << "PUSH\r\n";
    const int rc = box.Run("-silent -load o17.TW4 -ip 999.1.1.1 -play push.mac -close", "127.0.33.71");
    EXPECT_EQ(rc, 3) << ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(box.Stderr(), "");
    const std::string out = ReadFile(box.root / "stdout.txt");
    EXPECT_NE(out.find("Invalid IP address of 999.1.1.1; no controller is dialled, and the document keeps 127.0.33.71\r\n"), std::string::npos)
        << out;
    const std::string transcript = ReadFile(box.root / "sim.transcript");
    EXPECT_EQ(transcript.find(" DC "), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("LO"), std::string::npos) << transcript;
}

TEST(CommandLineE2e, CloseIsHonouredWithoutADocumentAndWithAnUnsavedOne) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    EXPECT_EQ(box.Run("-silent -close", ""), 0) << ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(ReadFile(box.root / "stdout.txt"), "");
    // A new document that was never saved: the silent answer to the save
    // question lets the program end.
    EXPECT_EQ(box.Run("-silent -connect -close", ""), 3) << ReadFile(box.root / "stdout.txt");
    const std::string out = ReadFile(box.root / "stdout.txt");
    EXPECT_NE(out.find("Save changes to TW4ConfigFile1?"), std::string::npos) << out;
    EXPECT_EQ(box.Stderr(), "");
}

TEST(CommandLineE2e, LoadsAFileWhoseControllerIsOnLoopbackAndConnects) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    const fs::path file = box.root / "work" / "site a.TW4";
    fs::copy_file(box.root / "work" / "DefaultTW4.dat", file);
    // 127.0.0.59 as the file stores it.
    box.Query("site a.TW4", "UPDATE doc_config SET value='2130706491' WHERE key='IPAddress'");
    ASSERT_EQ(box.Query("site a.TW4", "SELECT value FROM doc_config WHERE key='IPAddress'"), "2130706491");

    // AutoConnect (on by default) connects at the open with the online
    // check; "-connect" then repeats the handshake.
    const int rc = box.Run("-silent -load 'site a.TW4' -connect -close", "127.0.0.59");
    EXPECT_EQ(rc, 0) << ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(box.Stderr(), "");
    const std::string transcript = ReadFile(box.root / "sim.transcript");
    std::istringstream lines(transcript);
    std::string line;
    int greetings = 0;
    while (std::getline(lines, line))
        if (line.find(" in ") != std::string::npos && line.find("HI") != std::string::npos) ++greetings;
    EXPECT_GE(greetings, 2) << transcript;
    EXPECT_EQ(transcript.find(" LO"), std::string::npos) << "a connected document is never logged out by -connect";
}

// A file whose controller is on COM 3, opened with AutoConnect off:
// nothing dials at the open, so "-connect" itself opens the line, greets the
// controller there and leaves the link to the macro that follows. The file's
// address stays the template's, which nothing answers inside the namespace.
TEST(CommandLineE2e, ConnectBringsOnlineAFileOnASerialLineThatTheOpenLeftOffline) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    const fs::path options = box.root / "config" / "Pellmor" / "Ferrolyn";
    fs::create_directories(options);
    std::ofstream(options / "settings.ini") << "[General]\nAutoConnect=0\n";
    box.simComPort = 3;
    fs::copy_file(box.root / "work" / "DefaultTW4.dat", box.root / "work" / "line.TW4");
    box.Query("line.TW4", "UPDATE doc_config SET value='3' WHERE key='ComPort'");
    ASSERT_EQ(box.Query("line.TW4", "SELECT value FROM doc_config WHERE key='ComPort'"), "3");
    std::ofstream(box.root / "work" / "read.mac") << "DV system_config flow_rate_units\r\n";

    const int rc = box.Run("-silent -load line.TW4 -connect -play read.mac -close", "127.0.0.61");
    const std::string out = ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(box.Stderr(), "");

    // What the controller was sent, over which link and to which station:
    // the greeting on the serial line, then the macro's read, and no more.
    const std::string transcript = ReadFile(box.root / "sim.transcript");
    std::istringstream lines(transcript);
    std::string line;
    std::vector<std::string> received;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string seq, ms, link, direction, station, framing, check, bytes;
        fields >> seq >> ms >> link >> direction >> station >> framing >> check;
        std::getline(fields >> std::ws, bytes);
        if (direction != "in") continue;
        received.push_back(link.substr(0, link.find('#')) + " " + station + " " + check + " " +
                           bytes.substr(0, bytes.find("\\x03")));
    }
    EXPECT_EQ(received, (std::vector<std::string>{"serial @01 check-ok \\x0201HI",
                                                  "serial @01 check-ok \\x0201DV system_config flow_rate_units"}))
        << transcript;
}

TEST(CommandLineE2e, AnOlderFileIsMigratedThenSavedAndFailuresEndNonZero) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    // A 1.10.5 file with a value of its own.
    fs::copy_file(box.root / "work" / "DefaultTW4.dat", box.root / "work" / "old.TW4");
    box.Query("old.TW4", "UPDATE core_revisions SET ferrolyn_revision = 68101; "
                         "UPDATE recipe_config SET recipe_name = 'Seven' WHERE recipe_config_id = 7;");
    int rc = box.Run("-silent -load old.TW4 -save new.TW4 -close", "");
    EXPECT_EQ(rc, 0) << ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(box.Stderr(), "");
    ASSERT_TRUE(fs::exists(box.root / "work" / "old-1_11.TW4"));
    ASSERT_TRUE(fs::exists(box.root / "work" / "new.TW4")) << ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(box.Query("new.TW4", "SELECT ferrolyn_revision FROM core_revisions"),
              box.Query("DefaultTW4.dat", "SELECT ferrolyn_revision FROM core_revisions"));
    EXPECT_EQ(box.Query("new.TW4", "SELECT recipe_name FROM recipe_config WHERE recipe_config_id = 7"), "Seven");

    // The same script again: the converted copy exists and is replaced without a question.
    rc = box.Run("-silent -load old.TW4 -save new.TW4 -close", "");
    EXPECT_EQ(rc, 0) << ReadFile(box.root / "stdout.txt");
    EXPECT_NE(ReadFile(box.root / "stdout.txt").find("Replacing the existing file 'old-1_11.TW4'"), std::string::npos);

    // Each kind of failed step has its own status.
    rc = box.Run("-silent -load missing.TW4 -save x.TW4 -close", "");
    EXPECT_EQ(rc, 2);
    EXPECT_NE(ReadFile(box.root / "stdout.txt").find("missing.TW4 not found."), std::string::npos)
        << ReadFile(box.root / "stdout.txt");
    EXPECT_FALSE(fs::exists(box.root / "work" / "x.TW4"));
    EXPECT_EQ(box.Stderr(), "");

    rc = box.Run("-silent -load new.TW4 -save nowhere/y.TW4 -close", "");
    EXPECT_EQ(rc, 4) << ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(box.Stderr(), "");

    // A translation is no configuration: "-save" has nothing to save.
    fs::copy_file(box.root / "work" / "DefaultTW4.dat", box.root / "work" / "lang.tw4lang");
    rc = box.Run("-silent -load lang.tw4lang -save y.tw4lang -close", "");
    EXPECT_EQ(rc, 4) << ReadFile(box.root / "stdout.txt");
    EXPECT_FALSE(fs::exists(box.root / "work" / "y.tw4lang"));
    EXPECT_EQ(box.Stderr(), "");
}

TEST(CommandLineE2e, ASilentStartWithoutItsTemplateSaysWhyAndEndsWithStatusOne) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    fs::remove(box.root / "work" / "DefaultTW4.dat");
    const auto started = std::chrono::steady_clock::now();
    const int rc = box.Run("-silent -ip 127.0.0.60 -close", "");
    EXPECT_EQ(rc, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(ReadFile(box.root / "stdout.txt"), "Unable to find DefaultTW4.dat. Ferrolyn cannot start.\r\n");
    EXPECT_EQ(box.Stderr(), "");
}

TEST(CommandLineE2e, InstallPutsTheHelpPagesBesideTheTemplates) {
    Sandbox box;
    const fs::path prefix = box.root / "prefix";
    const std::string command = "cmake --install '" + std::string(FERROLYN_BINARY_DIR) + "' --prefix '" +
                                prefix.string() + "' > '" + (box.root / "install.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(box.root / "install.log");
    const fs::path share = prefix / "share" / "Pellmor" / "Ferrolyn";
    ASSERT_TRUE(fs::is_directory(share));
    int folders = 0;
    for (const auto& version : fs::directory_iterator(share)) {
        ++folders;
        EXPECT_TRUE(fs::exists(version.path() / "DefaultTW4.dat"));
        const std::string page = ReadFile(version.path() / "hlp" / "system_config-flow_rate_units.htm");
        // The dictionary's own texts: name, choices, level and program code.
        EXPECT_NE(page.find("<h1>Flow Rate Units</h1>"), std::string::npos) << page;
        EXPECT_NE(page.find("Volume Units per Minute"), std::string::npos);
        EXPECT_NE(page.find("Level 4"), std::string::npos);
        EXPECT_NE(page.find("SYSTEM 120"), std::string::npos);
        EXPECT_TRUE(fs::exists(version.path() / "hlp" / "index.htm"));
    }
    EXPECT_EQ(folders, 1);
}
