// A station address that no frame can carry is refused when the file is
// opened, and the link then dials nothing until one is set: never folded
// into range, where it would reach another controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "document/DocumentLink.h"
#include "base/ErrorLog.h"
#include "base/Messages.h"
#include "sim/Simulator.h"

namespace ferrolyn {
namespace {

// The simulator answers only at stations 1, 7 and 99. A refused value folded into range would
// therefore meet a live station and leave an inbound frame, which the refused branch forbids. For
// example, 257 taken modulo 256 is 1, and 100 clamped is 99.
TEST(StationAddressLoad, AnAddressOutside1To99IsRefusedAndNeverDialled) {
    ASSERT_TRUE(test::TemplateDictionary().IsBuilt()) << "template missing: " << test::TemplatePath();
    sim::SimulatorOptions options;
    options.address = "127.0.33.60";
    sim::Simulator sim(options);
    sim.Start();
    sim.Controller().SetAnsweringAddresses({1, 7, 99});
    test::ScratchFolder folder;
    struct Case {
        const char* stored;
        bool refused;
    };
    // Four values fall outside 1 to 99: one above 99, one above a byte, zero and a negative. The
    // two values inside, 99 and 7, must load and be dialled.
    const Case cases[] = {{"257", true}, {"100", true}, {"0", true}, {"-3", true}, {"99", false}, {"7", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The message and log sinks are fresh for each case, so a line or box from one stored
        // value never counts toward the next.
        RecordingMessageBackend messages;
        ScopedMessageBackend scopedMessages(&messages);
        RecordingErrorLog log;
        ScopedErrorLogSink scopedLog(&log);
        DocumentServices services = test::TestServices();
        services.errorLogKey = &services;
        const std::string path = folder.File("station.tw4");
        // Each case starts from a fresh copy of the template, so the previous case's UPDATE never
        // carries over.
        test::CopyFile(test::TemplatePath(), path);
        test::ExecSql(path, std::string("UPDATE doc_config SET value = '") + c.stored +
                                "' WHERE key = 'ComAddress'; UPDATE doc_config SET value = '0' WHERE key = 'ComPort';"
                                "UPDATE doc_config SET value = '2130714940' WHERE key = 'IPAddress';");
        ConfigDocument doc;
        // Opening must still succeed with a bad address: the refusal is reported through the error
        // log, not by failing the load.
        ASSERT_TRUE(OpenConfigFile(doc, path, services).loaded);
        std::vector<std::string> lines;
        // Only the text of each log entry (the pair's second member) is compared.
        for (const auto& line : log.Lines()) lines.push_back(line.second);
        // A refused value yields exactly one log line, quoting the stored text as written, such as
        // '-3'; an accepted value yields none.
        const std::vector<std::string> want =
            c.refused ? std::vector<std::string>{std::string("doc_config ComAddress '") + c.stored +
                                                 "' is no station address (1 to 99); no controller is dialled until "
                                                 "one is set in Document Options."}
                      : std::vector<std::string>{};
        EXPECT_EQ(lines, want);

        // Clearing the transcript leaves only frames from this case's Connect in the inbound list.
        sim.Controller().ClearTranscript();
        SystemClock clock;
        DocumentLink link(doc, clock);
        ASSERT_EQ(doc.GetIPAddressText(), "127.0.33.60");
        const int state = link.Connect(false, false);
        if (c.refused) {
            EXPECT_EQ(state, kLinkOffline);
            EXPECT_TRUE(sim.Controller().Frames(sim::Direction::In).empty());
            ASSERT_EQ(messages.Texts().size(), 1u);
            // Calling rfind at position 0 tests whether the single box's text starts with "Station
            // address ".
            EXPECT_EQ(messages.Texts()[0].rfind("Station address ", 0), 0u) << messages.Texts()[0];
        } else {
            EXPECT_EQ(state, kLinkOnline);
            ASSERT_FALSE(sim.Controller().Frames(sim::Direction::In).empty());
            // The first inbound frame carries the stored number unchanged, so "99" arrives as
            // address 99.
            EXPECT_EQ(sim.Controller().Frames(sim::Direction::In)[0].address, std::stoi(c.stored));
        }
        link.Disconnect();
    }
}

}  // namespace
}  // namespace ferrolyn
