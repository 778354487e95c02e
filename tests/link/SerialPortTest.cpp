/*
 * Drives SerialPort against a pseudo-terminal whose slave side is mapped as COM3. The tests cover
 * counted and terminated reads, raw line settings, the text from Describe, failed opens, hang-up,
 * and a reply wait that runs other events. Most tests give the port a FakeClock so that timeouts
 * pass without real delay. The tests that measure wall time use SystemClock or a Stopwatch.
 */
#include <gtest/gtest.h>

#include <thread>

#include "LinkTestSupport.h"
#include "PumpingClock.h"
#include "link/SerialPort.h"
#include "platform/Clock.h"

using namespace ferrolyn;
using namespace ferrolyn::test;

namespace {

class SerialPortTest : public ::testing::Test {
protected:
    // Each test gets a fresh profile in which COM3 names the pty's slave device, so whatever the
    // port sends shows up in pty.Read and whatever pty.Write sends feeds the port's reads.
    void SetUp() override { MapComPort(profile, 3, pty.SlavePath()); }
    MemoryProfile profile;
    PtyPair pty;
    FakeClock clock;
};

}  // namespace

// The reads both streams share are in ComStreamReadTest.cpp.

TEST_F(SerialPortTest, CountedReadTimesOutShortOfTheCount) {
    SerialPort port(3, nullptr, profile, clock);
    ASSERT_TRUE(port.IsEnabled());
    pty.Write("a");
    char buffer[2] = {};
    // Only one of the two requested bytes arrives. The read reports 0 rather than the partial byte
    // and sets the timeout status.
    EXPECT_EQ(port.Read(buffer, 2, kNoTerminator), 0u);
    EXPECT_EQ(port.GetStatus(), kCommTimeout);
}

TEST_F(SerialPortTest, CountedReadWaitsForEveryByte) {
    SystemClock real;
    SerialPort port(3, nullptr, profile, real);
    ASSERT_TRUE(port.IsEnabled());
    pty.Write("a");
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        pty.Write("b");
    });
    char buffer[2];
    Stopwatch watch;
    const std::size_t n = port.Read(buffer, 2, kNoTerminator);
    late.join();
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    // The second byte is written after 150 ms, so requiring at least 100 ms shows that the read
    // held out for the late byte instead of returning after the first one.
    EXPECT_GE(watch.Ms(), 100);
}

TEST_F(SerialPortTest, LineIsRawEvenWithoutSettings) {
    // A fresh tty echoes and turns CR into LF; both would wreck every frame.
    SerialPort port(3, nullptr, profile, clock);
    ASSERT_TRUE(port.IsEnabled());
    ASSERT_TRUE(port.Write("*07HI\r\n"));
    EXPECT_EQ(pty.Read(7), "*07HI\r\n");
    // An empty read after a 100 ms wait shows that no byte beyond the seven written reached the
    // line.
    EXPECT_EQ(pty.Read(1, 100), "");

    pty.Write("*07OK\r\n");
    char buffer[16];
    const std::size_t n = port.Read(buffer, sizeof buffer, '\n');
    EXPECT_EQ(std::string(buffer, n), "*07OK\r\n");
    EXPECT_EQ(pty.Read(1, 100), "") << "the reply was echoed back";
}

TEST_F(SerialPortTest, Describe) {
    const struct {
        const char* settings;
        int address;
        const char* text;
    } cases[] = {
        {"9600,E,7,2", 5, "Com3:9600,E,7,2 Address:5"},
        {"38400,N,8,1", 1, "Com3:38400,N,8,1 Address:1"},
        {"19200,O,8,1.5", 12, "Com3:19200,O,8,2 Address:12"},
        {"1200,M,7,1", 99, "Com3:1200,M,7,1 Address:99"},
        {"4800,S,8,1", 0, "Com3:4800,S,8,1 Address:0"},
    };
    for (const auto& c : cases) {
        // The parsed result is dereferenced directly, so every settings string here must parse.
        // The 1.5 stop-bit case is expected to print as 2.
        const PortState state = *ParseCommSettings(c.settings);
        SerialPort port(3, &state, profile, clock);
        ASSERT_TRUE(port.IsEnabled()) << c.settings;
        EXPECT_EQ(port.Describe(c.address), c.text);
        EXPECT_EQ(port.GetDataBits(), state.ByteSize);
    }
}

