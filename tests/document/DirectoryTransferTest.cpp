// The push and pull loops of single directories against a recording host.
#include <gtest/gtest.h>

#include "FakeTransferHost.h"
#include "document/DirectoryTransfer.h"
#include "link/ReplyText.h"
#include "model/ParamCommand.h"
#include "base/Messages.h"

#include <algorithm>

namespace ferrolyn {
namespace {

using test::FakeAnswer;
using test::FakeTransferHost;
using test::Find;
using test::SentCommand;
using test::TableRow;

// Each case gives a command code, table, column, slot and value, with the expected text and the
// count that BuildCommand returns. Codes 0 to 3 give DC, DV, XR and XW; DV and XR carry no value
// and end in a space. Indexes count from 1 with at least two digits. For example,
// recipe_inj_config slot 45 is "02 02" and slot 2199 is "50 44", since 45 = 1 × 44 + 1 and 2199 =
// 49 × 44 + 43. An unknown table returns −1 and an empty text.
TEST(ParamCommand, BuildCommandTable) {
    struct Case {
        int code;
        const char* table;
        const char* column;
        int slot;
        const char* value;
        const char* expected;
        int words;
    };
    const Case cases[] = {
        {0, "arm_config", "permissive_timeout", 1, "5", "DC arm_config permissive_timeout 5", 2},
        {0, "meter_config", "k_factor", 7, "100.0", "DC meter_config k_factor 02 100.0", 3},
        {1, "product_config", "prod_name", 35, "", "DV product_config prod_name 06 ", 3},
        {0, "recipe_inj_config", "inj_vol", 45, "1.5", "DC recipe_inj_config inj_vol 02 02 1.5", 4},
        {2, "recipe_inj_config", "inj_vol", 2199, "", "XR recipe_inj_config inj_vol 50 44 ", 4},
        {0, "recipe_config", "recipe_name", 99, "X", "DC recipe_config recipe_name 100 X", 3},
        {3, "bay_config", "bay_name", 1, "2", "XW bay_config bay_name 02 2", 3},
        // Security and prompt columns go to their own tables from any table.
        {0, "system_config", "sec_input_1", 0, "", "DC security_config sec_input_1 0", 2},
        {2, "system_config", "sec_input_1", 0, "", "XR security_config sec_input_1 ", 2},
        {0, "comm_config", "prompt_msg_3", 0, "LOAD", "DC prompt_config prompt_msg_3 LOAD", 2},
        {1, "feature_config", "key_beep", 0, "", "DV feature_config key_beep ", 2},
        {0, "mystery_config", "x", 0, "1", "", -1},
    };
    for (const Case& c : cases) {
        // Starting from "stale" shows that BuildCommand replaces the text, even with "" for the
        // unknown table.
        std::string out = "stale";
        EXPECT_EQ(BuildCommand(out, c.code, c.table, c.column, c.slot, c.value), c.words) << c.expected;
        EXPECT_EQ(out, c.expected);
    }
    EXPECT_STREQ(GetCommandCodeName(4), "N/A");
    EXPECT_STREQ(GetCommandCodeName(-1), "N/A");
}

TEST(ParamCommand, StripTrailingChar) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc  ", "abc"}, {"a b", "a b"}, {"   ", ""}, {"", ""}, {" x ", " x"}};
    // Only trailing spaces go: " x " keeps its leading space, and a string of spaces becomes
    // empty.
    for (const auto& [in, out] : cases) {
        std::string text = in;
        StripTrailingChar(text, ' ');
        EXPECT_EQ(text, out);
    }
}

class PushPullTest : public ::testing::Test {
protected:
    // Each test starts from the template document and a fake host. The host records every command
    // with its address and replies through host_->answer.
    void SetUp() override {
        doc_ = test::TemplateDocument();
        ASSERT_TRUE(doc_);
        host_ = std::make_unique<FakeTransferHost>(*doc_);
        // Distinct addresses, so that a wrong arm shows.
        for (int arm = 0; arm < 6; ++arm) doc_->ArmAddress(arm, 11 + arm);
        // Arm index n has address 11 + n, so arm index 1 sends to 12. The station shares address
        // 11 with arm index 0.
        doc_->StationAddress(11);
        doc_->LinkState(kLinkOnline);
    }

    // Returns, in sending order, the commands sent so far whose text contains needle.
    std::vector<SentCommand> Matching(const std::string& needle) const {
        std::vector<SentCommand> out;
        for (const auto& c : host_->sent)
            if (c.command.find(needle) != std::string::npos) out.push_back(c);
        return out;
    }

