// Controllers that send more, later or other than one reply per command:
// a reply sent twice, a stray "OK" before a refusal, an echoed verification
// poll, a controller that answers "HI" and nothing else. Whatever the
// controller then holds, the outcome is never reported as a success.
#include <gtest/gtest.h>

#include <algorithm>

#include "SimSupport.h"
#include "document/TransferAll.h"

namespace ferrolyn {
namespace {

using test::CommandsIn;
using test::LogLines;
using test::SimLinkedDocument;

bool Holds(const std::vector<std::string>& texts, std::string_view part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

std::string Framed(int framing) { return framing ? "minicomputer" : "terminal"; }

// The DC commands the controller received, in order.
std::vector<std::string> Writes(const sim::SimController& c) {
    std::vector<std::string> dc;
    for (const std::string& command : CommandsIn(c))
        if (command.rfind("DC ", 0) == 0) dc.push_back(command);
    return dc;
}

// A push during which the controller refuses one value but says "OK" first,
// or says "OK" twice to one value: from then on a bare "OK" may answer the
// command before it, so the push is unconfirmed, never a success, and the
// error log names the stretch of values that may not be as reported, which
// holds the value the controller refused.
TEST(SimUnaskedReply, APushWithRepliesNobodyAskedForIsNeverASuccess) {
    struct Case {
        const char* name;
        sim::Fault fault;
        bool refuses;  // the controller keeps its old value for the faulted write
    };
    sim::Fault strayOk = sim::Fault::Make(sim::FaultKind::Prefix, "DC *");
    strayOk.number = 3;
    strayOk.skip = 200;
    sim::Fault twice = sim::Fault::Make(sim::FaultKind::Duplicate, "DC *");
    twice.delayMs = 30;
    twice.skip = 200;
    const Case cases[] = {{"a stray OK before a refusal", strayOk, true}, {"an OK sent twice, 30 ms apart", twice, false}};
    int host = 1;
    for (const Case& k : cases) {
        for (int framing : {0, 1}) {
            const std::string name = std::string(k.name) + ", " + Framed(framing);
            SimLinkedDocument t("127.0.60." + std::to_string(host++));
            t.doc->ProtocolType(framing);
            auto& c = t.sim->Controller();
            // Every value the push writes starts out different at the controller.
            test::ForEachPushedValue(*t.doc, [&](const test::PushedValue& v) {
                auto [table, column] = CommandNames(&test::TemplateDictionary(), *v.directory, *v.param);
                const std::string now = test::Trimmed(v.param->FormatValue(v.slot));
                std::string command;
                BuildCommand(command, kCmdWriteValue, table, column, v.slot, now == "1" ? "2" : "1");
                c.Execute(v.address, command, false);
            });
            ASSERT_EQ(t.link->Connect(false, false), kLinkOnline) << name;
            c.AddFault(k.fault);
            c.ClearTranscript();

            EXPECT_FALSE(OnDumpAll(*t.host)) << name;

            const std::vector<std::string> dc = Writes(c);
            ASSERT_GT(dc.size(), 300u) << name;
            const std::string faulted = dc[200];
            if (k.refuses) {
                // The controller kept what it held; the document holds another value.
                const std::string written = faulted.substr(faulted.rfind(' ') + 1);
                std::string table = faulted.substr(3, faulted.find(' ', 3) - 3);
                std::string column = faulted.substr(4 + table.size());
                column = column.substr(0, column.find(' '));
                EXPECT_NE(c.Value(table, column, {}, 1), written) << name;
            }
            const std::vector<std::string> lines = LogLines(t);
            const auto unasked = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                return l.rfind("The controller sent replies nobody asked for: the values written from (", 0) == 0;
            });
            ASSERT_NE(unasked, lines.end()) << name << ": " << lines.size();
            // The stretch starts at or before the faulted write.
            const std::string from = unasked->substr(unasked->find('(') + 1);
            const auto at = std::find(dc.begin(), dc.end(), from.substr(0, from.find(')')));
            if (from.rfind("DC ", 0) == 0) {
                EXPECT_LE(at - dc.begin(), 200) << name << ": " << *unasked;
            }
            EXPECT_TRUE(Holds(t.messages.Texts(), kUnaskedPushText)) << name;
        }
    }
}

// A pull in which a read's reply comes twice: the second copy answers no
// command, so the pull is unconfirmed and says which values may be wrong.
TEST(SimUnaskedReply, APullWithAReplySentTwiceIsUnconfirmed) {
    for (int framing : {0, 1}) {
        SimLinkedDocument t("127.0.60." + std::to_string(10 + framing));
        t.doc->ProtocolType(framing);
        auto& c = t.sim->Controller();
        ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
        sim::Fault twice = sim::Fault::Make(sim::FaultKind::Duplicate, "DV *");
        twice.delayMs = 30;
        twice.skip = 100;
        c.AddFault(twice);

        EXPECT_FALSE(OnReadAll(*t.host)) << framing;

        EXPECT_TRUE(Holds(LogLines(t), "The controller sent replies nobody asked for: the values read from (DV "))
            << framing;
        EXPECT_TRUE(Holds(t.messages.Texts(), kUnaskedPullText)) << framing;
    }
}

// A controller that echoes every verification poll has not said that it
// verified anything: the push is not confirmed. (The simulator's echo of a
// minicomputer frame over TCP lacks the check tail a reply carries, so it
// reads as silence there, which the lost-link tests cover.)
TEST(SimUnaskedReply, AnEchoedVerificationPollIsNoAnswer) {
    for (int framing : {0}) {
        SimLinkedDocument t("127.0.60." + std::to_string(20 + framing));
        t.doc->ProtocolType(framing);
        auto& c = t.sim->Controller();
        ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
        c.AddFault(sim::Fault::Make(sim::FaultKind::Echo, "DV system_config flow_rate_units", -1, -1));

        EXPECT_FALSE(OnDumpAll(*t.host)) << framing;

        EXPECT_TRUE(Holds(t.messages.Texts(), DocumentLink::kVerifyReplyText)) << framing;
        EXPECT_TRUE(Holds(t.messages.Texts(), kNotVerifiedText)) << framing;
        EXPECT_FALSE(Holds(t.messages.Texts(), kPushCompleteText)) << framing;
    }
}

// A controller that answers "HI" and nothing else: three commands in a row
// go unanswered and the link is lost, however often "HI" is answered.
TEST(SimUnaskedReply, AControllerThatAnswersOnlyHiIsGivenUp) {
    SimLinkedDocument t("127.0.60.30");
    auto& c = t.sim->Controller();
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    // One second to answer, so the three time-outs and their quiet waits
    // take seconds, not half a minute.
    t.doc->GetProtocol()->SetTimeout(0);
    c.SetAnswersOnlyHi(true);
    c.ClearTranscript();

    EXPECT_FALSE(OnDumpAll(*t.host));

    std::vector<std::string> commands;
    for (const std::string& command : CommandsIn(c))
        if (command != "HI") commands.push_back(command);
    // The online check's read of the link level goes unanswered, but the
    // arms' "HI"s are answered commands; then a value's level, the value and
    // the next level: nothing after the third in a row.
    ASSERT_EQ(commands.size(), 4u) << commands.back();
    EXPECT_EQ(commands[0], "DV comm_config com_lnk_prog");
    EXPECT_EQ(commands[1].rfind("XW ", 0), 0u) << commands[1];
    EXPECT_EQ(commands[2].rfind("DC ", 0), 0u) << commands[2];
    EXPECT_EQ(commands[3].rfind("XW ", 0), 0u) << commands[3];
    EXPECT_TRUE(Holds(LogLines(t), "Connection lost at ")) << LogLines(t).size();
    EXPECT_LT(t.doc->GetLinkStateValue(), kLinkReadOnly);
}

// A controller that sends its replies a byte a second: a reply that takes
// longer than two reply times is no answer, so three commands in a row go
// unanswered and the push stops there, having written nothing, instead of
// taking a reply's line time for each of its thousands of values. Once the
// controller answers in time again it is logged out of Program mode.
TEST(SimUnaskedReply, AControllerThatTricklesItsRepliesIsGivenUp) {
    SimLinkedDocument t("127.0.60.31");
    auto& c = t.sim->Controller();
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    // Two seconds to answer: a byte a second keeps each wait for a byte
    // alive, but no reply is whole within two reply times.
    t.doc->GetProtocol()->SetTimeout(1);
    sim::Fault trickle = sim::Fault::Pace(10, "*", -1, 3);
    trickle.skip = 2;  // the online check's own exchange
    c.AddFault(trickle);
    c.ClearTranscript();

    EXPECT_FALSE(OnDumpAll(*t.host));

    const std::vector<std::string> commands = CommandsIn(c);
    EXPECT_TRUE(Writes(c).empty()) << commands.size();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "LO"), commands.end());
    EXPECT_TRUE(Holds(t.messages.Texts(), "Ferrolyn was not able to communicate with address 1"));
    EXPECT_FALSE(Holds(t.messages.Texts(), kPushCompleteText));
}

