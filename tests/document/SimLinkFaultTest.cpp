// Pulls and pushes against a simulated controller that answers late, from
// another station, with a flood, or not at all: no reply is ever taken for
// another command's, and a controller that stays silent ends the transfer.
#include <gtest/gtest.h>

#include <chrono>

#include "SimSupport.h"

namespace ferrolyn {
namespace {

using test::SimLinkedDocument;

// The first arm directory: no index words, a few dozen values.
CDirectory& ArmDirectory(ConfigDocument& doc) {
    // Returns the first directory whose table is "arm_config"; the throw fails the calling test if
    // the template has none.
    for (const auto& d : doc.Directories())
        if (d->TableName() == "arm_config") return *d;
    throw std::runtime_error("no arm directory");
}

template <typename F>
void ForEachArmParam(CDirectory& d, F f) {
    // Walks every subdirectory of the directory and hands each parameter to f as a const
    // reference.
    for (int i = 0; i < d.GetSubdirectoryCount(); ++i) {
        const CSubdirectory* s = d.GetSubdirectory(i);
        int k = 0;
        // Stops at a null link or after GetParamCount parameters, whichever comes first, so a
        // chain longer than its count is cut at the count.
        for (const CParam* p = s->GetFirstParam(); p && k < s->GetParamCount(); p = p->GetNext(), ++k) f(*p);
    }
}

// Gives the controller's numeric arm values distinct figures, so a reply
// stored under the wrong parameter shows.
void MakeArmValuesDistinct(SimLinkedDocument& t, CDirectory& d) {
    // Each value that is set takes the current figure and raises it by one; a parameter whose
    // range excludes the figure is skipped without using it. For example, with ranges 0..5 and
    // then 0..100, the first is skipped and the second gets "11".
    int figure = 11;
    ForEachArmParam(d, [&](const CParam& p) {
        if (p.IsEnumerated() || (p.GetDataType() != kTypeInteger && p.GetDataType() != kTypeReal)) return;
        if (p.GetMinimum() > figure || p.GetMaximum() < figure) return;
        // Uses the same table and column names the host builds its commands from, so the
        // controller holds the value under the name the pull will ask for.
        auto [table, column] = CommandNames(&test::TemplateDictionary(), d, p);
        t.sim->Controller().SetValue(table, column, {}, std::to_string(figure++), 1);
    });
}

// Keeps, in arrival order, the text of every inbound frame that begins with the command word and "
// arm_config ". The tests then index it, so entry 5 is the sixth such command.
std::vector<std::string> ArmCommands(sim::SimController& c, std::string_view word) {
    std::vector<std::string> out;
    for (const auto& e : c.Frames(sim::Direction::In))
        if (e.text.rfind(std::string(word) + " arm_config ", 0) == 0) out.push_back(e.text);
    return out;
}

struct PullCase {
    const char* name;
    sim::Fault fault;
    // Number of error-log lines the pull is expected to write under this fault.
    size_t loggedLines;
};

TEST(SimLinkFaults, PulledValuesAreTheControllersOrLogged) {
    sim::Fault late = sim::Fault::Late(5000, "DV arm_config *");
    late.skip = 5;
    sim::Fault foreign = sim::Fault::Make(sim::FaultKind::Foreign, "DV arm_config *");
    foreign.number = 42;
    foreign.skip = 5;
    sim::Fault flood = sim::Fault::Make(sim::FaultKind::Oversize, "DV arm_config *");
    flood.size = 5'000'000;
    flood.skip = 5;
    const PullCase cases[] = {
        {"late reply", late, 1},
        {"reply from another station first", foreign, 0},
        {"5 MB reply", flood, 1},
    };
    // Each of the six runs (three faults in two framings) gets its own simulated controller
    // address, .1 to .6.
    int host = 1;
    for (const PullCase& c : cases) {
        for (int framing : {0, 1}) {
            const std::string name = std::string(c.name) + (framing ? ", minicomputer" : ", terminal");
            SimLinkedDocument t("127.0.29." + std::to_string(host++));
            t.doc->ProtocolType(framing);
            CDirectory& arm = ArmDirectory(*t.doc);
            MakeArmValuesDistinct(t, arm);
            ASSERT_EQ(t.link->Connect(false, false), kLinkOnline) << name;
            auto& ctl = t.sim->Controller();
            ctl.AddFault(c.fault);
            // Clearing after Connect keeps the handshake out of the transcript, so ArmCommands
            // sees only the pull's reads.
            ctl.ClearTranscript();

            // The pull is expected to return 1 under every fault, not to abandon the directory.
            EXPECT_EQ(PullDirectory(*t.host, arm, nullptr), 1) << name;

            const auto& lines = t.errorLog.Lines();
            EXPECT_EQ(lines.size(), c.loggedLines) << name;
            const std::vector<std::string> reads = ArmCommands(ctl, "DV");
            // More than six reads means index 5 exists and the pull carried on past the faulted
            // command.
            ASSERT_GT(reads.size(), 6u) << name;
            if (c.loggedLines) {
                // The logged line must quote the sixth read, the command whose reply went wrong.
                EXPECT_NE(lines[0].second.find(reads[5]), std::string::npos) << name << ": " << lines[0].second;
            }
            int compared = 0;
            ForEachArmParam(arm, [&](const CParam& p) {
                // Columns ending in "_no" are left out of the comparison.
                if (p.ColumnName().ends_with("_no")) return;
                const std::string held = t.SimValue(arm, p, 0, 1);
                if (p.GetValue(0) == held) {
                    ++compared;
                    return;
                }
                bool logged = false;
                // The column name must appear with a space on both sides, so a column whose name
                // begins another's is not taken as logged.
                for (const auto& line : lines) logged |= line.second.find(" " + p.ColumnName() + " ") != std::string::npos;
                EXPECT_TRUE(logged) << name << ": " << p.ColumnName() << " holds " << p.GetValue(0) << ", controller "
                                    << held;
            });
            // At least 21 values must match, so a fault cannot pass by leaving most of the
            // directory unread.
            EXPECT_GT(compared, 20) << name;
            // The link came back in step with HI, and the pull went on.
            EXPECT_EQ(t.doc->GetLinkStateValue(), kLinkOnline) << name;
            EXPECT_GE(reads.size(), static_cast<size_t>(compared)) << name;
        }
    }
}

// Runs body once per framing (0 terminal, 1 minicomputer), each on a
// template document online at the controller on 127.0.29.firstHost + framing.
template <typename F>
void OnlineInEachFraming(int firstHost, F body) {
    // Framing 0 uses firstHost and framing 1 uses firstHost + 1, so callers leave a gap of two
    // between their first hosts.
    for (int framing : {0, 1}) {
        SimLinkedDocument t("127.0.29." + std::to_string(firstHost + framing));
        t.doc->ProtocolType(framing);
        // ASSERT only leaves this lambda, so a failed connect in one framing still lets the other
        // framing run.
        ASSERT_EQ(t.link->Connect(false, false), kLinkOnline) << framing;
        body(t, framing);
    }
}

TEST(SimLinkFaults, RefusalAfterALateReplyIsLoggedAgainstItsOwnValue) {
    OnlineInEachFraming(20, [](SimLinkedDocument& t, int framing) {
        CDirectory& arm = ArmDirectory(*t.doc);
        auto& ctl = t.sim->Controller();
        sim::Fault late = sim::Fault::Late(5000, "DC arm_config *");
        late.skip = 5;
        sim::Fault refuse = sim::Fault::Refuse(3, "DC arm_config *");
        refuse.skip = 5;  // passed by the late one's command: the next write
        ctl.AddFault(late);
        ctl.AddFault(refuse);
        ctl.ClearTranscript();

        EXPECT_EQ(PushDirectory(*t.host, arm, nullptr), 1);

        const std::vector<std::string> writes = ArmCommands(ctl, "DC");
        ASSERT_GT(writes.size(), 8u);
        const auto& lines = t.errorLog.Lines();
        ASSERT_EQ(lines.size(), 2u) << framing;
        // The late reply belongs to the sixth write, which is logged under its own command text in
        // parentheses.
        EXPECT_NE(lines[0].second.find("(" + writes[5] + ")"), std::string::npos) << lines[0].second;
        EXPECT_EQ(lines[0].second.find(" : "), std::string::npos) << "a time-out, not a refusal: " << lines[0].second;
        // The refusal must be pinned on the seventh write, so the late answer to the sixth was not
        // taken as the seventh's reply.
        EXPECT_NE(lines[1].second.find("(" + writes[6] + ") : Value out of Range"), std::string::npos)
            << lines[1].second;
        // Every other write was stored.
        ForEachArmParam(arm, [&](const CParam& p) {
            std::string command;
            auto [table, column] = CommandNames(&test::TemplateDictionary(), arm, p);
            std::string value = test::Trimmed(p.FormatValue(0));
            // Read-only values, values above security level 4 and empty values are left out of the
            // check.
            if (p.IsReadOnly() || p.GetSecurityLevel() > 4 || value.empty()) return;
            // Rebuilds the exact command text so it can be compared with the refused write.
            BuildCommand(command, kCmdWriteValue, table, column, 0, value);
            if (command == writes[6]) return;
            EXPECT_EQ(t.SimValue(arm, p, 0, 1), value) << command;
        });
    });
}

TEST(SimLinkFaults, SilentControllerStopsPushAllAsALostLink) {
    SimLinkedDocument t("127.0.29.30");
    auto& ctl = t.sim->Controller();
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    // Once the skip count of frames has passed, the controller stops answering.
    sim::Fault silence = sim::Fault::Make(sim::FaultKind::Silence, "*", -1, -1);
    silence.skip = 500;
    ctl.AddFault(silence);
    ctl.ClearTranscript();
    const auto started = std::chrono::steady_clock::now();
    // Timed so the test shows that a silent controller ends the dump instead of timing out once
    // per command.
    OnDumpAll(*t.host);
    const auto took = std::chrono::steady_clock::now() - started;

    // Exactly one line is expected, the lost-link report, not one line per unanswered command.
    ASSERT_EQ(t.errorLog.Lines().size(), 1u) << t.errorLog.Lines()[1].second;
    EXPECT_EQ(t.errorLog.Lines()[0].second.rfind("Connection lost at ", 0), 0u) << t.errorLog.Lines()[0].second;
    EXPECT_EQ(t.doc->GetLinkStateValue(), kLinkOffline);
    // The command and two "HI"s time out, and the line must stay quiet
    // for a reply deadline before each "HI": five deadlines of four seconds.
    EXPECT_LT(took, std::chrono::seconds(26));
    // Because the link was lost, the controller never receives a logout.
    EXPECT_EQ(ctl.CountEvents("LO"), 0u);
}


// A push that loses its link leaves the controller in Program mode; the
// push itself does not dial again, Go Offline does, to say "LO" and wait for
// the verification.
TEST(SimLinkFaults, GoOfflineAfterAPushLostItsLinkLogsTheControllerOut) {
    // Runs on hosts .60 and .61.
    OnlineInEachFraming(60, [](SimLinkedDocument& t, int framing) {
        CDirectory& arm = ArmDirectory(*t.doc);
        auto& ctl = t.sim->Controller();
        sim::Fault drop = sim::Fault::Make(sim::FaultKind::Drop, "DC arm_config *");
        drop.skip = 3;
        ctl.AddFault(drop);
        ctl.ClearTranscript();

        // A dropped link makes the push return 0 and leaves the document offline with no protocol
        // object.
        EXPECT_EQ(PushDirectory(*t.host, arm, nullptr), 0) << framing;
        EXPECT_EQ(t.doc->GetLinkStateValue(), kLinkOffline) << framing;
        EXPECT_EQ(t.doc->GetProtocol(), nullptr) << framing;
        const auto pushed = ctl.Frames(sim::Direction::In);
        ASSERT_FALSE(pushed.empty());
        // The last frame the controller read is an arm write, so the push did not dial again after
        // the drop.
        EXPECT_EQ(pushed.back().text.rfind("DC arm_config ", 0), 0u) << pushed.back().text;

        ctl.ClearTranscript();
        t.messages.Clear();
        // Going offline now dials once more to send "HI", then "LO", then a read of
        // flow_rate_units, and leaves the document offline.
        t.link->OnOffline();
        std::vector<std::string> sent;
        for (const auto& e : ctl.Frames(sim::Direction::In)) sent.push_back(e.bytes);
        // Each literal is split after "\x02" so that the digits "01" are not taken as part of the
        // hex escape.
        const std::vector<std::string> want =
            framing ? std::vector<std::string>{"\x02" "01HI\x03", "\x02" "01LO\x03",
                                               "\x02" "01DV system_config flow_rate_units\x03"}
                    : std::vector<std::string>{"*01HI\r\n", "*01LO\r\n", "*01DV system_config flow_rate_units\r\n"};
        EXPECT_EQ(sent, want) << framing;
        EXPECT_EQ(t.doc->GetLinkStateValue(), kLinkOffline) << framing;
        EXPECT_EQ(t.doc->GetProtocol(), nullptr) << framing;

        // Logged out now: going offline again dials nothing.
        ctl.ClearTranscript();
        // The controller is already logged out, so a second Go Offline sends nothing and raises no
        // message.
        t.link->OnOffline();
        EXPECT_TRUE(ctl.Frames(sim::Direction::In).empty()) << framing;
        EXPECT_TRUE(t.messages.Requests().empty()) << t.messages.Texts()[0];
    });
}


TEST(SimLinkFaults, ValuesWithControlBytesNeverLeaveInsideACommand) {
    // Line breaks, a whole command framed for each protocol, a NUL and a terminal escape sequence.
    // The explicit length 3 keeps the NUL, which the const char* constructor would stop at.
    const std::string values[] = {
        "LANE1\r\n*01DC system_config flow_rate_units 1",
        "A\rB", "A\nB", std::string("A\x02" "01DC system_config flow_rate_units 1\x03", 38),
        std::string("A\0B", 3), "A\x1B[2J",
    };
    int host = 40;
    for (int framing : {0, 1}) {
        for (const std::string& bad : values) {
            // Twelve runs, each on its own host from .40 to .51.
            SimLinkedDocument t("127.0.29." + std::to_string(host++));
            t.doc->ProtocolType(framing);
            CDirectory& arm = ArmDirectory(*t.doc);
            CParam* name = nullptr;
            ForEachArmParam(arm, [&](const CParam& p) {
                // The walk hands out const references, so the cast is needed to change the value.
                if (p.ColumnName() == "arm_display_name") name = const_cast<CParam*>(&p);
            });
            ASSERT_NE(name, nullptr);
            name->SetValue(bad, arm.GetCurrentRow());
            ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
            auto& ctl = t.sim->Controller();
            ctl.ClearTranscript();
            // Recorded so that a command smuggled inside the name that reached system_config would
            // show as a change.
            const std::string unitsBefore = *ctl.Value("system_config", "flow_rate_units");

            EXPECT_EQ(PushDirectory(*t.host, arm, nullptr), 1);

            // Every frame the controller read is one of the arm's own commands.
            for (const auto& e : ctl.Frames(sim::Direction::In)) {
                // Only arm writes and XW commands may reach the controller, and none may name
                // arm_display_name, so the bad value was never sent.
                EXPECT_TRUE(e.text.rfind("DC arm_config ", 0) == 0 || e.text.rfind("XW arm_config ", 0) == 0)
                    << framing << ": " << e.text;
                EXPECT_EQ(e.text.find("arm_display_name"), std::string::npos) << e.text;
            }
            EXPECT_EQ(*ctl.Value("system_config", "flow_rate_units"), unitsBefore);
            // The refused value is reported once, as holding a control character, and the rest of
            // the push goes on.
            ASSERT_EQ(t.errorLog.Lines().size(), 1u) << framing;
            EXPECT_NE(t.errorLog.Lines()[0].second.find("holds a control character"), std::string::npos)
                << t.errorLog.Lines()[0].second;
        }
    }
}

}  // namespace
}  // namespace ferrolyn
