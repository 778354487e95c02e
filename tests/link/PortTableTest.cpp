/*
 * Exercises PortTable, which keeps at most one protocol object per COM number, opened from the
 * profile's device mapping, with a count of the documents using each port. OpenComPort creates or
 * replaces the object, AddPortRef and ReleasePort move the count, and the release of the last
 * reference closes the port. Failures come back in PortOpening rather than as message boxes, which
 * the recording backend checks. Each test maps COM3 and COM4 to pseudo-terminal pairs of its own.
 */
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "link/MiniProtocol.h"
#include "link/PortTable.h"
#include "link/SerialPort.h"
#include "link/TerminalProtocol.h"
#include "base/Messages.h"

using namespace ferrolyn;
using namespace ferrolyn::test;

namespace {

// `table` is declared last, so the clock and profile it is built from already exist when it is
// constructed.
class PortTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        MapComPort(profile, 3, com3.SlavePath());
        MapComPort(profile, 4, com4.SlavePath());
    }
    MemoryProfile profile;
    PtyPair com3;
    PtyPair com4;
    FakeClock clock;
    RecordingMessageBackend messages;
    ScopedMessageBackend scope{&messages};
    PortTable table{clock, profile};
};

}  // namespace

TEST_F(PortTableTest, TwoDocumentsShareOnePort) {
    // Mode 0 with no settings opens a terminal-framed protocol using the profile's settings, or
    // 38400,N,8,1 when none are stored.
    ASSERT_TRUE(table.OpenComPort(3, 0, nullptr));
    ASSERT_TRUE(table.AddPortRef(3));  // first document
    ASSERT_TRUE(table.AddPortRef(3));  // second document
    EXPECT_EQ(table.GetRefCount(3), 2);

    // ReleasePort returns true only when it drops the last reference and closes the port.
    EXPECT_FALSE(table.ReleasePort(3)) << "the second document still uses the port";
    EXPECT_EQ(table.GetRefCount(3), 1);
    auto protocol = table.GetPortProtocol(3);
    ASSERT_TRUE(protocol);
    protocol->SetAddress(7);
    ASSERT_TRUE(protocol->Send("HI"));
    EXPECT_EQ(com3.Read(7), "*07HI\r\n");
    protocol.reset();

    EXPECT_TRUE(table.ReleasePort(3));
    EXPECT_EQ(table.GetRefCount(3), 0);
    EXPECT_FALSE(table.GetPortProtocol(3));
    // A second SerialPort on COM3 can open only once the table has let the device go.
    SerialPort other(3, nullptr, profile, clock);
    EXPECT_TRUE(other.IsEnabled()) << "the last release closes the port";
    EXPECT_TRUE(messages.Requests().empty());
}

// AddPortRef needs an open protocol object. A release at a count of 0 keeps the count at 0 and
// leaves the port open.
TEST_F(PortTableTest, ReleasingAnUnreferencedPortKeepsTheCountAtZero) {
    EXPECT_FALSE(table.AddPortRef(3)) << "no protocol object yet";
    ASSERT_TRUE(table.OpenComPort(3, 0, nullptr));
    EXPECT_FALSE(table.ReleasePort(3));
    EXPECT_FALSE(table.ReleasePort(3));
    EXPECT_EQ(table.GetRefCount(3), 0);
    EXPECT_TRUE(table.GetPortProtocol(3)) << "still open";
    ASSERT_TRUE(table.AddPortRef(3));
    EXPECT_TRUE(table.ReleasePort(3)) << "one reference, one release";
    EXPECT_FALSE(table.GetPortProtocol(3));
}

