// What a push or a pull reports against a simulated controller that answers
// late, refuses, echoes or hangs up: every command gets its own reply, and
// the outcome (box, error log, return) is what the controller did.
#include <gtest/gtest.h>

#include <algorithm>

#include "SimSupport.h"
#include "link/PortTable.h"
#include "platform/Profile.h"

namespace ferrolyn {
namespace {

using test::CommandsIn;
using test::ForEachPushedValue;
using test::PushedValue;
using test::LogLines;
using test::SimLinkedDocument;
using test::Trimmed;

// A refusal of the online check that arrives after the check gave up on it
// must not be read by the next command: the push then runs in step, and the
// one write the controller refuses is the one the error log names.
TEST(SimPushOutcome, ALateRefusalAtTheOnlineCheckIsNeverAnotherCommandsReply) {
    int host = 1;
    for (int framing : {0, 1}) {
        SimLinkedDocument t("127.0.33." + std::to_string(host++));
        t.doc->ProtocolType(framing);
        auto& c = t.sim->Controller();
        // Every value the push writes starts out different at the controller.
        std::vector<std::string> writes;
        ForEachPushedValue(*t.doc, [&](const PushedValue& v) {
            auto [table, column] = CommandNames(&test::TemplateDictionary(), *v.directory, *v.param);
            const std::string now = Trimmed(v.param->FormatValue(v.slot));
            std::string command;
            BuildCommand(command, kCmdWriteValue, table, column, v.slot, now == "1" ? "2" : "1");
            c.Execute(v.address, command, false);
        });
        ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
        // Four seconds to answer; the refusal comes after 4.6.
        t.doc->GetProtocol()->SetTimeout(3);
        sim::Fault late = sim::Fault::Refuse(0, "DV comm_config com_lnk_prog");
        late.delayMs = 4600;
        c.AddFault(late);
        sim::Fault refused = sim::Fault::Refuse(3, "DC *");
        refused.skip = 200;
        c.AddFault(refused);
        c.ClearTranscript();

        EXPECT_TRUE(OnDumpAll(*t.host)) << framing;

        const std::vector<std::string> in = CommandsIn(c);
        ASSERT_GT(in.size(), 300u);
        EXPECT_EQ(in[0], "HI");
        EXPECT_EQ(in[1], "DV comm_config com_lnk_prog");
        // Back in step with "HI" before the arms are probed.
        EXPECT_EQ(in[2], "HI");
        std::vector<std::string> dc;
        for (const std::string& command : in)
            if (command.rfind("DC ", 0) == 0) dc.push_back(command);
        ASSERT_GT(dc.size(), 200u);
        const std::string refusedCommand = dc[200];
        // One line, naming the write the controller refused.
        const std::vector<std::string> lines = LogLines(t);
        ASSERT_EQ(lines.size(), 1u) << framing << ": " << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find("(" + refusedCommand + ")"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("Value out of Range"), std::string::npos) << lines[0];
        // Every other value and level reached the controller as the document holds it.
        int checked = 0;
        ForEachPushedValue(*t.doc, [&](const PushedValue& v) {
            auto [table, column] = CommandNames(&test::TemplateDictionary(), *v.directory, *v.param);
            std::string command;
            const std::string value = Trimmed(v.param->FormatValue(v.slot));
            BuildCommand(command, kCmdWriteValue, table, column, v.slot, value);
            if (command == refusedCommand) return;
            EXPECT_EQ(t.SimValue(*v.directory, *v.param, v.slot, v.address), value) << command;
            ++checked;
        });
        EXPECT_GT(checked, 15000);
        EXPECT_TRUE(t.messages.Requests().empty()) << t.messages.Texts()[0];
        EXPECT_EQ(t.doc->GetLinkStateValue(), kLinkOnline);
    }
}

// Pull: the line repeating the command is no value, of a number or of a
// text, and neither is an empty reply for a type that has no empty value (a
// number, an enumeration, a bit mask, an address). The document keeps its
// own and the parameter is listed; only a text takes an empty reply.
TEST(SimPushOutcome, AnEchoedOrEmptyReadKeepsTheDocumentsValue) {
    SimLinkedDocument t("127.0.33.10");
    auto& c = t.sim->Controller();
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    struct Case {
        const char* table;
        const char* column;
        const char* held;  // the document's value before the pull
        bool echoed;       // else the controller holds an empty value
        bool kept;
    };
    const Case cases[] = {
        {"system_config", "temp_resolution", "1", true, true},
        {"system_config", "terminal_name", "NORTH", true, true},
        {"system_config", "vol_resolution", "2", false, true},
        {"system_config", "gmt_offset", "1.5", false, true},
        {"system_config", "date_format", "1", false, true},
        {"system_config", "additive_mask", "5", false, true},
        {"comm_config", "gateway", "10.1.2.3", false, true},
        {"system_config", "time_entry", "12:00:00", false, false},
    };
    struct Watched {
        const Case& c;
        CParam* param;
    };
    std::vector<Watched> watched;
    for (const Case& k : cases) {
        // The reads go out as "DV table column " (a trailing blank): an echo
        // comes back so, an empty value without the blank.
        if (k.echoed)
            c.AddFault(sim::Fault::Make(sim::FaultKind::Echo, std::string("DV ") + k.table + " " + k.column + " *"));
        else
            ASSERT_TRUE(c.SetValue(k.table, k.column, {}, "")) << k.column;
        auto found = test::Find(*t.doc, test::TableRow(k.table, -1), k.column);
        ASSERT_NE(found.param, nullptr) << k.column;
        found.param->SetValue(k.held, 0);
        watched.push_back({k, found.param});
    }

    EXPECT_TRUE(OnReadAll(*t.host));

    const std::vector<std::string> lines = LogLines(t);
    size_t listedCount = 0;
    for (const Watched& w : watched) {
        EXPECT_EQ(Trimmed(w.param->GetValue(0)), w.c.kept ? w.c.held : "") << w.c.column;
        bool listed = false;
        for (const std::string& line : lines)
            listed |= line.find(std::string(" ") + w.c.column + " ") != std::string::npos &&
                      line.find("the reply holds no value") != std::string::npos;
        EXPECT_EQ(listed, w.c.kept) << w.c.column;
        listedCount += w.c.kept;
    }
    EXPECT_EQ(lines.size(), listedCount);
}

struct OutcomeCase {
    const char* name;
    std::vector<sim::Fault> faults;
    bool verified;
};

sim::Fault Skipping(sim::Fault f, int skip) {
    f.skip = skip;
    return f;
}

// One outcome per push, as the controller saw it: the return (a macro's
// status), the box that outlives the progress window, and the frames.
TEST(SimPushOutcome, APushEndsWithWhatTheControllerVerified) {
    const OutcomeCase cases[] = {
        {"LO refused", {sim::Fault::Refuse(5, "LO", -1, -1)}, false},
        {"link lost while verifying",
         {Skipping(sim::Fault::Make(sim::FaultKind::Drop, "DV system_config flow_rate_units"), 1)},
         false},
        {"link lost at the first LO", {sim::Fault::Make(sim::FaultKind::Drop, "LO")}, true},
        {"verified", {}, true},
    };
    int host = 20;
    for (const OutcomeCase& k : cases) {
        SimLinkedDocument t("127.0.33." + std::to_string(host++));
        auto& c = t.sim->Controller();
        c.SetVerifyPolls(2);
        ASSERT_EQ(t.link->Connect(false, false), kLinkOnline) << k.name;
        for (const sim::Fault& f : k.faults) c.AddFault(f);
        c.ClearTranscript();

        EXPECT_EQ(OnDumpAll(*t.host), k.verified) << k.name;

        const std::vector<std::string> texts = t.messages.Texts();
        const bool said = std::find(texts.begin(), texts.end(), kNotVerifiedText) != texts.end();
        EXPECT_EQ(said, !k.verified) << k.name;
        EXPECT_TRUE(t.errorLog.Lines().empty()) << k.name << ": " << t.errorLog.Lines()[0].second;
        // The controller took "LO" and finished verifying exactly when the push says so.
        const std::vector<std::string> in = CommandsIn(c);
        const std::string poll = "DV system_config flow_rate_units";
        // Two polls see the controller verifying, the third sees it done.
        const std::vector<std::string> seen{"LO", poll, poll, poll};
        const bool sawVerified = std::search(in.begin(), in.end(), seen.begin(), seen.end()) != in.end();
        EXPECT_EQ(sawVerified, k.verified) << k.name;
        if (k.verified) {
            EXPECT_EQ(in.back(), "HI") << k.name << ": the document reconnects after the push";
        }
    }
}

// A serial line that hangs up mid-pull is one lost link, not an error line
// for every value left.
TEST(SimPushOutcome, ASerialHangUpIsALostLink) {
    for (int framing : {0, 1}) {
        sim::SimulatorOptions o;
        o.address = "127.0.33." + std::to_string(40 + framing);
        o.pty = true;
        o.tcp = false;
        sim::Simulator sim(o);
        sim.Start();
        sim.Controller().SetTranscriptLimit(0);
        SystemClock clock;
        MemoryProfile profile;
        profile.WriteString("COM7", "Device", sim.PtyPath());
        PortTable ports(clock, profile);
        RecordingErrorLog errorLog;
        ScopedErrorLogSink scopedErrorLog(&errorLog);
        RecordingMessageBackend messages;
        ScopedMessageBackend scopedMessages(&messages);
        std::unique_ptr<ConfigDocument> doc = test::TemplateDocument();
        doc->SetPortTable(&ports);
        doc->PortIndex(7);
        doc->ProtocolType(framing);
        doc->SetSerialSettings("38400,N,8,1");
        {
            DocumentLink link(*doc, clock);
            DocumentTransferHost host(link, &test::TemplateDictionary());
            ASSERT_EQ(link.Connect(false, false), kLinkOnline) << framing;
            sim.Controller().AddFault(Skipping(sim::Fault::Make(sim::FaultKind::Drop, "DV *"), 40));

            EXPECT_FALSE(OnReadAll(host)) << framing;

            ASSERT_EQ(errorLog.Lines().size(), 1u) << framing << ": " << ::testing::PrintToString(errorLog.Lines());
            EXPECT_EQ(errorLog.Lines()[0].second.rfind("Connection lost at ", 0), 0u) << errorLog.Lines()[0].second;
            EXPECT_EQ(doc->GetLinkStateValue(), kLinkOffline) << framing;
            link.Disconnect();
        }
        sim.Stop();
    }
}

}  // namespace
}  // namespace ferrolyn