TEST_F(SerialPortTest, PortThatCannotBeOpenedStaysDisabled) {
    SerialPort held(3, nullptr, profile, clock);
    ASSERT_TRUE(held.IsEnabled());
    MapComPort(profile, 4, "/nonexistent/ttyX");
    // COM5 maps to the same pty so that, once held is closed, the baud rate of 12345 is the only
    // reason left for that open to fail.
    const PortState odd{12345, 8, NOPARITY, ONESTOPBIT};
    MapComPort(profile, 5, pty.SlavePath());

    struct Case {
        const char* name;
        int com;
        const PortState* state;
    } cases[] = {
        {"in use by another stream", 3, nullptr},
        {"missing device", 4, nullptr},
        {"number 0", 0, nullptr},
    };
    for (const auto& c : cases) {
        SerialPort port(c.com, c.state, profile, clock);
        EXPECT_FALSE(port.IsEnabled()) << c.name;
        EXPECT_EQ(port.GetStatus(), kCommNotOpen) << c.name;
        EXPECT_EQ(port.Describe(1), "Comm Not Enabled") << c.name;
        EXPECT_FALSE(port.Write("HI")) << c.name;
        char b;
        EXPECT_EQ(port.Read(&b, 1, '\n'), 0u) << c.name;
        // A refused read leaves the status at not-open rather than turning it into a timeout.
        EXPECT_EQ(port.GetStatus(), kCommNotOpen) << c.name;
    }
    held.Close();
    SerialPort unsupported(5, &odd, profile, clock);
    EXPECT_FALSE(unsupported.IsEnabled()) << "a baud rate the line cannot take";
    SerialPort again(3, nullptr, profile, clock);
    EXPECT_TRUE(again.IsEnabled()) << "closing releases the port";
}

TEST_F(SerialPortTest, HangUpFailsReadsAndWritesWithStatus6) {
    SerialPort port(3, nullptr, profile, clock);
    ASSERT_TRUE(port.IsEnabled());
    // The status is reset to OK before each call, so each failure must set the receive-error
    // status itself.
    port.SetStatus(kCommOk);
    pty.CloseMaster();
    Stopwatch real;
    char b;
    EXPECT_EQ(port.Read(&b, 1, '\n'), 0u);
    EXPECT_EQ(port.GetStatus(), kCommReceiveError);
    port.SetStatus(kCommOk);
    EXPECT_FALSE(port.Write("*01HI\r\n"));
    EXPECT_EQ(port.GetStatus(), kCommReceiveError) << "a failed write must not read as OK";
    // Finishing in under a second of real time shows that the hang-up is detected at once rather
    // than waited out as a timeout.
    EXPECT_LT(real.Ms(), 1000);
}

// A reply may be seconds away: the windows' events run while it is awaited,
// and a command among them that closes the port ends the wait at once and
// never has the line flushed under the read.
TEST_F(SerialPortTest, AWaitForAReplyLetsTheWindowsRunAndEndsWhenTheyCloseThePort) {
    PumpingClock<FakeClock> pumping;
    SerialPort port(3, nullptr, profile, pumping);
    ASSERT_TRUE(port.IsEnabled());
    int pumps = 0;
    pumping.OnPump([&] {
        EXPECT_EQ(port.DiscardInput(), 0u);
        // DiscardInput returning 0 on every pump shows that nothing was queued for the read while
        // it waited. Closing the port on the third pump must stop the read with no further pump.
        if (++pumps == 3) port.Close();
    });
    char b;
    EXPECT_EQ(port.Read(&b, 1, '\n'), 0u);
    EXPECT_EQ(pumps, 3);
    EXPECT_FALSE(port.IsEnabled());
}

// COM n falls back to /dev/ttyS followed by n minus 1. A Device key in the profile's COMn section
// overrides that, and an empty Device value is treated as if it were absent.
TEST(ComDevicePath, ProfileDeviceElseTtyS) {
    MemoryProfile profile;
    EXPECT_EQ(ComDevicePath(1, profile), "/dev/ttyS0");
    EXPECT_EQ(ComDevicePath(12, profile), "/dev/ttyS11");
    profile.WriteString("COM12", "Device", "/dev/ttyUSB0");
    EXPECT_EQ(ComDevicePath(12, profile), "/dev/ttyUSB0");
    profile.WriteString("COM2", "Device", "");
    EXPECT_EQ(ComDevicePath(2, profile), "/dev/ttyS1");
}