// `held` keeps the old object alive after the reopen replaces it, but that object is closed. Its
// sends fail with kCommNotOpen.
TEST_F(PortTableTest, ReopenReplacesTheObjectWithoutPullingItFromItsHolder) {
    ASSERT_TRUE(table.OpenComPort(4, 0, nullptr));
    ASSERT_TRUE(table.AddPortRef(4));
    auto held = table.GetPortProtocol(4);  // a document in the middle of an exchange

    const PortState settings = *ParseCommSettings("9600,N,8,2");
    ASSERT_TRUE(table.OpenComPort(4, 1, &settings));
    auto fresh = table.GetPortProtocol(4);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, held);
    ASSERT_TRUE(dynamic_cast<MiniProtocol*>(fresh.get()));
    EXPECT_EQ(fresh->GetMode(), 1);
    EXPECT_EQ(fresh->Describe(), "Com4:9600,N,8,2 Address:1");
    EXPECT_EQ(table.GetRefCount(4), 1) << "references stay counted";

    EXPECT_FALSE(held->IsOpen());
    EXPECT_FALSE(held->Send("HI"));
    EXPECT_EQ(held->GetStatus(), kCommNotOpen);
    held.reset();

    // A failed reopen clears the port's object but keeps the reference count at 1. It returns a
    // message, unlike the failed first open of a missing device further down.
    MapComPort(profile, 4, "/nonexistent/tty4");
    const PortOpening gone = table.OpenComPort(4, 0, &settings);
    EXPECT_FALSE(gone);
    EXPECT_EQ(gone.message, "Unable to open Com4 - Not found or in use");
    EXPECT_FALSE(table.GetPortProtocol(4));
    EXPECT_EQ(table.GetRefCount(4), 1);
    EXPECT_TRUE(messages.Requests().empty()) << "the caller shows the message";
}

// Settings are read from the "Settings" value of the port's profile section. Unparsable text fails
// the open with an empty message.
TEST_F(PortTableTest, SettingsComeFromTheProfile) {
    const struct {
        const char* name;
        const char* settings;  // null: no value stored
        bool opens;
        const char* describe;
    } cases[] = {
        {"no section", nullptr, true, "Com3:38400,N,8,1 Address:1"},
        {"stored settings", "9600,N,8,2", true, "Com3:9600,N,8,2 Address:1"},
        {"settings that do not parse", "fast", false, ""},
    };
    for (const auto& c : cases) {
        // A fresh profile per case keeps one case's stored settings out of the next.
        profile = MemoryProfile();
        MapComPort(profile, 3, com3.SlavePath());
        if (c.settings) profile.WriteString("COM3", "Settings", c.settings);
        const PortOpening opening = table.OpenComPort(3, 0, nullptr);
        EXPECT_EQ(opening.opened, c.opens) << c.name;
        EXPECT_EQ(opening.message, "") << c.name << ": refused quietly";
        if (c.opens) {
            auto protocol = table.GetPortProtocol(3);
            ASSERT_TRUE(protocol) << c.name;
            EXPECT_TRUE(dynamic_cast<TerminalProtocol*>(protocol.get()) &&
                        !dynamic_cast<MiniProtocol*>(protocol.get()))
                << c.name;
            EXPECT_EQ(protocol->GetMode(), 0) << c.name;
            EXPECT_EQ(protocol->Describe(), c.describe) << c.name;
        } else {
            EXPECT_FALSE(table.GetPortProtocol(3)) << c.name;
        }
        table.ClosePort(3);
    }
    EXPECT_TRUE(messages.Requests().empty()) << "an unparsable text is refused quietly";
}

// A missing device fails with an empty message. A port already held by another SerialPort fails
// with a message for the caller to show.
TEST_F(PortTableTest, UnknownOrBusyPorts) {
    MapComPort(profile, 6, "/nonexistent/tty6");
    const PortOpening missing = table.OpenComPort(6, 0, nullptr);
    EXPECT_FALSE(missing) << "a device that does not exist";
    EXPECT_EQ(missing.message, "");

    SerialPort elsewhere(3, nullptr, profile, clock);
    ASSERT_TRUE(elsewhere.IsEnabled());
    const PortOpening busy = table.OpenComPort(3, 1, nullptr);
    EXPECT_FALSE(busy);
    EXPECT_EQ(busy.message, "Unable to open Com3 - Not found or in use");
    EXPECT_FALSE(table.GetPortProtocol(3));

    // Numbers outside the valid range, here 0, -1, 257 and 300, fail every call. They report a
    // count of 0 and produce no message.
    for (int n : {0, -1, 257, 300}) {
        const PortOpening invalid = table.OpenComPort(n, 0, nullptr);
        EXPECT_FALSE(invalid) << n;
        EXPECT_EQ(invalid.message, "") << n;
        EXPECT_FALSE(table.AddPortRef(n)) << n;
        EXPECT_FALSE(table.ReleasePort(n)) << n;
        EXPECT_FALSE(table.GetPortProtocol(n)) << n;
        EXPECT_EQ(table.GetRefCount(n), 0) << n;
        table.ClosePort(n);
    }
    EXPECT_TRUE(messages.Requests().empty()) << "the table reports; its caller shows";
}
