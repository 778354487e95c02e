/*
 * Tests how ParamRows turns a subdirectory into list rows. It covers numbered link rows for
 * repeated blocks, one value row per slot, and program codes looked up through ParamCodeCache from
 * an in-memory var_param_codes table. It also covers level and value text for single parameters,
 * the fill memory compared before a list is refilled, and the cache's own quoting, binding,
 * reloading and single error report. After each BuildParamRows call, the tests read TableList and
 * Index to see which tables and index the cache was last loaded for.
 */
#include <gtest/gtest.h>

#include "SyntheticConfig.h"
#include "model/CDbSQLite.h"
#include "model/ParamCodeCache.h"
#include "base/Messages.h"
#include "views/ParamRows.h"

namespace ferrolyn {
namespace {

class ParamRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each fixture opens a fresh in-memory database, so the rows inserted below are all the
        // table holds.
        ASSERT_TRUE(db.Open(":memory:"));
        ASSERT_TRUE(db.Execute(
            "CREATE TABLE var_param_codes (table_name TEXT, column_name TEXT, category INTEGER, code INTEGER, "
            "index_value INTEGER)"));
        // Alarm index k + 1 gets code 100 + k + 1, so 0-based block k expects code 101 + k.
        for (int k = 1; k <= 10; ++k)
            ASSERT_TRUE(db.Execute("INSERT INTO var_param_codes VALUES ('user_alarm_config', 'alarm_text', 0, " +
                                   std::to_string(100 + k) + ", " + std::to_string(k) + ")"));
        // Code 7 is expected back as 007, zero-padded to three digits; the cache test below shows
        // 1234 kept whole.
        ASSERT_TRUE(db.Execute("INSERT INTO var_param_codes VALUES ('system_config', 'sys_c1', 0, 7, 1)"));
        ASSERT_TRUE(db.Execute("INSERT INTO var_param_codes VALUES ('feature_config', 'max_arms', 0, 42, 1)"));
        ASSERT_TRUE(db.Execute("INSERT INTO var_param_codes VALUES ('pulse_in_config', 'pulse_type', 0, 5, 3)"));
        // CodeSource holds pointers to the fixture's cache and database, which are members and
        // outlive each test body.
        codes = {&cache, &db};
    }
    test::SyntheticConfig config;
    CDbSQLite db;
    ParamCodeCache cache;
    CodeSource codes;
};

TEST_F(ParamRowsTest, UserAlarmsListTenNumberedBlocksWithTheirCodes) {
    CSubdirectory* first = config.WellKnown()[kSlotUserAlarm]->GetFirstSubdirectory();
    std::vector<ParamListRow> rows = BuildParamRows(first, 0, false, codes);
    // Ten blocks of three rows each. Row 3k is a link titled by block number, and row 3k+2 is the
    // alarm text, whose slot, value and code all follow k.
    ASSERT_EQ(rows.size(), 30u);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const ParamListRow& link = rows[static_cast<size_t>(3 * k)];
        EXPECT_EQ(link.description, "User Alarm - " + std::to_string(k + 1));
        EXPECT_TRUE(link.link);
        EXPECT_EQ(link.value, "");
        const ParamListRow& text = rows[static_cast<size_t>(3 * k + 2)];
        EXPECT_EQ(text.slot, k);
        EXPECT_EQ(text.value, std::to_string(k));
        EXPECT_EQ(text.code, std::to_string(101 + k));
        // EditSlotOfRow maps a row index back to its slot: row 3k+2 gives slot k.
        EXPECT_EQ(EditSlotOfRow(first, 0, 3 * k + 2), k);
    }
    // After the build, the cache holds the table at index 10, the last block.
    EXPECT_EQ(cache.TableList(), "'user_alarm_config'");
    EXPECT_EQ(cache.Index(), 10);
}

