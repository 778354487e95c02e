// Checks the built templates against what the loaders and the other program
// parts take for granted of them without checking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/CDbSQLite.h"
#include "model/CSqlStatement.h"

namespace ferrolyn {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The 25 parameter tables of the template; ConfigurationTablesAndTheirOrder checks that no other
// table has that type.
const std::vector<std::string> kConfigTables = {
    "load_arm_layout", "system_config",     "feature_config",  "prompt_config",  "alarm_config",
    "comm_config",     "inj_sys_config",    "security_config", "arm_config",     "general_purpose",
    "split_arch",      "pulse_in_config",   "pulse_out_config", "dig_in_config",  "dig_out_config",
    "analog_io_config", "user_alarm_config", "serial_port_config", "injector_config", "inj_fc_config",
    "bay_config",      "recipe_config",     "meter_config",    "product_config", "recipe_inj_config"};

// One read-only handle to DefaultTW4.dat in the build folder is opened for the whole suite and
// freed in TearDownTestSuite.
class TemplateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = new CDbSQLite;
        ASSERT_TRUE(db_->OpenReadOnly(std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat"));
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    // Every cell becomes text, with NULL as "<NULL>" so it stays distinct from an empty string.
    static Rows Query(const std::string& sql) {
        Rows rows;
        auto st = db_->CreateStatement(sql);
        while (st->NextRow()) {
            std::vector<std::string> row;
            for (int i = 0; i < st->ColumnCount(); ++i) row.push_back(st->IsNull(i) ? "<NULL>" : st->GetText(i));
            rows.push_back(row);
        }
        return rows;
    }
    static std::string One(const std::string& sql) {
        Rows r = Query(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
    static int Int(const std::string& sql) { return std::stoi(One(sql)); }
    static std::vector<std::string> ColumnsOf(const std::string& table) {
        std::vector<std::string> names;
        for (auto& r : Query("PRAGMA table_info(" + table + ")")) names.push_back(r[1]);
        return names;
    }
    // The parameters that a document shows of a table: those with a
    // description, on a screen (recipe_config needs none), key excluded unless
    // it is a link column.
    static Rows Params(const std::string& table) {
        // The SQL filters only on a nonzero description literal; callers apply the screen and key
        // rules themselves, as the push count does. Fields: 0 var_columns_id, 1 column_name, 2
        // data_type, 3 enumeration_group_id, 4 max_value, 5 min_value, 6 var_security, 7 code, 8
        // description id, 9 help id, 10 significant_digits, 11 radix_location, 12 screen_id, 13
        // editor_mask.
        return Query(
            "SELECT var_columns_id, column_name, data_type, enumeration_group_id, max_value, min_value, "
            "var_security, code, description_literal_id, help_literal_id, significant_digits, radix_location, "
            "screen_id, editor_mask FROM var_columns JOIN core_columns ON column_id = core_columns_id JOIN "
            "core_tables ON core_tables_id = var_columns.table_id WHERE table_name = '" +
            table + "' AND description_literal_id != 0 ORDER BY var_columns_id");
    }
    static int TableId(const std::string& table) {
        return Int("SELECT core_tables_id FROM core_tables WHERE table_name = '" + table + "'");
    }
    static std::vector<std::string> EnumTexts(int group) {
        std::vector<std::string> texts;
        // Texts come in var_enumerations_id order, and later tests take a text's position as its
        // value.
        for (auto& r : Query("SELECT english FROM var_enumerations JOIN core_literals ON enum_literal_id = "
                             "core_literals_id WHERE enum_group = " +
                             std::to_string(group) + " ORDER BY var_enumerations_id"))
            texts.push_back(r[0]);
        return texts;
    }
    static CDbSQLite* db_;
};

CDbSQLite* TemplateTest::db_ = nullptr;

TEST_F(TemplateTest, RevisionAndEncodingOfBothTemplates) {
    EXPECT_EQ(Query("SELECT tarn4_revision, ferrolyn_revision FROM core_revisions"),
              (Rows{{"68352", "68352"}}));
    EXPECT_EQ(One("PRAGMA encoding"), "UTF-8");

    // The driver template must hold an empty card_reader table of six plain columns.
    CDbSQLite driver;
    ASSERT_TRUE(driver.OpenReadOnly(std::string(FERROLYN_BINARY_DIR) + "/Default_DriverDB.dat"));
    auto enc = driver.CreateStatement("PRAGMA encoding");
    ASSERT_TRUE(enc->NextRow());
    EXPECT_EQ(enc->GetText(0), "UTF-8");
    auto cols = driver.CreateStatement("PRAGMA table_info(card_reader)");
    std::vector<std::string> got;
    while (cols->NextRow()) {
        std::string name = cols->GetText(1);
        got.push_back(name + " " + cols->GetText(2));
        // Fields 3, 4 and 5 of table_info are the NOT NULL flag, the default value and the primary
        // key position.
        EXPECT_EQ(cols->GetInt(3), 0) << "no NOT NULL";
        EXPECT_TRUE(cols->IsNull(4)) << "no default";
        EXPECT_EQ(cols->GetInt(5), 0) << "no key";
    }
    EXPECT_EQ(got, (std::vector<std::string>{"id_number TEXT", "hid_num INTEGER", "pin INTEGER", "field_1 TEXT",
                                             "field_2 TEXT", "field_3 TEXT"}));
    // The driver template ships with no card rows and no index anywhere in the file.
    auto count = driver.CreateStatement("SELECT (SELECT COUNT(*) FROM card_reader), (SELECT COUNT(*) FROM "
                                        "sqlite_master WHERE type = 'index')");
    ASSERT_TRUE(count->NextRow());
    EXPECT_EQ(count->GetInt(0), 0);
    EXPECT_EQ(count->GetInt(1), 0);
}

TEST_F(TemplateTest, DictionaryTablesHaveTheColumnsInTheOrderTheLoadersRead) {
    // The loaders read these tables by position, so moving or inserting a column here would shift
    // every field they take.
    EXPECT_EQ(ColumnsOf("var_columns"),
              (std::vector<std::string>{"var_columns_id", "column_id", "table_id", "screen_id", "screen_index",
                                        "description_literal_id", "help_literal_id", "enumeration_group_id",
                                        "units_of_measure_id", "significant_digits", "radix_location", "max_value",
                                        "min_value", "var_security", "editor_mask", "code", "comment"}));
    auto lits = ColumnsOf("core_literals");
    ASSERT_EQ(lits.size(), 4u);
    EXPECT_EQ(lits[0], "core_literals_id");
    EXPECT_EQ(lits[2], "english");
    EXPECT_EQ(lits[3], "user");
    EXPECT_EQ(ColumnsOf("core_tables"), (std::vector<std::string>{"core_tables_id", "table_name", "max_rows",
                                                                  "table_type", "database_name"}));
    EXPECT_EQ(ColumnsOf("core_columns"),
              (std::vector<std::string>{"core_columns_id", "table_id", "column_name", "data_type"}));
    EXPECT_EQ(ColumnsOf("doc_config"), (std::vector<std::string>{"key", "value"}));
    EXPECT_EQ(ColumnsOf("core_table_row_desc_lits"),
              (std::vector<std::string>{"table_id", "literal_id_1", "literal_id_2", "literal_id_3"}));
    for (const char* t : {"core_languages", "var_enumerations", "var_screens", "var_security", "table_lits",
                          "var_param_codes"})
        EXPECT_FALSE(ColumnsOf(t).empty()) << t;
    EXPECT_EQ(One("SELECT column_name FROM core_languages"), "english");
    // The first literal is a placeholder: the translation document passes over it.
    EXPECT_EQ(Query("SELECT core_literals_id, english, user FROM core_literals LIMIT 1"), (Rows{{"0", "", ""}}));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM core_literals WHERE english IS NULL OR user IS NULL OR lit_source IS "
                  "NULL"),
              0);
    // Literal ids must fit in 16 bits.
    EXPECT_EQ(Int("SELECT MAX(core_literals_id) FROM core_literals") <= 65535, true);
}

TEST_F(TemplateTest, DocConfigHoldsTheElevenLinkDefaults) {
    // The query has no ORDER BY, so the comparison depends on the order in which SQLite returns
    // the rows as well as on their values.
    EXPECT_EQ(Query("SELECT key, value FROM doc_config"),
              (Rows{{"ComPort", "0"},
                    {"ComAddress", "1"},
                    {"Arm1Address", "1"},
                    {"Arm2Address", "2"},
                    {"Arm3Address", "3"},
                    {"Arm4Address", "4"},
                    {"Arm5Address", "5"},
                    {"Arm6Address", "6"},
                    {"IPAddress", "-1062731775"},
                    {"ComProtocol", "1"},
                    {"CommPortSettings", "38400,N,8,1"}}));
}

// An unprefixed name is ambiguous in SQLite when two joined tables both have it. owners counts how
// many tables of each join hold each column name, and each listed name must be held by exactly
// one, so a name that no table has also fails.
TEST_F(TemplateTest, UnprefixedColumnsOfTheJoinedQueriesBelongToOneTable) {
    struct Join {
        std::vector<std::string> tables;
        std::vector<std::string> names;
    };
    const std::vector<std::string> paramNames = {
        "var_columns_id", "column_id",      "english",          "enumeration_group_id", "description_literal_id",
        "help_literal_id", "units_of_measure_id", "significant_digits", "radix_location", "max_value",
        "min_value",      "data_type",      "column_name",      "table_name",           "max_rows",
        "var_security",   "code",           "comment",          "editor_mask",          "table_type",
        "core_tables_id", "core_columns_id", "core_literals_id"};
    std::vector<std::string> withScreens = paramNames;
    // The join that brings in var_screens may also use that table's names unprefixed.
    withScreens.insert(withScreens.end(), {"var_screens_id", "var_num", "screen_id", "screen_index", "screen_lit_id"});
    const std::vector<Join> joins = {
        {{"var_columns", "core_columns", "core_tables", "core_literals"}, paramNames},
        {{"var_columns", "core_columns", "core_tables", "core_literals", "var_screens"}, withScreens},
        {{"var_screens", "var_columns", "core_literals"},
         {"english", "var_screens_id", "var_num", "table_id", "screen_id", "screen_index"}},
        {{"core_literals", "core_table_row_desc_lits"},
         {"english", "table_id", "core_literals_id", "literal_id_1", "literal_id_2", "literal_id_3"}},
        {{"core_literals", "var_enumerations"}, {"english", "core_literals_id", "enum_group", "enum_literal_id"}},
        {{"var_columns", "table_lits", "core_tables"}, {"core_tables_id", "table_name", "table_type", "max_rows",
                                                       "editor_mask"}},
    };
    for (const auto& j : joins) {
        std::map<std::string, int> owners;
        for (const auto& t : j.tables)
            for (const auto& c : ColumnsOf(t)) ++owners[c];
        for (const auto& n : j.names) EXPECT_EQ(owners[n], 1) << n << " in a join of " << j.tables.front();
    }
}

TEST_F(TemplateTest, ConfigurationTablesAndTheirOrder) {
    std::map<std::string, int> ids;
    for (const auto& t : kConfigTables) {
        // Each listed table must be a pDB parameters table, and since there are exactly 25 such
        // tables, the list above covers them all.
        EXPECT_EQ(Query("SELECT table_type, database_name FROM core_tables WHERE table_name = '" + t + "'"),
                  (Rows{{"parameters", "pDB"}}))
            << t;
        ids[t] = TableId(t);
    }
    EXPECT_EQ(Int("SELECT COUNT(*) FROM core_tables WHERE table_type = 'parameters'"), 25);
    // Table ids must stay within 1 to 255.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM core_tables WHERE core_tables_id < 1 OR core_tables_id > 255"), 0);
    EXPECT_EQ(One("SELECT table_name FROM core_tables ORDER BY core_tables_id LIMIT 1"), "load_arm_layout");
    // Only these relative id orders are required, not the order of kConfigTables.
    EXPECT_LT(ids["system_config"], ids["alarm_config"]);
    EXPECT_LT(ids["system_config"], ids["inj_sys_config"]);
    EXPECT_LT(ids["arm_config"], ids["recipe_config"]);
    EXPECT_LT(ids["comm_config"], ids["prompt_config"]);
    EXPECT_GT(ids["feature_config"], ids["system_config"]);
    // Neither "core" nor "var" in a table name: the loaders filter on both.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM core_tables WHERE table_name LIKE '%core%' OR table_name LIKE '%var%'"),
              0);

    // These counts match the key formulas checked below, e.g. meter_config 36 = 6 arms × 6 meters
    // and recipe_inj_config 2200 = 50 recipes × 44 injectors.
    const std::map<std::string, int> rows = {{"arm_config", 6},      {"meter_config", 36},     {"product_config", 36},
                                             {"bay_config", 2},      {"recipe_config", 50},    {"recipe_inj_config", 2200},
                                             {"user_alarm_config", 10}, {"serial_port_config", 4}, {"inj_fc_config", 4},
                                             {"injector_config", 44}};
    for (const auto& [t, n] : rows)
        EXPECT_EQ(Int("SELECT max_rows FROM core_tables WHERE table_name = '" + t + "'"), n) << t;
    EXPECT_GE(Int("SELECT max_rows FROM core_tables WHERE table_name = 'dig_in_config'"), 43);
}

TEST_F(TemplateTest, ValueTablesHoldEveryRowInKeyOrderWithoutNulls) {
    for (const auto& t : kConfigTables) {
        SCOPED_TRACE(t);
        // Columns in core_columns order, the key first.
        std::vector<std::string> dict;
        // A table's columns must match core_columns in id order, so its row shape and its
        // dictionary entries cannot drift apart.
        for (auto& r : Query("SELECT column_name FROM core_columns WHERE table_id = " + std::to_string(TableId(t)) +
                             " ORDER BY core_columns_id"))
            dict.push_back(r[0]);
        EXPECT_EQ(ColumnsOf(t), dict);
        ASSERT_FALSE(dict.empty());
        EXPECT_EQ(dict.front(), t + "_id");
        const int maxRows = Int("SELECT max_rows FROM core_tables WHERE table_name = '" + t + "'");
        // With no ORDER BY, keys must come back as 1, 2, … max_rows in the order the table yields
        // them, one row per key and none missing.
        Rows keys = Query("SELECT " + t + "_id FROM " + t);
        ASSERT_EQ(static_cast<int>(keys.size()), maxRows);
        // An ASSERT here ends the whole test, so the tables after a failing one go unchecked.
        for (int i = 0; i < maxRows; ++i) ASSERT_EQ(keys[i][0], std::to_string(i + 1));
        // The leading "WHERE 0" lets every column append " OR c IS NULL" the same way, e.g. "WHERE
        // 0 OR a IS NULL OR b IS NULL".
        std::string nulls = "SELECT COUNT(*) FROM " + t + " WHERE 0";
        for (const auto& c : dict) nulls += " OR " + c + " IS NULL";
        EXPECT_EQ(Int(nulls), 0);
    }
    // Keys follow the index columns: recipe 2, injector 3 is row (2 - 1) × 44 + 3 = 47, and arm 2,
    // meter 3 below is row (2 - 1) × 6 + 3 = 9.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM recipe_inj_config WHERE recipe_inj_config_id != (recipe_no - 1) * 44 + "
                  "inj_no"),
              0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM meter_config WHERE meter_config_id != (arm_no - 1) * 6 + mtr_no"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM product_config WHERE product_config_id != (arm_no - 1) * 6 + prd_no"), 0);
}