// A text value keeps the blanks the controller sends: a centred header
// pulled and pushed back leaves the controller's header as it was.
TEST(SimUnaskedReply, PullKeepsATextsLeadingBlanks) {
    SimLinkedDocument t("127.0.60.40");
    auto& c = t.sim->Controller();
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    const std::string header = "   CENTERED HDR";
    ASSERT_TRUE(c.SetValue("system_config", "terminal_name", {}, header));
    auto found = test::Find(*t.doc, test::TableRow("system_config", -1), "terminal_name");
    ASSERT_NE(found.param, nullptr);

    EXPECT_TRUE(OnReadAll(*t.host));
    EXPECT_EQ(found.param->GetValue(0), header);
    EXPECT_TRUE(LogLines(t).empty()) << LogLines(t)[0];

    EXPECT_TRUE(OnDumpAll(*t.host));
    EXPECT_EQ(c.Value("system_config", "terminal_name"), header);
}

// An empty reply to a read holds no value: said at once, without waiting
// out the deadline and bringing the line back with "HI".
TEST(SimUnaskedReply, AnEmptyReadReplyHoldsNoValueAtOnce) {
    SimLinkedDocument t("127.0.60.41");
    auto& c = t.sim->Controller();
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    c.SetCannedReply("DV system_config vol_resolution ", "");
    c.ClearTranscript();

    EXPECT_TRUE(OnReadAll(*t.host));

    const std::vector<std::string> lines = LogLines(t);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("(DV system_config vol_resolution ) : the reply holds no value"), std::string::npos)
        << lines[0];
    const std::vector<std::string> in = CommandsIn(c);
    const auto read = std::find(in.begin(), in.end(), "DV system_config vol_resolution ");
    ASSERT_NE(read, in.end());
    ASSERT_NE(read + 1, in.end());
    // No time-out, so no "HI" to bring the line back: the next value's read.
    EXPECT_EQ(read[1].rfind("DV ", 0), 0u) << read[1];
}

}  // namespace
}  // namespace ferrolyn
