// A previous-generation file imported by the real program, which then talks
// to the controller the file names.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "E2eSandbox.h"

namespace fs = std::filesystem;

using e2e::NamespaceAllowed;
using e2e::ReadFile;
using e2e::Sandbox;

namespace {

// Appends v as four bytes, least significant first: 3 becomes 03 00 00 00 and 0x7F00003A becomes
// 3A 00 00 7F.
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The 180-byte header: network port, station 3, 127.0.0.58, arms 7 to 11,
// the terminal protocol and two texts.
std::string Header() {
    // 74 zero bytes, then ten 4-byte values (40 bytes) and two texts of 33 bytes each (66), giving
    // 180 bytes.
    std::string out(74, '\0');
    Put32(out, 0);
    Put32(out, 3);
    Put32(out, 0x7F00003Au);
    for (uint32_t arm = 7; arm <= 11; ++arm) Put32(out, arm);
    Put32(out, 0);
    Put32(out, 0);
    for (const char* text : {"NORTH RACK", "SECOND"}) {
        std::string field(text);
        // resize pads with NULs or cuts to exactly 33 bytes, so each text field has a fixed width
        // whatever the text's length.
        field.resize(33, '\0');
        out += field;
    }
    return out;
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(K3xE2e, ImportedFileIsSavedAndItsControllerGreeted) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    Write(box.root / "work" / "plant.K3X", Header());
    // AutoConnect is on by default: the link uses the imported settings.
    const int rc = box.Run("-silent -load plant.K3X -save plant.TW4 -close", "127.0.0.58");
    EXPECT_EQ(rc, 0) << "stdout:\n" << ReadFile(box.root / "stdout.txt") << "\nstderr:\n"
                     << ReadFile(box.root / "stderr.txt");
    EXPECT_EQ(box.Stderr(), "");
    ASSERT_TRUE(fs::exists(box.root / "work" / "plant.TW4")) << ReadFile(box.root / "stdout.txt");
    // The address is stored as its 32-bit value in decimal: 0x7F00003A is 2130706490.
    EXPECT_EQ(box.Query("plant.TW4", "SELECT value FROM doc_config WHERE key='IPAddress'"), "2130706490");
    EXPECT_EQ(box.Query("plant.TW4", "SELECT value FROM doc_config WHERE key='ComAddress'"), "3");
    // 11 is the last of the five arm values the header writes.
    EXPECT_EQ(box.Query("plant.TW4", "SELECT value FROM doc_config WHERE key='Arm6Address'"), "11");
    EXPECT_EQ(box.Query("plant.TW4", "SELECT value FROM doc_config WHERE key='ComProtocol'"), "0");

    const std::string transcript = ReadFile(box.root / "sim.transcript");
    std::istringstream lines(transcript);
    std::string line;
    int greetings = 0;
    while (std::getline(lines, line))
        if (line.find(" in ") != std::string::npos && line.find("03HI") != std::string::npos) ++greetings;
    EXPECT_GE(greetings, 1) << transcript;
}

TEST(K3xE2e, NetworkAddressesOfSignedAndRealTextsAreSavedAsAddresses) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    // SYSTEM records of comm_config: program code 501 is ip_addr, 504 dns_server.
    std::string bytes = Header();
    // Each record is 54 bytes: three 4-byte values, the text padded with NULs to 40 bytes, and two
    // fixed bytes.
    for (const auto& [code, text] : {std::pair<uint32_t, std::string>{501, "-1062731775"}, {504, "1.5e9"}}) {
        Put32(bytes, 1);
        Put32(bytes, 0);
        Put32(bytes, code);
        std::string value = text;
        value.resize(40, '\0');
        bytes += value;
        bytes += std::string("\xff\0", 2);
    }
    Write(box.root / "work" / "addresses.K3X", bytes);
    const int rc = box.Run("-silent -load addresses.K3X -save addresses.TW4 -close", "127.0.0.58");
    EXPECT_EQ(rc, 0) << ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(box.Stderr(), "");
    EXPECT_EQ(box.Query("addresses.TW4", "SELECT ip_addr FROM comm_config"), "192.168.0.1");
    EXPECT_EQ(box.Query("addresses.TW4", "SELECT dns_server FROM comm_config"), "89.104.47.0");
}

TEST(K3xE2e, AFileOfIllegalLengthIsRefused) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    std::string bytes = Header();
    // 177 bytes is three short of the 180-byte header; the load must fail with the program's own
    // message, and no save may follow.
    bytes.resize(177, '\0');
    Write(box.root / "work" / "bad.K3X", bytes);
    // No address is given, so no simulator is started for this run.
    const int rc = box.Run("-silent -load bad.K3X -save bad.TW4 -close", "");
    EXPECT_NE(rc, 0);
    EXPECT_NE(ReadFile(box.root / "stdout.txt").find("Illegal offset of 1 bytes.  Cannot read file.\r\n"),
              std::string::npos)
        << ReadFile(box.root / "stdout.txt");
    EXPECT_FALSE(fs::exists(box.root / "work" / "bad.TW4"));
    EXPECT_EQ(box.Stderr(), "");
}