TEST_F(ParamRowsTest, RecipeInjectorsOfTheFourthRecipeReadSlots132To175) {
    CDirectory* inj = config.WellKnown()[kSlotRecipeInj];
    CSubdirectory* s = inj->GetSubdirectory(132);
    std::vector<ParamListRow> rows = BuildParamRows(s, 132, false, codes);
    // 44 injectors times 2 rows (link, then value) gives 88 rows, covering slots 132 to 175. Row
    // 87 therefore maps to slot 175.
    ASSERT_EQ(rows.size(), 88u);
    for (int k = 0; k < 44; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[static_cast<size_t>(2 * k)].description, "Injector - " + std::to_string(k + 1));
        EXPECT_TRUE(rows[static_cast<size_t>(2 * k)].link);
        EXPECT_EQ(rows[static_cast<size_t>(2 * k + 1)].slot, 132 + k);
        EXPECT_EQ(rows[static_cast<size_t>(2 * k + 1)].value, std::to_string(132 + k));
    }
    EXPECT_EQ(EditSlotOfRow(s, 132, 87), 175);
    // The last recipe's block stops where the subdirectories end.
    CSubdirectory* last = inj->GetSubdirectory(inj->GetSubdirectoryCount() - 10);
    EXPECT_EQ(BuildParamRows(last, last->GetIndex(), false, codes).size(), 20u);
}

TEST_F(ParamRowsTest, TableListsAndCodeIndexes) {
    CDirectory* system = config.Find("system_config");
    std::vector<ParamListRow> rows = BuildParamRows(system->GetSubdirectory(1), 0, false, codes);
    // The tables a screen needs depend on the screen, not only the directory: system screen 1 also
    // loads feature_config, while screen 0 loads security_config alone.
    EXPECT_EQ(cache.TableList(), "'system_config', 'feature_config'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, "007");
    BuildParamRows(system->GetSubdirectory(0), 0, false, codes);
    EXPECT_EQ(cache.TableList(), "'security_config'");
    BuildParamRows(config.WellKnown()[kSlotComm]->GetFirstSubdirectory(), 0, false, codes);
    EXPECT_EQ(cache.TableList(), "'comm_config', 'prompt_config'");

    // Pulse inputs take their codes by the subdirectory's position.
    CSubdirectory* third = config.WellKnown()[kSlotPulseIn]->GetSubdirectory(2);
    rows = BuildParamRows(third, 2, false, codes);
    EXPECT_EQ(cache.TableList(), "'pulse_in_config'");
    EXPECT_EQ(cache.Index(), 3);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, "005");
    EXPECT_EQ(rows[0].value, "2");

    // A null subdirectory gives no rows.
    EXPECT_TRUE(BuildParamRows(nullptr, 0, false, codes).empty());
}

TEST_F(ParamRowsTest, LevelsAndValues) {
    // Level 5 lies outside the levels used here. With the flag false, the row shows an empty value
    // and the parameter stays editable. With true, the row has no level text, the call marks p
    // read-only, and the comment starts with Read Only.
    CParam p(2);
    p.SetColumnName("hidden_thing");
    p.displayName = "Hidden";
    p.dataType = kTypeText;
    p.SetSecurityLevel(5);
    p.SetValue("", 0);
    ParamListRow row = MakeParamRow(p, 0, false, "system_config", codes);
    EXPECT_EQ(row.value, "");
    EXPECT_FALSE(p.IsReadOnly());
    row = MakeParamRow(p, 0, true, "system_config", codes);
    EXPECT_EQ(row.level, "");
    EXPECT_TRUE(p.IsReadOnly());
    EXPECT_EQ(row.comment.rfind("Read Only", 0), 0u);

    p.SetSecurityLevel(2);
    // Levels are shown one-based: 2 reads Level 3.
    EXPECT_EQ(MakeParamRow(p, 0, true, "system_config", codes).level, "Level 3");
    p.SetColumnName("date_entry");
    // date_entry shows no level text at any level.
    EXPECT_EQ(LevelText(p), "");

    // Enumerations: a number outside the texts shows itself.
    CParam e(1);
    e.SetColumnName("units");
    e.flags = kParamEnumerated;
    e.maximum = 2;
    e.AddEnumText("GPM");
    e.AddEnumText("LPM");
    e.SetValue("1", 0);
    // Index 1 shows its text. 7 lies beyond the texts and shows as the number. The non-numeric
    // junk shows the first text, GPM.
    EXPECT_EQ(RowValueText(e, 0), "LPM");
    e.SetValue("7", 0);
    EXPECT_EQ(RowValueText(e, 0), "7");
    e.SetValue("junk", 0);
    EXPECT_EQ(RowValueText(e, 0), "GPM");
}

