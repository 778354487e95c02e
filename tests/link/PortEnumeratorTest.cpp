// The serial-port list over a terminal class folder of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Sandbox.h"
#include "link/PortEnumerator.h"

namespace fs = std::filesystem;
using namespace ferrolyn;
using ferrolyn::test::TtyFolder;

namespace {

// Calls Next until it returns false, collecting each port as "NAME=number".
std::vector<std::string> List(PortEnumerator& e) {
    std::vector<std::string> out;
    std::string name;
    int number = 0;
    while (e.Next(name, number)) out.push_back(name + "=" + std::to_string(number));
    return out;
}

}  // namespace

// AddSerial takes a zero-based index, so index 0 is COM1. COM2 has no UART and is skipped. COM12
// has a UART, but its profile device is missing, so it is skipped too. COM5 exists only through
// the profile and is listed because its device, a pseudo-terminal, exists. COM300 is not listed.
// The result is ordered by COM number.
TEST(PortEnumerator, ListsPortsWithAUartAndProfileMappedDevicesInComOrder) {
    TtyFolder tty;
    tty.AddSerial(0, 4);   // COM1
    tty.AddSerial(1, 0);   // COM2: registered, no UART
    tty.AddSerial(2, 4);   // COM3
    tty.AddSerial(11, 4);  // COM12, but the profile points COM12 at a missing device
    // A real pseudo-terminal gives the profile mappings a device path that exists.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string pty = ptsname(master);

    MemoryProfile profile;
    profile.WriteString("COM5", "Device", pty);
    profile.WriteString("COM12", "Device", "/dev/ferrolyn-no-such-device");
    profile.WriteString("COM300", "Device", pty);

    PortEnumerator e(profile, tty.root);
    ASSERT_TRUE(e.Open());
    EXPECT_EQ(List(e), (std::vector<std::string>{"COM1=1", "COM3=3", "COM5=5"}));
    std::string name;
    int number = 0;
    // Next stays false once the list is exhausted, and again after Close.
    EXPECT_FALSE(e.Next(name, number));
    e.Close();
    EXPECT_FALSE(e.Next(name, number));

    // A later enumeration starts again at the first port.
    ASSERT_TRUE(e.Open());
    EXPECT_EQ(List(e).size(), 3u);
    e.Close();
    ::close(master);
}

// An empty folder opens and yields no ports. A folder that does not exist fails Open, and Next
// then returns false.
TEST(PortEnumerator, EmptyListAndUnreadableFolder) {
    TtyFolder tty;
    MemoryProfile profile;
    PortEnumerator empty(profile, tty.root);
    ASSERT_TRUE(empty.Open());
    EXPECT_TRUE(List(empty).empty());

    PortEnumerator missing(profile, tty.root + "/absent");
    EXPECT_FALSE(missing.Open());
    std::string name;
    int number = 0;
    EXPECT_FALSE(missing.Next(name, number));
}