TEST_F(TemplateTest, IndexColumnsGiveTheDimensions) {
    // Lists which of the five index names a table has, in core_columns order.
    auto indexes = [&](const std::string& t) {
        std::vector<std::string> names;
        for (auto& r : Query("SELECT column_name FROM core_columns WHERE table_id = " + std::to_string(TableId(t)) +
                             " AND column_name IN ('arm_no', 'prd_no', 'recipe_no', 'inj_no', 'mtr_no') ORDER BY "
                             "core_columns_id"))
            names.push_back(r[0]);
        return names;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(indexes("arm_config"), (V{"arm_no"}));
    EXPECT_EQ(indexes("meter_config"), (V{"arm_no", "mtr_no"}));
    EXPECT_EQ(indexes("product_config"), (V{"arm_no", "prd_no"}));
    EXPECT_EQ(indexes("recipe_config"), (V{"recipe_no"}));
    EXPECT_EQ(indexes("recipe_inj_config"), (V{"recipe_no", "inj_no"}));
    EXPECT_EQ(indexes("batch_data"), (V{"arm_no", "recipe_no"}));
    EXPECT_EQ(indexes("batch_product_data"), (V{"arm_no", "prd_no"}));
    EXPECT_EQ(indexes("system_config"), V{});
    for (const char* t : {"arm_live_data", "trans_arm_data", "trans_bay_data", "batch_setup", "product_live_data",
                          "product_nonresets", "recipe_nonresets", "recipe_profile", "Bool_product_alarms",
                          "Bool_dig_in_status", "Bool_dig_out_status", "prove", "prove_inj", "prove_run"})
        EXPECT_GT(TableId(t), 0) << t;
    EXPECT_EQ(Int("SELECT COUNT(*) FROM core_columns JOIN core_tables ON table_id = core_tables_id WHERE "
                  "table_name = 'trans_arm_data' AND column_name IN ('tran_iv', 'tran_gv', 'tran_gst')"),
              3);
}

TEST_F(TemplateTest, KeyLinkAndIndexColumnsAloneCarryIdAndNo) {
    // Columns whose names the previous generation fixed are the exceptions.
    const std::set<std::string> fixedNames = {"tag_id", "product_id"};
    // ESCAPE makes "\_" a literal underscore, since a bare "_" in LIKE matches any character; the
    // query finds every column whose name contains "_id" or "_no".
    for (auto& r : Query("SELECT table_name, column_name, description_literal_id FROM core_columns JOIN core_tables "
                         "ON core_columns.table_id = core_tables_id JOIN var_columns ON column_id = core_columns_id WHERE "
                         "column_name LIKE '%\\_id%' ESCAPE '\\' OR column_name LIKE '%\\_no%' ESCAPE '\\'")) {
        const std::string& t = r[0];
        const std::string& c = r[1];
        const bool key = c == t + "_id";
        const bool index = c == "arm_no" || c == "mtr_no" || c == "prd_no" || c == "recipe_no" || c == "inj_no";
        // Such a column must be its table's key, one of the five index columns or a fixed name,
        // e.g. arm_config.tag_id.
        EXPECT_TRUE(key || index || fixedNames.count(c)) << t << "." << c;
    }
}

TEST_F(TemplateTest, OneVarColumnPerColumnAndTheFixedIds) {
    EXPECT_EQ(Int("SELECT COUNT(*) FROM core_columns"), Int("SELECT COUNT(*) FROM var_columns"));
    // Joined on both column and table, the distinct column ids equal the core column count; with
    // the equal totals above, each core column has one var_columns row in its own table.
    EXPECT_EQ(Int("SELECT COUNT(DISTINCT column_id) FROM var_columns JOIN core_columns ON column_id = "
                  "core_columns_id AND core_columns.table_id = var_columns.table_id"),
              Int("SELECT COUNT(*) FROM core_columns"));
    EXPECT_EQ(Int("SELECT MAX(var_columns_id) FROM var_columns") <= 65535, true);
    // The document's load leaves out column 1673: it must never be a parameter.
    EXPECT_EQ(Query("SELECT description_literal_id, editor_mask, screen_id FROM var_columns WHERE column_id = 1673"),
              (Rows{{"0", "0", "0"}}));
    EXPECT_EQ(Query("SELECT table_name, column_name FROM var_columns JOIN core_columns ON column_id = "
                    "core_columns_id JOIN core_tables ON core_tables_id = var_columns.table_id WHERE "
                    "var_columns_id = 673"),
              (Rows{{"recipe_inj_config", "inj_no"}}));
    auto id = [&](const std::string& c) {
        return Int("SELECT var_columns_id FROM var_columns JOIN core_columns ON column_id = core_columns_id WHERE "
                   "column_name = '" +
                   c + "'");
    };
    // Per-arm columns step by 3 ids per arm, e.g. arm3_config is arm1_config + 6, so the config,
    // product count and ratio columns interleave arm by arm.
    for (int k = 1; k < 6; ++k) {
        const std::string arm = "arm" + std::to_string(k + 1);
        EXPECT_EQ(id(arm + "_config"), id("arm1_config") + 3 * k);
        EXPECT_EQ(id(arm + "_num_prds"), id("arm1_num_prds") + 3 * k);
        EXPECT_EQ(id(arm + "_ratio_prds"), id("arm1_ratio_prds") + 3 * k);
    }
    Rows prompts = Params("prompt_config");
    ASSERT_FALSE(prompts.empty());
    // Params orders by var_columns_id, so these are the first and last prompt parameters.
    EXPECT_EQ(prompts.front()[1], "prompt_mode");
    EXPECT_EQ(prompts.back()[1], "prompt_length_5");
}

TEST_F(TemplateTest, EveryEditableColumnIsFullyDescribed) {
    // Fields: 0 table, 1 column, 2 data_type, 3 enumeration group, 4 max, 5 min, 6 security, 7
    // code, 8 description id, 9 help id, 10 significant digits, 11 radix, 12 editor mask, 13
    // description text, 14 help text.
    Rows rows = Query(
        "SELECT table_name, column_name, data_type, enumeration_group_id, max_value, min_value, var_security, code, "
        "description_literal_id, help_literal_id, significant_digits, radix_location, editor_mask, "
        "(SELECT english FROM core_literals WHERE core_literals_id = description_literal_id), "
        "(SELECT english FROM core_literals WHERE core_literals_id = help_literal_id) "
        "FROM var_columns JOIN core_columns ON column_id = core_columns_id JOIN core_tables ON core_tables_id = "
        "var_columns.table_id WHERE editor_mask != 0");
    int editableConfig = 0;
    for (auto& r : rows) {
        SCOPED_TRACE(r[0] + "." + r[1]);
        EXPECT_NE(r[8], "0");
        EXPECT_FALSE(r[13].empty()) << "description";
        EXPECT_FALSE(r[14].empty()) << "help";
        EXPECT_NE(r[13], "-");
        // std::stod throws if a limit is NULL, which Query shows as "<NULL>".
        const double maxValue = std::stod(r[4]), minValue = std::stod(r[5]);
        if (r[2] == "FLOAT") {
            // For FLOAT, significant_digits - radix_location - 1 must not go negative: 5 digits
            // with radix 4 pass, radix 5 fails.
            EXPECT_GE(std::stoi(r[10]) - std::stoi(r[11]) - 1, 0);
        }
        if (r[2] == "TEXT" || r[2] == "IPv4") {
            EXPECT_LE(maxValue, 119.0);
        }
        const bool isConfig = std::find(kConfigTables.begin(), kConfigTables.end(), r[0]) != kConfigTables.end();
        // The checks below apply only to the 25 parameter tables.
        if (!isConfig) continue;
        ++editableConfig;
        // The value must be bounded either by an enumeration group or by a range with max above
        // min.
        EXPECT_TRUE(r[3] != "0" || maxValue > minValue) << "limits or an enumeration";
        const int sec = std::stoi(r[6]);
        EXPECT_TRUE(sec >= 1 && sec <= 6);
        // Tag columns and inj_no need no program code.
        const bool tagOrLink = r[1].find("_tag") != std::string::npos || r[1] == "inj_no";
        if (!tagOrLink) {
            EXPECT_FALSE(r[7].empty()) << "program code";
        }
    }
    // The lower bounds guard against a template that would pass by being nearly empty.
    EXPECT_GE(editableConfig, 700);
    EXPECT_GE(Int("SELECT COUNT(*) FROM core_literals"), 1500);
}

TEST_F(TemplateTest, PushAllOfTheTemplateSendsAtLeastEightThousandValues) {
    // A value is sent when the document shows the parameter, its level is not
    // hidden and the value is not empty.
    long long commands = 0;
    for (const auto& t : kConfigTables) {
        for (auto& p : Params(t)) {
            const std::string& column = p[1];
            // Security level 6 counts as hidden here, and date_entry and clock_entry are never
            // sent.
            if (p[6] == "6" || column == "date_entry" || column == "clock_entry") continue;
            // Off-screen parameters are skipped except in recipe_config.
            if (p[12] == "0" && t != "recipe_config") continue;
            if (column == t + "_id") continue;  // link columns carry no value
            if (p[2] == "SHA256") continue;
            // Each kept parameter adds one command per row with a non-empty value; "!= ''" also
            // leaves NULLs uncounted.
            commands += Int("SELECT COUNT(*) FROM " + t + " WHERE " + column + " != ''");
        }
    }
    EXPECT_GE(commands, 8000);
}

TEST_F(TemplateTest, ScreensFitTheDirectoriesThatShowThem) {
    // No screen may have two columns at screen_index 1, and the count below makes every screen in
    // use have one, so each screen has exactly one first column.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM (SELECT screen_id FROM var_columns WHERE screen_id != 0 AND screen_index = "
                  "1 GROUP BY screen_id HAVING COUNT(*) != 1)"),
              0);
    EXPECT_EQ(Int("SELECT COUNT(DISTINCT screen_id) FROM var_columns WHERE screen_id != 0"),
              Int("SELECT COUNT(DISTINCT screen_id) FROM var_columns WHERE screen_index = 1 AND screen_id != 0"));
    EXPECT_EQ(One("SELECT english FROM var_screens JOIN core_literals ON screen_lit_id = core_literals_id WHERE "
                  "var_screens_id = 26"),
              "Security Directory");
    // Lists the screens whose first column belongs to the table, as "english#var_screens_id"; the
    // id suffix lets ends_with pick out one screen.
    auto screensOf = [&](const std::string& t) {
        std::vector<std::string> names;
        for (auto& r : Query("SELECT english, var_screens_id FROM var_screens, var_columns, core_literals WHERE "
                             "table_id = " +
                             std::to_string(TableId(t)) +
                             " AND var_columns.screen_id = var_screens.var_screens_id AND var_columns.screen_index = "
                             "1 AND var_screens.screen_lit_id = core_literals.core_literals_id"))
            names.push_back(r[0] + "#" + r[1]);
        return names;
    };
    auto system = screensOf("system_config");
    // Each directory may show only a few screens, and system_config's must include screen 7.
    EXPECT_LE(system.size(), 5u);
    EXPECT_NE(std::find_if(system.begin(), system.end(), [](auto& s) { return s.ends_with("#7"); }), system.end());
    EXPECT_LE(screensOf("arm_config").size(), 4u);
    EXPECT_LE(screensOf("product_config").size(), 5u);
    auto meter = screensOf("meter_config");
    EXPECT_LE(meter.size(), 8u);
    int densitometers = 0, density = 0;
    // The meter screens must include all four densitometer screens and at least one with "Density"
    // in its name.
    for (auto& s : meter) {
        for (const char* d : {"Solartron Densitometer#", "Sarasota Densitometer#", "UGC Densitometer#",
                              "Other Densitometer#"})
            densitometers += s.starts_with(d);
        density += s.find("Density") != std::string::npos;
    }
    EXPECT_EQ(densitometers, 4);
    EXPECT_GE(density, 1);
}