TEST_F(ParamRowsTest, FillMemoryComparesIdsAndIndexes) {
    ListFillMemory memory;
    CDirectory* arm1 = config.Find("arm_config", 0);
    CDirectory* arm2 = config.Find("arm_config", 1);
    // Matching compares the table id and the screen index, so arm 2's screen 1 matches arm 1's
    // screen 1, while another screen or another table does not. A remembered null subdirectory
    // matches null.
    memory.Remember(arm1, arm1->GetSubdirectory(1));
    EXPECT_TRUE(memory.Matches(arm2, arm2->GetSubdirectory(1)));  // same table id, same screen
    EXPECT_FALSE(memory.Matches(arm1, arm1->GetSubdirectory(0)));
    EXPECT_FALSE(memory.Matches(config.Find("system_config"), arm1->GetSubdirectory(1)));
    memory.Remember(arm1, nullptr);
    EXPECT_TRUE(memory.Matches(arm1, nullptr));
}

TEST(ParamCodeCacheTest, QuotesBindsAndReloads) {
    CDbSQLite db;
    ASSERT_TRUE(db.Open(":memory:"));
    ASSERT_TRUE(db.Execute(
        "CREATE TABLE var_param_codes (table_name TEXT, column_name TEXT, category INTEGER, code INTEGER, "
        "index_value INTEGER)"));
    ASSERT_TRUE(db.Execute("INSERT INTO var_param_codes VALUES ('arm_config', 'k', 0, 3, 1)"));
    ASSERT_TRUE(db.Execute("INSERT INTO var_param_codes VALUES ('arm_config', 'k', 0, 1234, 2)"));
    // The doubled quote is SQL escaping, so this row's table name holds one apostrophe.
    ASSERT_TRUE(db.Execute("INSERT INTO var_param_codes VALUES ('it''s', 'q', 0, 9, 1)"));

    EXPECT_EQ(ParamCodeCache::QuoteTableList("arm_config"), "'arm_config'");
    // A bare name gets quoted, and a list already quoted is left as is; SplitTableList strips the
    // quotes and undoes the doubling.
    EXPECT_EQ(ParamCodeCache::QuoteTableList("'a', 'b'"), "'a', 'b'");
    EXPECT_EQ(ParamCodeCache::SplitTableList("'a', 'it''s'"), (std::vector<std::string>{"a", "it's"}));

    ParamCodeCache cache;
    cache.Load(db, "arm_config", 1, true);
    EXPECT_EQ(cache.Get("k"), "003");
    EXPECT_EQ(cache.Get("none"), "");
    // With the reload flag false and the same tables, the cached 003 stays even though index 2
    // holds 1234.
    cache.Load(db, "arm_config", 2, false);  // same tables, no reload: kept
    EXPECT_EQ(cache.Get("k"), "003");
    cache.Load(db, "arm_config", 2, true);
    EXPECT_EQ(cache.Get("k"), "1234");

    // Names are bound: a quote inside a name is data, not SQL.
    cache.Load(db, "it's", 1, true);
    EXPECT_EQ(cache.Get("q"), "009");
    // The text is bound as a name, so it matches no row and the cache ends empty.
    cache.Load(db, "x') OR 1=1 --", 1, true);
    EXPECT_TRUE(cache.Empty());
}

TEST(ParamCodeCacheTest, AFailedQueryIsShownOnceByTheList) {
    test::SyntheticConfig config;
    CDbSQLite db;
    ASSERT_TRUE(db.Open(":memory:"));  // no var_param_codes table
    ParamCodeCache cache;
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);

    // Ten user alarm blocks refill the cache ten times: one box.
    CSubdirectory* first = config.WellKnown()[kSlotUserAlarm]->GetFirstSubdirectory();
    // Without the table every refill fails, yet rows are still built with empty codes, and only
    // one error box is shown.
    const std::vector<ParamListRow> rows = BuildParamRows(first, 0, false, {&cache, &db});
    ASSERT_FALSE(rows.empty());
    for (const ParamListRow& row : rows) EXPECT_EQ(row.code, "");
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].text,
              "Failed to create statement object - error 1 returned from sqlite3_prepare().");
    EXPECT_EQ(messages.Requests()[0].type, static_cast<unsigned>(MB_OK | MB_ICONERROR));
    EXPECT_FALSE(messages.Requests()[0].plain);

    // Neither a second build nor a direct Load adds a message; Load returns an empty code and the
    // cache stays empty.
    BuildParamRows(first, 0, false, {&cache, &db});
    EXPECT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(cache.Load(db, "arm_config", 1, true), "") << "reported once";
    EXPECT_TRUE(cache.Empty());
}

}  // namespace
}  // namespace ferrolyn