    std::unique_ptr<ConfigDocument> doc_;
    std::unique_ptr<FakeTransferHost> host_;
    RecordingProgress progress_;
};

TEST_F(PushPullTest, PushSendsEachValueToItsAddressAndIndex) {
    // Arm 2: arm_config holds one row per arm; the directory's row is the arm.
    auto arm = Find(*doc_, TableRow("arm_config", 1), "permissive_timeout");
    ASSERT_TRUE(arm.param);
    // Row 1 of arm_config goes to arm 2's address, 12, with no index word, because the address
    // names the arm.
    arm.param->SetValue("5", 1);
    ASSERT_EQ(DownloadDataValues(*host_, *arm.subdirectory, &progress_), 1);
    EXPECT_EQ(Matching("permissive_timeout"),
              (std::vector<SentCommand>{{12, "DC arm_config permissive_timeout 5"}}));
    // Only row 0 carries the levels, so arm 2 sends none.
    EXPECT_TRUE(Matching("XW").empty());

    // Meter slot 7 is meter 2 of arm 2 (index 1).
    host_->sent.clear();
    auto meter = Find(*doc_, TableRow("meter_config", 7), "k_factor");
    ASSERT_TRUE(meter.param);
    ASSERT_EQ(DownloadDataValues(*host_, *meter.subdirectory, &progress_), 1);
    ASSERT_FALSE(Matching("k_factor").empty());
    EXPECT_EQ(Matching("k_factor")[0].address, 12);
    EXPECT_EQ(Matching("k_factor")[0].command.rfind("DC meter_config k_factor 02 ", 0), 0u);

    // Recipe-injector row 45 is recipe 2, injector 2; its own index, not the directory's row.
    host_->sent.clear();
    CDirectory* ri = doc_->GetRecipeInjDirectory();
    ASSERT_TRUE(ri);
    // Row 45 is sent to the station address 11, and the directory's current row is restored
    // afterwards.
    ASSERT_EQ(DownloadDataValues(*host_, *ri->GetSubdirectory(45), &progress_), 1);
    ASSERT_FALSE(Matching("inj_vol").empty());
    EXPECT_EQ(Matching("inj_vol")[0], (SentCommand{11, "DC recipe_inj_config inj_vol 02 02 0.000"}));
    EXPECT_EQ(ri->GetCurrentRow(), 0) << "the directory's row is given back";
    // On a short bar (a selection) the rest of the recipe's injectors
    // follow, but never the next recipe's.
    host_->sent.clear();
    RecordingProgress small;
    // A range of only 0 to 4 makes the push treat the directory as a selection.
    small.SetRange(0, 4);
    ASSERT_EQ(DownloadDataValues(*host_, *ri->GetSubdirectory(44), &small), 1);
    auto rows = Matching("inj_vol");
    // Row 44 is recipe 2, injector 1 (44 = 1 × 44 + 0), so injectors 01 to 44 of recipe 2 follow,
    // 44 commands in all. Row 45 starts at injector 02 and gives 43, again ending at 44.
    ASSERT_EQ(rows.size(), 44u);
    EXPECT_EQ(rows.front().command, "DC recipe_inj_config inj_vol 02 01 0.000");
    EXPECT_EQ(rows.back().command, "DC recipe_inj_config inj_vol 02 44 0.000");
    host_->sent.clear();
    ASSERT_EQ(DownloadDataValues(*host_, *ri->GetSubdirectory(45), &small), 1);
    rows = Matching("inj_vol");
    ASSERT_EQ(rows.size(), 43u);
    EXPECT_EQ(rows.back().command, "DC recipe_inj_config inj_vol 02 44 0.000");
}

TEST_F(PushPullTest, RowSubdirectoriesPushTheirOwnRowAndLevelsOnlyAtRowZero) {
    CDirectory* alarms = doc_->GetUserAlarmDirectory();
    ASSERT_TRUE(alarms);
    auto msg = Find(*doc_, TableRow("user_alarm_config", -1), "user_alarm_msg");
    msg.param->SetValue("FIRST", 0);
    msg.param->SetValue("FOURTH", 3);
    ASSERT_EQ(PushDirectory(*host_, *alarms, &progress_), 1);
    auto sent = Matching("user_alarm_msg");
    ASSERT_EQ(sent.size(), 11u);  // one XW, then one DC per row
    // sent[0] is the level command; the DC for row n is sent[n], so sent[4] is row 04.
    EXPECT_EQ(sent[0].command, "XW user_alarm_config user_alarm_msg 01 3");
    EXPECT_EQ(sent[1].command, "DC user_alarm_config user_alarm_msg 01 FIRST");
    EXPECT_EQ(sent[4].command, "DC user_alarm_config user_alarm_msg 04 FOURTH");
    EXPECT_EQ(sent[10].command, "DC user_alarm_config user_alarm_msg 10 USER ALARM 10");
    // The push sends one XW per parameter of the directory, all of them at row 0.
    EXPECT_EQ(Matching("XW").size(), static_cast<size_t>(alarms->ParamCount()));
}

TEST_F(PushPullTest, EachBayPushesOnlyItsOwnRow) {
    CDirectory* bayB = doc_->GetBayBDirectory();
    ASSERT_TRUE(bayB);
    ASSERT_EQ(PushDirectory(*host_, *bayB, &progress_), 1);
    EXPECT_FALSE(Matching("bay_name 02").empty());
    // No command carries bay A's index 01, and the directory's current row stays 1.
    EXPECT_TRUE(Matching(" 01 ").empty());
    EXPECT_EQ(bayB->GetCurrentRow(), 1);
    // The bar still counts the other bay's copy.
    EXPECT_EQ(progress_.GetPos(), 2 * bayB->ParamCount());
}

TEST_F(PushPullTest, SkipsReadOnlyHiddenAndEmptyValues) {
    auto layout = doc_->GetLoadArmLayoutDirectory();
    auto p = Find(*doc_, TableRow("load_arm_layout", -1), "arm1_config");
    ASSERT_TRUE(p.param);
    p.param->SetSecurityLevel(5);  // hidden: neither level nor value
    auto q = Find(*doc_, TableRow("load_arm_layout", -1), "arm2_config");
    q.param->SetValue("", 0);  // empty: the level only
    ASSERT_EQ(PushDirectory(*host_, *layout, &progress_), 1);
    EXPECT_TRUE(Matching("arm1_config").empty());
    // arm2_config's empty value sends only its level command, to the station address.
    EXPECT_EQ(Matching("arm2_config"), (std::vector<SentCommand>{{11, "XW load_arm_layout arm2_config 4"}}));
    // A text column that the file left NULL reads empty and sends no value.
    host_->sent.clear();
    auto tag = Find(*doc_, TableRow("user_alarm_config", -1), "user_alarm_msg");
    tag.param->SetValue("", 0);
    ASSERT_EQ(DownloadDataValues(*host_, *tag.subdirectory, &progress_), 1);
    // Row 01 gets its level command, and no DC is sent for the empty value.
    EXPECT_EQ(Matching("user_alarm_msg"), (std::vector<SentCommand>{{11, "XW user_alarm_config user_alarm_msg 01 3"}}));

    // Read-only values (the clock) are never written.
    host_->sent.clear();
    auto clock = Find(*doc_, TableRow("system_config", -1), "date_entry");
    // date_entry is read-only, so the push sends neither its value nor its level.
    ASSERT_TRUE(clock.param && clock.param->IsReadOnly());
    ASSERT_EQ(DownloadDataValues(*host_, *clock.subdirectory, &progress_), 1);
    EXPECT_TRUE(Matching("date_entry").empty());
}

TEST_F(PushPullTest, ColumnsOfOtherTablesInAScreenGoToTheirOwnTable) {
    auto sec = Find(*doc_, TableRow("system_config", -1), "sec_input_1");
    ASSERT_TRUE(sec.param);
    sec.param->SetValue("", 0);
    ASSERT_EQ(DownloadDataValues(*host_, *sec.subdirectory, &progress_), 1);
    // access_retry_limit, shown in the system screen, is sent under security_config and never
    // under system_config.
    EXPECT_FALSE(Matching("security_config access_retry_limit").empty());
    EXPECT_TRUE(Matching("system_config access_retry_limit").empty());
    auto feature = Find(*doc_, TableRow("system_config", -1), "key_beep");
    ASSERT_TRUE(feature.param);
    ASSERT_EQ(DownloadDataValues(*host_, *feature.subdirectory, &progress_), 1);
    EXPECT_FALSE(Matching("DC feature_config key_beep ").empty());
    // A column the dictionary numbers differently keeps its directory's table.
    feature.param->SetColumnName("key_click");
    // CommandNames gives the table and column that a command would use; for key_click the
    // directory's own table stays.
    auto names = CommandNames(&test::TemplateDictionary(), *feature.directory, *feature.param);
    EXPECT_EQ(names.first, "system_config");
    EXPECT_EQ(names.second, "key_click");
}

TEST_F(PushPullTest, RefusalsAreLoggedAndThePushGoesOn) {
    // Replies by command text: a code 3 refusal for low_flow_alarm's value, a timeout for
    // high_flow_alarm's level, and OK for everything else.
    host_->answer = [](int, const std::string& command) {
        if (command.rfind("DC alarm_config low_flow_alarm", 0) == 0) return FakeAnswer{kCommRejected, "", 3};
        if (command.rfind("XW alarm_config high_flow_alarm", 0) == 0) return FakeAnswer{kCommTimeout, "", 0};
        return FakeAnswer{0, "OK", 0};
    };
    CDirectory* alarms = doc_->GetAlarmDirectory();
    // The push still returns 1 and adds one log line per failure. The refusal line carries the
    // reply text for its code; the level line carries the failed command in parentheses.
    ASSERT_EQ(PushDirectory(*host_, *alarms, &progress_), 1);
    ASSERT_EQ(host_->logLines.size(), 2u);
    EXPECT_EQ(host_->logLines[1], "Could Not Set Security Level for " + alarms->GetTitle() + " " +
                                      Find(*doc_, TableRow("alarm_config", -1), "high_flow_alarm").param->GetDisplayName() +
                                      " (XW alarm_config high_flow_alarm 4)");
    auto low = Find(*doc_, TableRow("alarm_config", -1), "low_flow_alarm").param;
    EXPECT_EQ(host_->logLines[0], "Unable to Program " + alarms->DisplayName() + " " + low->GetDisplayName() + " to " +
                                      low->FormatValue(0) + " (DC alarm_config low_flow_alarm " + low->FormatValue(0) +
                                      ") : " + ReplyTextFor(3));
    // The walk went on to the last value, and the failures were not counted as a lost link.
    EXPECT_EQ(host_->Commands().back().rfind("DC alarm_config", 0), 0u) << "the last value was still sent";
    EXPECT_EQ(host_->linkLost, 0);
}

TEST_F(PushPullTest, CancelStopsBeforeTheNextCommand) {
    CDirectory* alarms = doc_->GetAlarmDirectory();
    // Cancel lands while the third value's reply is awaited.
    int replies = 0;
    // The sixth reply triggers Cancel.
    host_->answer = [&](int, const std::string&) {
        if (++replies == 6) progress_.Cancel();
        return FakeAnswer{0, "OK", 0};
    };
    // The push returns 0 when cancelled, and the sixth command is the last one sent: cancel is
    // checked before each command, not during one.
    EXPECT_EQ(PushDirectory(*host_, *alarms, &progress_), 0);
    EXPECT_EQ(host_->sent.size(), 6u);
}

TEST_F(PushPullTest, LostLinkStopsWithOneLine) {
    int replies = 0;
    // From the fourth reply on, every reply drops the connection and marks the link down.
    host_->answer = [&](int, const std::string&) {
        if (++replies < 4) return FakeAnswer{0, "OK", 0};
        host_->linkUp = false;
        return FakeAnswer{kCommDropped, "", 0};
    };
    EXPECT_EQ(PushDirectory(*host_, *doc_->GetAlarmDirectory(), &progress_), 0);
    EXPECT_EQ(host_->sent.size(), 4u);
    ASSERT_EQ(host_->logLines.size(), 1u);
    // A lost link gives one line and raises the host's linkLost count once.
    EXPECT_EQ(host_->logLines[0].rfind("Connection lost at 600 - Alarms ", 0), 0u) << host_->logLines[0];
    EXPECT_EQ(host_->linkLost, 1);

    // The same for a pull.
    host_->sent.clear();
    host_->logLines.clear();
    // The link is still down, so the pull's first command fails the same way: one command, one
    // line, and a return of 0.
    EXPECT_EQ(PullDirectory(*host_, *doc_->GetAlarmDirectory(), &progress_), 0);
    EXPECT_EQ(host_->sent.size(), 1u);
    EXPECT_EQ(host_->logLines.size(), 1u);
}

TEST_F(PushPullTest, UnknownTableIsSkippedWithALine) {
    FakeTransferHost bare(*doc_, nullptr);
    CDirectory* split = doc_->GetSplitArchDirectory();
    // With a table name that BuildCommand does not know, both walks skip each parameter with a
    // line, send nothing and still return 1.
    split->SetTableName("mystery_config");
    EXPECT_EQ(PushDirectory(bare, *split, &progress_), 1);
    EXPECT_EQ(PullDirectory(bare, *split, &progress_), 1);
    EXPECT_TRUE(bare.sent.empty());
    // One line per parameter for the push, and the same again for the pull.
    ASSERT_EQ(bare.logLines.size(), 2u * static_cast<size_t>(split->ParamCount()));
    EXPECT_EQ(bare.logLines[0].rfind("Unable to format command for ", 0), 0u);
}

TEST_F(PushPullTest, PullParsesValuesAndLevels) {
    auto units = Find(*doc_, TableRow("system_config", -1), "flow_rate_units");
    auto name = Find(*doc_, TableRow("system_config", -1), "terminal_name");
    auto meterTag = Find(*doc_, TableRow("meter_config", 7), "meter_tag");
    ASSERT_TRUE(units.param && name.param && meterTag.param);
    const unsigned tagId = meterTag.param->GetId();
    // terminal_name's reply keeps an inner double space. An XR reply that only echoes the command,
    // with no level word, leaves the level as it was.
    host_->answer = [this](int, const std::string& command) {
        if (command == "DV system_config terminal_name ") return FakeAnswer{0, "DV system_config terminal_name North  Gate", 0};
        if (command == "DV system_config flow_rate_units ") return FakeAnswer{0, "DV system_config flow_rate_units 1", 0};
        if (command == "DV meter_config meter_tag 02 ") return FakeAnswer{0, "DV meter_config meter_tag 02 TAG 7", 0};
        if (command == "XR meter_config meter_tag 02 ") return FakeAnswer{0, "XR meter_config meter_tag 02 2", 0};
        if (command.rfind("XR ", 0) == 0) return FakeAnswer{0, FakeTransferHost::Trimmed(command), 0};  // no level word: kept
        return host_->Default(command);
    };
    const int nameLevel = name.param->GetSecurityLevel();
    ASSERT_EQ(UploadDataValues(*host_, *units.subdirectory, &progress_), 1);
    ASSERT_EQ(UploadDataValues(*host_, *name.subdirectory, &progress_), 1);
    EXPECT_EQ(units.param->GetValue(0), "1");
    // The value is everything after the column word, so "North  Gate" keeps both spaces.
    EXPECT_EQ(name.param->GetValue(0), "North  Gate");
    EXPECT_EQ(name.param->GetSecurityLevel(), nameLevel);

    host_->sent.clear();
    ASSERT_EQ(UploadDataValues(*host_, *meterTag.subdirectory, &progress_), 1);
    // Slot 7 of meter_config is read through index 02 at arm 2's address, 12.
    EXPECT_EQ(meterTag.param->GetValue(7), "TAG 7");
    EXPECT_EQ(host_->sent[0].address, 12);
    // The level reaches every parameter with the id, in every meter directory.
    int same = 0;
    for (const auto& d : doc_->Directories()) {
        if (d->TableName() != "meter_config") continue;
        auto other = Find(*doc_, [&](const CDirectory& x) { return &x == d.get(); }, "meter_tag");
        EXPECT_EQ(other.param->GetId(), tagId);
        // The level word "2" becomes level 1, one less than the word. All 36 meter_config
        // directories share this parameter id and take the level.
        EXPECT_EQ(other.param->GetSecurityLevel(), 1);
        ++same;
    }
    EXPECT_EQ(same, 36);
    EXPECT_TRUE(host_->logLines.empty());
}

TEST_F(PushPullTest, PulledLevelsIncludeTheHiddenOne) {
    // Shown in the system screens, read and written under its own table.
    auto beep = Find(*doc_, [](const CDirectory&) { return true; }, "key_beep");
    ASSERT_TRUE(beep.param);
    struct Case {
        int before;
        bool readOnlyBefore;
        const char* word;
        int after;
        bool readOnlyAfter;
        bool logged;
    };
    // Words 1 to 6 set levels 0 to 5. Level 5 also makes the parameter read-only, and a lower
    // level makes it writable again. Any other word (7, "x" or 0) keeps both the level and the
    // flag and logs one line.
    const Case cases[] = {
        {1, false, "6", 5, true, false},   // hidden: read only, never pushed back
        {5, true, "3", 2, false, false},   // shown again: writable
        {1, false, "1", 0, false, false},
        {1, false, "5", 4, false, false},
        {1, false, "7", 1, false, true},   // not a level: kept and logged
        {1, false, "x", 1, false, true},
        {5, true, "0", 5, true, true},
    };
    for (const Case& c : cases) {
        beep.param->SetSecurityLevel(c.before);
        // Sets the flag directly, so each case starts from its own read-only state.
        beep.param->flags = static_cast<uint16_t>(c.readOnlyBefore ? beep.param->flags | kParamReadOnly
                                                                   : beep.param->flags & ~kParamReadOnly);
        host_->logLines.clear();
        const std::string word = c.word;
        // The reply reads word by reference; word lives to the end of this iteration, and answer
        // is replaced before the next one.
        host_->answer = [&](int, const std::string& command) {
            if (command.rfind("XR feature_config key_beep", 0) == 0) return FakeAnswer{0, command + word, 0};
            return host_->Default(command);
        };
        ASSERT_EQ(UploadDataValues(*host_, *beep.subdirectory, &progress_), 1);
        EXPECT_EQ(beep.param->GetSecurityLevel(), c.after) << c.word;
        EXPECT_EQ(beep.param->IsReadOnly(), c.readOnlyAfter) << c.word;
        ASSERT_EQ(host_->logLines.size(), c.logged ? 1u : 0u) << c.word;
        if (c.logged) {
            EXPECT_EQ(host_->logLines[0], "Could Not Get Security Level for " + beep.directory->GetTitle() + " " +
                                              beep.param->GetDisplayName() + ": " + c.word);
        }
    }
    // A hidden column is not written by the next push.
    beep.param->SetSecurityLevel(1);
    host_->answer = [this](int, const std::string& command) {
        if (command.rfind("XR feature_config key_beep", 0) == 0) return FakeAnswer{0, command + "6", 0};
        return host_->Default(command);
    };
    // The pull reads "6", which hides key_beep, so the push that follows must send nothing for it.
    ASSERT_EQ(UploadDataValues(*host_, *beep.subdirectory, &progress_), 1);
    host_->sent.clear();
    host_->answer = [this](int, const std::string& command) { return host_->Default(command); };
    PushDirectory(*host_, *beep.directory, &progress_);
    for (const std::string& command : host_->Commands())
        EXPECT_EQ(command.find("key_beep"), std::string::npos) << command;
}

TEST_F(PushPullTest, PullFailuresKeepValues) {
    auto units = Find(*doc_, TableRow("system_config", -1), "flow_rate_units");
    const std::string before = units.param->GetValue(0);
    // flow_rate_units's value is refused with code 1, vol_units's level times out, and
    // temp_units's level is refused with code 4.
    host_->answer = [&](int, const std::string& command) {
        if (command == "DV system_config flow_rate_units ") return FakeAnswer{kCommRejected, "", 1};
        if (command.rfind("XR system_config vol_units", 0) == 0) return FakeAnswer{kCommTimeout, "", 0};
        if (command.rfind("XR system_config temp_units", 0) == 0) return FakeAnswer{kCommRejected, "", 4};
        return host_->Default(command);
    };
    // The replies the host gives, in order, to the boxes a failure raises. The first box is
    // answered Retry and the second Ignore.
    host_->reportAnswers = {IDRETRY, IDIGNORE};
    ASSERT_EQ(UploadDataValues(*host_, *units.subdirectory, &progress_), 1);
    EXPECT_EQ(units.param->GetValue(0), before);
    auto vol = Find(*doc_, TableRow("system_config", -1), "vol_units").param;
    auto temp = Find(*doc_, TableRow("system_config", -1), "temp_units").param;
    CDirectory* sys = units.directory;
    // Three lines: the refused value, the ignored timeout with the link's text, and the refused
    // level with the controller's text.
    ASSERT_EQ(host_->logLines.size(), 3u);
    EXPECT_EQ(host_->logLines[0], "Unable to read System Directory " + units.param->GetDisplayName() +
                                      " (DV system_config flow_rate_units ) : " + ReplyTextFor(1));
    EXPECT_EQ(host_->logLines[1], "Could Not Get Security Level for " + sys->GetTitle() + " " + vol->GetDisplayName() +
                                      ": " + GetCommErrorText(kCommTimeout));
    EXPECT_EQ(host_->logLines[2], "Could Not Get Security Level for " + sys->GetTitle() + " " +
                                      temp->GetDisplayName() + ": " + ReplyTextFor(4));
    // Retry read vol_units again from its value.
    const auto commands = host_->Commands();
    // The retry starts again from vol_units's value, so its DV goes out twice.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "DV system_config vol_units "), 2);

    host_->reportAnswers = {IDABORT};
    // Answering Abort at the first box ends the pull with 0.
    EXPECT_EQ(UploadDataValues(*host_, *units.subdirectory, &progress_), 0);
}

// A value that could not be read says why: a refusal in the controller's
// words, any other failure in the link's, so a silent controller is told
// from a refusing one.
TEST_F(PushPullTest, AFailedReadSaysWhy) {
    auto units = Find(*doc_, TableRow("system_config", -1), "flow_rate_units");
    const std::string who = "Unable to read System Directory " + units.param->GetDisplayName() +
                            " (DV system_config flow_rate_units )";
    const std::pair<FakeAnswer, std::string> cases[] = {
        {{kCommRejected, "", 1}, " : " + ReplyTextFor(1)},
        {{kCommTimeout, "", 0}, " : Timeout waiting for response"},
        {{kCommProtocolError, "", 0}, " : Protocol error in response"},
    };
    // From case to case, only the text after the command in parentheses changes.
    for (const auto& [answer, reason] : cases) {
        host_->logLines.clear();
        host_->answer = [&](int, const std::string& command) {
            if (command == "DV system_config flow_rate_units ") return answer;
            return host_->Default(command);
        };
        ASSERT_EQ(UploadDataValues(*host_, *units.subdirectory, &progress_), 1);
        ASSERT_FALSE(host_->logLines.empty());
        EXPECT_EQ(host_->logLines[0], who + reason);
    }
}

// The controller's value is what the document must hold after a pull, even
// beyond the dictionary's limits: refusing it would let the next push write
// the older value back. A reply that is not a number of the column's type
// is still refused.
TEST_F(PushPullTest, PulledValuesBeyondLimitsAreKeptAndNamed) {
    struct Case {
        const char* table;
        const char* column;
        const char* word;
        bool stored;
        const char* logTail;  // after "<directory> <parameter>"; empty for no line
    };
    // A number outside the limits is stored and named in a line, a number inside them adds no
    // line, and a reply that is not a whole number keeps the old value with "Value not valid".
    const Case cases[] = {
        {"recipe_config", "recipe_host_code", "12345", true, ": 12345 (limits 0 to 9999)"},
        {"system_config", "program_mode_timeout", "-1", true, ": -1 (limits 0 to 120)"},
        {"system_config", "gmt_offset", "14.5", true, ": 14.5 (limits -12 to 14)"},
        {"system_config", "program_mode_timeout", "60", true, ""},
        {"system_config", "gmt_offset", "-3.5", true, ""},
        // An integer column takes whole numbers only.
        {"system_config", "program_mode_timeout", "1.5", false, "Value not valid"},
        {"system_config", "program_mode_timeout", "1e2", false, "Value not valid"},
        {"system_config", "program_mode_timeout", "99999999999999999999", false, "Value not valid"},
        {"system_config", "program_mode_timeout", "abc", false, "Value not valid"},
    };
    for (const Case& c : cases) {
        auto at = Find(*doc_, TableRow(c.table, 0), c.column);
        ASSERT_TRUE(at.param) << c.column;
        // Each case starts from "7", so a refused reply shows as "7" still being held.
        at.param->SetValue("7", 0);
        const std::string word = c.word;
        const std::string column = c.column;
        host_->answer = [&](int, const std::string& command) {
            if (command.rfind("DV ", 0) == 0 && command.find(" " + column + " ") != std::string::npos)
                return FakeAnswer{0, command + word, 0};
            return host_->Default(command);
        };
        host_->logLines.clear();
        ASSERT_EQ(UploadDataValues(*host_, *at.subdirectory, &progress_), 1) << c.word;
        EXPECT_EQ(at.param->GetValue(0), c.stored ? c.word : "7") << c.column << " " << c.word;
        const std::string who = at.directory->DisplayName() + " " + at.param->GetDisplayName();
        std::vector<std::string> expected;
        // A stored value outside the limits gives "Value out of range" with the limits. A refused
        // one gives "Unable to read" with the DV command that BuildCommand builds.
        if (c.stored && *c.logTail) expected.push_back("Value out of range for " + who + c.logTail);
        if (!c.stored) {
            std::string command;
            BuildCommand(command, kCmdReadValue, c.table, c.column, 0, {});
            expected.push_back("Unable to read " + who + " (" + command + ") : " + c.logTail);
        }
        EXPECT_EQ(host_->logLines, expected) << c.column << " " << c.word;
    }

    // The previous generation's pull keeps such a value the same way.
    doc_->SetControllerModel(kControllerModelPrevious);
    // In the previous model the layout is read through program codes, replied to as "PV CF 001
    // <value>".
    CSubdirectory& layout = *doc_->GetLoadArmLayoutDirectory()->GetFirstSubdirectory();
    CParam* arms = Find(*doc_, TableRow("load_arm_layout", -1), "num_physical_arms").param;
    // An empty reply is no number either.
    for (const auto& [word, stored] : {std::pair{"9", true}, std::pair{"2.5", false}, std::pair{"", false}}) {
        arms->SetValue("2", 0);
        host_->logLines.clear();
        // An empty word gives a reply that holds the code and nothing after it.
        const std::string reply = *word ? std::string("PV CF 001 ") + word : std::string("PV CF 001");
        host_->answer = [&](int, const std::string& command) {
            if (command.rfind("PV CF 001 ", 0) == 0) return FakeAnswer{0, reply, 0};
            // Every other program code is refused with 14, so only the first line, for
            // num_physical_arms, is checked.
            return FakeAnswer{kCommRejected, "", 14};
        };
        ASSERT_EQ(UploadProgramCodes(*host_, layout, nullptr), 1);
        EXPECT_EQ(arms->GetValue(0), stored ? word : "2") << word;
        ASSERT_FALSE(host_->logLines.empty());
        const std::string who = doc_->GetLoadArmLayoutDirectory()->DisplayName() + " " + arms->GetDisplayName();
        // 9 lies outside 1 to 6 and is kept with its line, 2.5 is refused, and an empty reply says
        // that it holds no value.
        EXPECT_EQ(host_->logLines[0], stored  ? "Value out of range for " + who + ": 9 (limits 1 to 6)"
                                      : *word ? "Unable to read " + who + "  : Value not valid"
                                              : "Unable to read " + who + "  : the reply holds no value")
            << word;
    }
}

TEST_F(PushPullTest, PullLeavesClockAndNumberColumnsWhileLogging) {
    // Even with the communication log on, the clock columns are not read.
    host_->commLog = true;
    auto clock = Find(*doc_, TableRow("system_config", -1), "date_entry");
    ASSERT_EQ(UploadDataValues(*host_, *clock.subdirectory, &progress_), 1);
    for (const auto& c : host_->Commands()) {
        EXPECT_EQ(c.find("date_entry"), std::string::npos);
        EXPECT_EQ(c.find("clock_entry"), std::string::npos);
    }
    host_->sent.clear();
    // Row 3 is recipe 1, injector 4, read as "01 04". The row-number column inj_no is not read.
    ASSERT_EQ(UploadDataValues(*host_, *doc_->GetRecipeInjDirectory()->GetSubdirectory(3), &progress_), 1);
    EXPECT_TRUE(Matching("inj_no").empty());
    EXPECT_FALSE(Matching("DV recipe_inj_config inj_vol 01 04 ").empty());
}

TEST_F(PushPullTest, ProgramCodePushAndPull) {
    doc_->SetControllerModel(kControllerModelPrevious);
    CDirectory* layout = doc_->GetLoadArmLayoutDirectory();
    CSubdirectory& s = *layout->GetFirstSubdirectory();
    auto arms = Find(*doc_, TableRow("load_arm_layout", -1), "num_physical_arms").param;
    arms->SetValue("2", 0);
    // The first command is the code word followed by the value: "PC CF 001 2".
    ASSERT_EQ(DownloadProgramCodes(*host_, s, &progress_), 1);
    ASSERT_FALSE(host_->sent.empty());
    EXPECT_EQ(host_->sent[0].command, "PC CF 001 2");
    for (const auto& c : host_->sent) EXPECT_EQ(c.command.substr(0, 6), "PC CF ") << c.command;

    // Tags and row numbers are not program parameters.
    host_->sent.clear();
    // The tag text of pulse-in row 1 appears in no command, yet other values are sent.
    ASSERT_EQ(DownloadProgramCodes(*host_, *doc_->GetPulseInDirectory()->GetSubdirectory(1), &progress_), 1);
    EXPECT_TRUE(Matching("PULSE IN").empty());
    EXPECT_FALSE(host_->sent.empty());

    // A refusal is a line; another failure asks Abort, Retry or Ignore.
    host_->sent.clear();
    int calls = 0;
    // Call 1 is refused with code 3, calls 2 and 3 time out, and the rest answer OK.
    host_->answer = [&](int, const std::string&) {
        ++calls;
        if (calls == 1) return FakeAnswer{kCommRejected, "", 3};
        if (calls == 2 || calls == 3) return FakeAnswer{kCommTimeout, "", 0};
        return FakeAnswer{0, "OK", 0};
    };
    host_->reportAnswers = {IDRETRY, IDIGNORE};
    ASSERT_EQ(DownloadProgramCodes(*host_, s, &progress_), 1);
    // Only the refusal is logged. The first timeout is retried with the same command, and the
    // second is ignored, moving on to the next code.
    ASSERT_EQ(host_->logLines.size(), 1u);
    EXPECT_EQ(host_->logLines[0], "Unable to Program " + layout->DisplayName() + " " + arms->GetDisplayName() +
                                      " to 2 : " + ReplyTextFor(3));
    EXPECT_EQ(host_->sent[1].command, host_->sent[2].command) << "Retry sends the value again";
    EXPECT_NE(host_->sent[2].command, host_->sent[3].command);

    host_->answer = [](int, const std::string&) { return FakeAnswer{kCommTimeout, "", 0}; };
    host_->reportAnswers = {IDABORT};
    // When every command times out, Abort at the first box ends the push with 0.
    EXPECT_EQ(DownloadProgramCodes(*host_, s, &progress_), 0);

    // Pull: the words after the code are the value; a refusal keeps the old one.
    host_->sent.clear();
    host_->logLines.clear();
    // PV CF 001 replies "4". Every other code is refused with 14, keeps its value and logs a line.
    host_->answer = [](int, const std::string& command) {
        if (command.rfind("PV CF 001 ", 0) == 0) return FakeAnswer{0, "PV CF 001 4", 0};
        return FakeAnswer{kCommRejected, "", 14};
    };
    auto second = Find(*doc_, TableRow("load_arm_layout", -1), "arm1_config").param;
    const std::string kept = second->GetValue(0);
    ASSERT_EQ(PullSubdirectory(*host_, s, &progress_), 1);
    EXPECT_EQ(arms->GetValue(0), "4");
    EXPECT_EQ(second->GetValue(0), kept);
    EXPECT_EQ(host_->logLines[0], "Unable to read " + layout->DisplayName() + " " + second->GetDisplayName() +
                                      "  : " + ReplyTextFor(14));

    // A command that cannot be sent ends the pull after telling the user.
    host_->answer = [](int, const std::string&) { return FakeAnswer{TransferHost::kNotSent, "", 0}; };
    // A command that cannot be sent ends UploadProgramCodes with 0 and one reported text naming
    // the parameter.
    host_->reported.clear();
    EXPECT_EQ(UploadProgramCodes(*host_, s, &progress_), 0);
    ASSERT_EQ(host_->reported.size(), 1u);
    EXPECT_EQ(host_->reported[0], "Error in transmission of " + arms->GetDisplayName());
}

TEST_F(PushPullTest, AColumnWithoutProgramCodeStopsWithOneBox) {
    doc_->SetControllerModel(kControllerModelPrevious);
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    CDirectory* bay = doc_->GetBayADirectory();
    ASSERT_TRUE(bay);
    const std::string text = "Error: the table name " + bay->TableName() + " could not be identified...";
    struct Case {
        const char* name;
        int (*walk)(TransferHost&, CSubdirectory&, IProgress*);
    };
    for (const Case& c : {Case{"push", DownloadProgramCodes}, Case{"pull", UploadProgramCodes}}) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        host_->sent.clear();
        // Fills empty values with "1", so no parameter is skipped for being empty and each walk
        // reaches the table lookup.
        for (CParam& p : bay->GetFirstSubdirectory()->Params())
            if (p.GetValue(0).empty()) p.SetValue("1", 0);
        // Both walks stop before sending anything and show exactly one MB_OK box that is not
        // plain.
        EXPECT_EQ(c.walk(*host_, *bay->GetFirstSubdirectory(), &progress_), 0);
        EXPECT_TRUE(host_->sent.empty());
        ASSERT_EQ(messages.Requests().size(), 1u);
        EXPECT_EQ(messages.Requests()[0].text, text);
        EXPECT_EQ(messages.Requests()[0].type, static_cast<unsigned>(MB_OK));
        EXPECT_FALSE(messages.Requests()[0].plain);
    }
}

}  // namespace
}  // namespace ferrolyn