TEST_F(TemplateTest, ParameterOrderOfTheRecipeAndLinkTables) {
    // Keeps only parameters placed on a screen, in var_columns_id order.
    auto names = [&](const std::string& t) {
        std::vector<std::string> n;
        for (auto& p : Params(t))
            if (p[12] != "0") n.push_back(p[1]);
        return n;
    };
    EXPECT_EQ(names("recipe_inj_config"), (std::vector<std::string>{"inj_no", "inj_vol", "inj_rate", "inj_prods"}));
    ASSERT_FALSE(Params("recipe_config").empty());
    // recipe_config is read without the screen filter, so its first described parameter counts.
    EXPECT_EQ(Params("recipe_config").front()[1], "recipe_used");
    // In these link tables the first shown parameter is the key itself.
    for (const char* t : {"user_alarm_config", "serial_port_config", "injector_config", "inj_fc_config"}) {
        auto n = names(t);
        ASSERT_FALSE(n.empty()) << t;
        EXPECT_EQ(n.front(), std::string(t) + "_id");
    }
}

TEST_F(TemplateTest, EnumerationsAndBitMasks) {
    // The self-join finds any pair in one group where the later id has a value no higher than the
    // earlier one; none may exist, so values rise strictly with id.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM var_enumerations a JOIN var_enumerations b ON a.enum_group = b.enum_group "
                  "AND a.var_enumerations_id < b.var_enumerations_id AND a.enum_value >= b.enum_value"),
              0);
    // On a miss it records a failure and returns 14 empty fields.
    auto param = [&](const std::string& t, const std::string& c) {
        for (auto& p : Params(t))
            if (p[1] == c) return p;
        ADD_FAILURE() << t << "." << c;
        return std::vector<std::string>(14);
    };
    // A bit mask's maximum exceeds its text count, and log2(max + 1) gives its bit count, e.g. max
    // 31 gives 5 bits.
    auto maskBits = [&](const std::string& t, const std::string& c) {
        auto p = param(t, c);
        const double maxValue = std::stod(p[4]);
        EXPECT_GT(maxValue, static_cast<double>(EnumTexts(std::stoi(p[3])).size())) << c << " is a bit mask";
        return std::log2(maxValue + 1);
    };
    for (auto& p : Params("alarm_config")) {
        if (p[1] == "clr_able_alarm" || p[1] == "powerfail_alarm" || p[1] == "prog_error_alarm") continue;
        // Every other alarm_config parameter is a 5-bit mask.
        EXPECT_DOUBLE_EQ(maskBits("alarm_config", p[1]), 5) << p[1];
    }
    EXPECT_DOUBLE_EQ(maskBits("recipe_inj_config", "inj_prods"), 6);
    EXPECT_DOUBLE_EQ(maskBits("injector_config", "inj_plumbing"), 7);
    EXPECT_DOUBLE_EQ(maskBits("arm_config", "add_stop_disable"), 44);
    EXPECT_DOUBLE_EQ(maskBits("user_alarm_config", "user_alarm_x_config"), 5);

    // Plain enumerations: the maximum is the highest value.
    for (auto& p : Query("SELECT enumeration_group_id, max_value FROM var_columns WHERE enumeration_group_id != 0")) {
        // Each enumeration's maximum is either count - 1 for a plain list or 2^count - 1 for one
        // bit per text: with 5 texts that is 4 or 31.
        const double maxValue = std::stod(p[1]);
        const double count = static_cast<double>(EnumTexts(std::stoi(p[0])).size());
        EXPECT_TRUE(maxValue == count - 1 || maxValue == std::ldexp(1.0, static_cast<int>(count)) - 1);
    }

    auto dig = EnumTexts(std::stoi(param("dig_in_config", "dig_in_func")[3]));
    ASSERT_GE(dig.size(), 49u);
    // Positions 45 to 48 are the only dig_in_func texts that name a bay.
    for (int v = 45; v <= 48; ++v) EXPECT_NE(dig[v].find("Bay"), std::string::npos) << dig[v];
    for (int v = 0; v < 45; ++v) EXPECT_EQ(dig[v].find("Bay"), std::string::npos) << dig[v];

    auto dens = EnumTexts(std::stoi(param("product_config", "ref_dens_units")[3]));
    for (const char* word : {"API", "Relative Density", "kg/m"})
        EXPECT_TRUE(std::any_of(dens.begin(), dens.end(), [&](auto& s) { return s.find(word) != std::string::npos; }))
            << word;

    auto prog = EnumTexts(std::stoi(param("comm_config", "com_lnk_prog")[3]));
    ASSERT_FALSE(prog.empty());
    EXPECT_EQ(prog[0], "Alarm Clear Only");
    EXPECT_NE(std::find(prog.begin(), prog.end(), "Level 5 Access"), prog.end());
}

