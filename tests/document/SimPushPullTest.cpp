// Push All, Pull All and the online edit against the simulated controller
// over loopback TCP.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "SimSupport.h"
#include "document/OnlineParamEdit.h"

namespace ferrolyn {
namespace {

using test::CommandsIn;
using test::ForEachPushedValue;
using test::PushedValue;
using test::SimLinkedDocument;
using test::Trimmed;

// Each value the push will write is first given a different value at the controller, so a store
// equal to the document afterwards can only come from the push itself; the same goes for the
// security levels, and the transcript must show the online check, the writes and the logouts in
// order.
TEST(SimPushPull, PushAllLeavesTheStoreEqualToTheDocument) {
    SimLinkedDocument t("127.0.0.60");
    auto& c = t.sim->Controller();
    // The controller reports that it is still verifying for two polls and done on the third, which
    // the expected ending of the transcript depends on.
    c.SetVerifyPolls(2);
    // Every value and level the push writes starts out different.
    std::set<std::pair<std::string, std::string>> columns;
    int values = 0;
    ForEachPushedValue(*t.doc, [&](const PushedValue& v) {
        auto [table, column] = CommandNames(&test::TemplateDictionary(), *v.directory, *v.param);
        std::string now = Trimmed(v.param->FormatValue(v.slot));
        std::string command;
        // A document value of "1" is seeded as "2", and any other value as "1", so no seeded value
        // equals what the push sends.
        BuildCommand(command, kCmdWriteValue, table, column, v.slot, now == "1" ? "2" : "1");
        ASSERT_EQ(c.Execute(v.address, command, false), "OK") << command;
        // Levels are seeded once per table and column, since insert returns false for a pair
        // already seen, and only for levels up to 4; level 0 is seeded as 2 and levels 1 to 4 as
        // 1, so none equals the level + 1 that is expected after the push (0 expects 1, 1 expects
        // 2, 3 expects 4).
        if (v.param->GetSecurityLevel() <= 4 && columns.insert({std::string(table), std::string(column)}).second) {
            // The level table is the word after "DC " in the built command, found from index 3 up
            // to the next blank; "DC meter_config k_factor 02 250.5" gives "meter_config".
            std::string levelTable = command.substr(3, command.find(' ', 3) - 3);
            c.SetLevel(levelTable, std::string(column), v.param->GetSecurityLevel() == 0 ? 2 : 1);
        }
        ++values;
    });
    ASSERT_GT(values, 15000);
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    c.ClearTranscript();

    // The return value is ignored here; the outcome is judged by the store, the error log and the
    // transcript.
    OnDumpAll(*t.host);

    EXPECT_TRUE(t.errorLog.Lines().empty()) << t.errorLog.Lines().front().second;
    int checked = 0;
    ForEachPushedValue(*t.doc, [&](const PushedValue& v) {
        EXPECT_EQ(t.SimValue(*v.directory, *v.param, v.slot, v.address), Trimmed(v.param->FormatValue(v.slot)))
            << v.directory->DisplayName() << " " << v.param->ColumnName() << " slot " << v.slot;
        ++checked;
    });
    EXPECT_EQ(checked, values);
    for (const auto& [table, column] : columns) {
        // The predicate accepts every directory, so the level compared is that of the first
        // parameter found with this column name.
        auto loc = test::Find(*t.doc, [&](const CDirectory&) { return true; }, column);
        std::string command;
        // The level read is built only so that its table is taken from the command in the same way
        // as when the levels were seeded.
        BuildCommand(command, kCmdReadLevel, table, column, 0, {});
        std::string levelTable = command.substr(3, command.find(' ', 3) - 3);
        EXPECT_EQ(c.Level(levelTable, column), loc.param->GetSecurityLevel() + 1) << table << " " << column;
    }

    // HI, the online check (the link level, then HI to each arm in use),
    // the values, then two logouts with their verify polls, and the reconnect.
    auto in = CommandsIn(c);
    ASSERT_GT(in.size(), 20u);
    EXPECT_EQ(in[0], "HI");
    EXPECT_EQ(in[1], "DV comm_config com_lnk_prog");
    size_t i = 2;
    while (i < in.size() && in[i] == "HI") ++i;
    EXPECT_EQ(i - 2, static_cast<size_t>(t.doc->GetArmCount()));
    const std::string poll = "DV system_config flow_rate_units";
    // Two polls see the controller still verifying, the third sees it done.
    const std::vector<std::string> ending{"LO", poll, poll, poll, "LO", poll, poll, poll, "HI"};
    ASSERT_GT(in.size(), i + ending.size());
    EXPECT_EQ(std::vector<std::string>(in.end() - static_cast<long>(ending.size()), in.end()), ending);
    size_t writes = 0;
    // Everything between the arm probes and the ending must be a value write (DC) or a level write
    // (XW); level writes make the count exceed the number of values.
    for (; i + ending.size() < in.size(); ++i, ++writes)
        ASSERT_TRUE(in[i].rfind("DC ", 0) == 0 || in[i].rfind("XW ", 0) == 0) << i << ": " << in[i];
    EXPECT_GE(writes, static_cast<size_t>(values));
    EXPECT_EQ(t.doc->GetLinkStateValue(), kLinkOnline);
    EXPECT_TRUE(t.doc->IsModified());
    EXPECT_EQ(t.viewUpdates, 1);
}

TEST(SimPushPull, PullAllReadsAChangedControllerIntoAFreshDocument) {
    SimLinkedDocument t("127.0.0.61");
    auto& c = t.sim->Controller();
    // Meter slot "02" at address 4 is document slot 19: 19 / 6 = 3 selects the fourth arm, and 19
    // % 6 = 1 is the second meter, matching the n / 6 arm rule below.
    ASSERT_EQ(c.Execute(1, "DC system_config flow_rate_units 1"), "OK");
    ASSERT_EQ(c.Execute(4, "DC meter_config k_factor 02 250.5"), "OK");
    ASSERT_EQ(c.Execute(1, "DC recipe_config recipe_name 05 West  Gate"), "OK");
    ASSERT_EQ(c.Execute(1, "DC bay_config bay_name 02 SOUTH"), "OK");
    ASSERT_EQ(c.Execute(1, "DC recipe_inj_config inj_vol 03 07 1.25"), "OK");
    ASSERT_TRUE(c.SetLevel("meter_config", "k_factor", 2));
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    // The flag is cleared so that the check after the pull shows the pull itself set it.
    t.doc->Modify(false);

    OnReadAll(*t.host);

    EXPECT_TRUE(t.errorLog.Lines().empty()) << t.errorLog.Lines().front().second;
    EXPECT_TRUE(t.doc->IsModified());
    auto meter = test::Find(*t.doc, test::TableRow("meter_config", 19), "k_factor");
    EXPECT_EQ(meter.param->GetValue(19), "250.5");
    EXPECT_EQ(meter.param->GetSecurityLevel(), 1);
    EXPECT_EQ(test::Find(*t.doc, test::TableRow("recipe_config", -1), "recipe_name").param->GetValue(4), "West  Gate");
    EXPECT_EQ(test::Find(*t.doc, test::TableRow("bay_config", 1), "bay_name").param->GetValue(1), "SOUTH");
    // Row "03", column "07" is read at 2 * 44 + 6 = 94, the zero-based row times 44 plus the
    // zero-based column.
    EXPECT_EQ(test::Find(*t.doc, test::TableRow("recipe_inj_config", -1), "inj_vol").param->GetValue(2 * 44 + 6), "1.25");
    // Every value the tool can read equals the controller's.
    int checked = 0;
    for (const auto& d : t.doc->Directories()) {
        for (int i = 0; i < d->GetSubdirectoryCount(); ++i) {
            // Only the current bay row is compared.
            if (d->TableName() == "bay_config" && i != d->GetCurrentRow()) continue;
            const CSubdirectory* s = d->GetSubdirectory(i);
            // Directories with a subdirectory per row are compared at that row; all others at
            // their current row.
            const int n = d->HasRowSubdirectories() ? i : d->GetCurrentRow();
            int address = t.doc->StationAddress(-1);
            if (d->TableName() == "arm_config") address = t.doc->ArmAddress(d->GetCurrentRow(), -1);
            if (d->TableName() == "meter_config" || d->TableName() == "product_config") address = t.doc->ArmAddress(n / 6, -1);
            int k = 0;
            for (const CParam* p = s->GetFirstParam(); p && k < s->GetParamCount(); p = p->GetNext(), ++k) {
                // Columns longer than three characters that end in "_no" are skipped.
                if (p->ColumnName().size() > 3 && p->ColumnName().ends_with("_no")) continue;
                ASSERT_EQ(p->GetValue(n), t.SimValue(*d, *p, n, address)) << d->DisplayName() << " " << p->ColumnName();
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 15000);
}

TEST(SimPushPull, DeclinedConfirmationSendsOnlyHI) {
    SimLinkedDocument t("127.0.0.62");
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    t.sim->Controller().ClearTranscript();
    t.confirmWrites = true;
    // Declining the confirmation leaves only the connect's "HI" in the transcript and the modified
    // flag cleared.
    t.messages.Answer(IDNO);
    t.doc->Modify(false);
    OnDumpAll(*t.host);
    EXPECT_EQ(CommandsIn(t.sim->Controller()), std::vector<std::string>{"HI"});
    EXPECT_FALSE(t.doc->IsModified());
}

TEST(SimPushPull, DroppedLinkStopsThePushWithOneLine) {
    SimLinkedDocument t("127.0.0.63");
    auto& c = t.sim->Controller();
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    // The first 200 DC commands are answered; the link drops at the 201st.
    sim::Fault drop = sim::Fault::Make(sim::FaultKind::Drop, "DC *", -1, 1);
    drop.skip = 200;
    c.AddFault(drop);
    c.ClearTranscript();
    const auto started = std::chrono::steady_clock::now();
    OnDumpAll(*t.host);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(t.errorLog.Lines().size(), 1u);
    EXPECT_EQ(t.errorLog.Lines()[0].second.rfind("Connection lost at ", 0), 0u) << t.errorLog.Lines()[0].second;
    EXPECT_EQ(t.doc->GetLinkStateValue(), kLinkOffline);
    EXPECT_EQ(c.CountEvents("LO"), 0u);
    size_t dc = 0;
    for (const auto& text : CommandsIn(c)) dc += text.rfind("DC ", 0) == 0;
    // 200 skipped writes plus the one that dropped the link, with nothing sent after it.
    EXPECT_EQ(dc, 201u);
    // The push must stop at the lost link instead of waiting out a time-out for every remaining
    // value.
    EXPECT_LT(took, std::chrono::seconds(5)) << "no time-out per remaining value";
}

TEST(SimPushPull, OnlineEditWritesToTheArmOfTheSlot) {
    SimLinkedDocument t("127.0.0.64");
    auto& c = t.sim->Controller();
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    auto meter = test::Find(*t.doc, test::TableRow("meter_config", 19), "k_factor");
    ASSERT_TRUE(meter.param);
    const std::string before = meter.param->GetValue(19);
    // Arm 1 holds the same slot; it must keep its value to show that the write went only to the
    // arm of slot 19.
    const std::string arm1Before = *c.Value("meter_config", "k_factor", {2}, 1);
    int level = -1;
    EXPECT_TRUE(WriteParamOnline(*t.host, *meter.directory, *meter.param, 19, before, "321.5", level));
    // The controller stores three decimals, and the document then takes that text back as its own
    // value.
    EXPECT_EQ(c.Value("meter_config", "k_factor", {2}, 4), "321.500");
    EXPECT_EQ(c.Value("meter_config", "k_factor", {2}, 1), arm1Before);
    EXPECT_EQ(meter.param->GetValue(19), "321.500");
    EXPECT_EQ(t.doc->GetLinkStateValue(), kLinkOnline);

    // A refusal for another reason than the range leaves the link "Read Only".
    c.AddFault(sim::Fault::Refuse(6, "DC *"));
    EXPECT_TRUE(WriteParamOnline(*t.host, *meter.directory, *meter.param, 19, "321.500", "400", level));
    EXPECT_EQ(t.doc->GetLinkStateText(), "Read Only");
    EXPECT_EQ(meter.param->GetValue(19), "321.500");
    EXPECT_EQ(c.Value("meter_config", "k_factor", {2}, 4), "321.500");
    // The next good write brings it back.
    EXPECT_TRUE(WriteParamOnline(*t.host, *meter.directory, *meter.param, 19, "321.500", "400", level));
    EXPECT_EQ(t.doc->GetLinkStateValue(), kLinkOnline);
}

}  // namespace
}  // namespace ferrolyn
