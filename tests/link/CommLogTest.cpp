/*
 * Checks what the communication log records: a dashed header with a date line before each
 * protocol's lines, then a SEND line per command and a RCVD line per reply whose frame passes its
 * test. Also checks that the date line is English in any locale. MaskDates lets the file be
 * compared exactly, however the clock reads.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "LinkTestSupport.h"
#include "link/MiniProtocol.h"
#include "link/SerialPort.h"
#include "link/TerminalProtocol.h"
#include "base/CommLog.h"

using namespace ferrolyn;
using namespace ferrolyn::test;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces every line that reads as a log-header date with "<date>".
std::string MaskDates(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        std::tm t{};
        // A line counts as a date only if strptime consumes it to the end and it ends like
        // "00:00:00", where the character three from the end is ':'.
        const char* rest = ::strptime(line.c_str(), "%A %B %d, %Y - %H:%M:%S", &t);
        const bool isDate = rest && *rest == '\0' && line.size() > 20 && line[line.size() - 3] == ':';
        out += isDate ? "<date>" : line;
        if (end < text.size()) out += "\r\n";
        // Steps over the "\r\n". On a last line without one, pos passes the end and the loop
        // stops.
        pos = end + 2;
    }
    return out;
}

}  // namespace

TEST(CommLog, HeaderSendAndReceiveLines) {
    // The directory is named by process id, so parallel test runs keep separate logs.
    const auto dir = std::filesystem::temp_directory_path() / ("ferrolyn-link-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "ferrolyn4.log";
    ASSERT_TRUE(CommLog::Instance().Open(path.string()));

    MemoryProfile profile;
    PtyPair pty;
    MapComPort(profile, 3, pty.SlavePath());
    FakeClock clock;
    std::string reply;
    {
        TerminalProtocol terminal(std::make_unique<SerialPort>(3, nullptr, profile, clock), 0, 1);
        ASSERT_TRUE(terminal.Send("HI"));
        pty.Write("*01OK\r\n");
        ASSERT_EQ(terminal.Receive(reply), kCommOk);
        ASSERT_TRUE(terminal.Send("PN Caf\xC3\xA9"));
        pty.Write("*01NO05\r\n");
        ASSERT_EQ(terminal.Receive(reply), kCommRejected);
        pty.Write("*01BAD\n");  // fails its frame test: not logged
        ASSERT_EQ(terminal.Receive(reply), kCommProtocolError);
    }
    {
        MiniProtocol mini(std::make_unique<SerialPort>(3, nullptr, profile, clock), 1, 1);
        ASSERT_TRUE(mini.Send("LO"));
        // Eight bytes of frame (STX, "01DONE", ETX), then the XOR checksum of "01DONE" plus ETX,
        // then one trailing byte.
        pty.Write(std::string("\x02" "01DONE\x03", 8) + char(XorChecksum("01DONE\x03")) + "x");
        ASSERT_EQ(mini.Receive(reply), kCommOk);
        // Flipping the checksum's low bit makes the frame fail, so the expected log has only one
        // "RCVD: DONE".
        pty.Write(std::string("\x02" "01DONE\x03", 8) + char(XorChecksum("01DONE\x03") ^ 1) + "x");
        ASSERT_EQ(mini.Receive(reply), kCommProtocolError);
    }
    CommLog::Instance().Close();

    const std::string rule(52, '-');
    const std::string header = "\r\n" + rule + "\r\n<date>\r\n" + rule + "\r\n";
    // The é sent as UTF-8 appears in the log as the single byte \xE9.
    EXPECT_EQ(MaskDates(ReadFile(path)), header + "SEND: HI\r\nRCVD: OK\r\nSEND: PN Caf\xE9\r\nRCVD: NO05\r\n" + header +
                                             "SEND: LO\r\nRCVD: DONE\r\n");
    std::filesystem::remove_all(dir);
}

TEST(CommLog, DateLineIsEnglishWhateverTheLocale) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Any installed locale with other day and month names will do.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_ALL, name)) break;
    // TZ is UTC, so time 0 reads as Thursday January 01, 1970.
    EXPECT_EQ(FormatLogDate(0), "Thursday January 01, 1970 - 00:00:00");
    EXPECT_EQ(FormatLogDate(1700000000), "Tuesday November 14, 2023 - 22:13:20");
    // Restores the C locale for the tests that follow.
    std::setlocale(LC_ALL, "C");
}