TEST_F(TemplateTest, ColumnsThatOtherPartsNameExist) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> named = {
        {"load_arm_layout", {"num_physical_arms", "arm1_config", "arm6_num_prds", "arm6_ratio_prds"}},
        {"system_config",
         {"flow_rate_units", "dens_units", "date_entry", "clock_entry", "firmware_revision", "mac_address",
          "max_arms"}},
        {"comm_config", {"com_lnk_prog", "ip_addr", "netmask", "gateway", "dns_server", "network_printer"}},
        {"prompt_config", {"prompt_mode", "prompts_in_use", "prompt_timeout", "prompt_valid", "prompt_msg_1",
                           "prompt_input_type_3", "prompt_length_5"}},
        {"security_config",
         {"sec_input_1", "sec_input_2", "sec1_in_acc_lev", "sec2_in_acc_lev", "diag_sec_level",
          "set_param_sec_levels", "level1_passcode"}},
        {"alarm_config",
         {"clr_able_alarm", "powerfail_alarm", "prog_error_alarm", "mixrel1_powerfail", "mixrel2_powerfail",
          "mixrel1_diagnostic", "mixrel2_diagnostic", "aicb1_autodetect", "aicb2_autodetect", "aicb1_comm_failed",
          "aicb2_comm_failed", "bayA_excess_arms", "bayB_excess_arms", "prd_mtr_dig_sol_counts",
          "inj_mtr_dig_sol_counts"}},
        {"serial_port_config", {"comm_protocol"}},
        {"inj_sys_config", {"num_inj_used", "inj_pulse_mode_type", "inj_error_count", "inj_error_reset",
                            "inj_error_amt"}},
        {"injector_config", {"inj_tag", "inj_k_factor", "inj_meter_factor", "inj_high_tol", "inj_low_tol",
                             "inj_plumbing"}},
        {"inj_fc_config", {"inj_api_table", "inj_dens_units"}},
        {"arm_config", {"permissive_1_type", "tag_id", "bay_assignment", "add_stop_disable"}},
        {"meter_config", {"valve_type", "share_pres"}},
        {"product_config", {"product_id", "vp_temp_3", "api_table", "ref_dens", "ref_dens_units",
                            "tcoeff_expansion"}},
        {"recipe_config", {"recipe_used", "ratio_seq_mode"}},
        {"recipe_inj_config", {"inj_vol", "inj_rate", "inj_prods"}},
        {"bay_config", {"bay_perm_1_type", "rep_hm_bay"}},
        {"pulse_in_config", {"pulse_in_tag", "pulse_in_func"}},
        {"pulse_out_config", {"pul_out_tag"}},
        {"dig_in_config", {"dig_in_tag", "dig_in_func"}},
        {"dig_out_config", {"dig_out_tag"}},
        {"analog_io_config", {"analog_io_tag", "analog_io_func"}},
        {"user_alarm_config", {"user_alarm_x_config"}},
        {"Bool_dig_in_status", {"dig_in_state"}},
        {"Bool_dig_out_status", {"dig_out_state"}},
    };
    for (const auto& [t, cols] : named) {
        auto have = ColumnsOf(t);
        for (const auto& c : cols) EXPECT_NE(std::find(have.begin(), have.end(), c), have.end()) << t << "." << c;
    }
    // Every passcode column must be stored as SHA256, and every network address column as IPv4.
    for (auto& r : Query("SELECT column_name, data_type FROM core_columns WHERE column_name LIKE '%passcode%'"))
        EXPECT_EQ(r[1], "SHA256") << r[0];
    for (const char* c : {"ip_addr", "netmask", "gateway", "dns_server", "network_printer"})
        EXPECT_EQ(One(std::string("SELECT data_type FROM core_columns WHERE column_name = '") + c + "'"), "IPv4");
    // The first comm_config row holds ip_addr as dotted text.
    EXPECT_EQ(One("SELECT ip_addr FROM comm_config"), "192.168.0.1");
}

}  // namespace
}  // namespace ferrolyn
