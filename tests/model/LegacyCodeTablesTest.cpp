// The previous generation's code tables: their shape, the rows other parts
// rely on, their agreement with the template, and register translation.
#include <gtest/gtest.h>
#include <unistd.h>

#include "BuiltTemplate.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "model/CDbSQLite.h"
#include "model/CSqlStatement.h"
#include "model/Dictionary.h"
#include "model/LegacyCodeTables.h"

namespace ferrolyn {
namespace {

using test::TemplatePath;

// Fixture for the tests that need the template: both pointers refer to the suite-wide built
// template's database and dictionary, which the fixture neither owns nor frees; the plain TEST
// cases in this file do not use them.
class LegacyTest : public ::testing::Test {
protected:
    // Runs once before the first TEST_F of the suite, so every LegacyTest case reads the same
    // database and dictionary.
    static void SetUpTestSuite() {
        db_ = &test::BuiltTemplate::Db();
        dict_ = &test::BuiltTemplate::Dict();
    }
    static CDbSQLite* db_;
    static Dictionary* dict_;
};

// Null until SetUpTestSuite assigns them.
CDbSQLite* LegacyTest::db_ = nullptr;
Dictionary* LegacyTest::dict_ = nullptr;

// Each section's table ends with an all-zero record, so its RecordCount is the real record count
// plus one; the test checks that sentinel, the section's name and directory code, and the first
// and last codes in table order.
TEST(LegacyCodeTables, SectionsHaveTheirNamesSizesAndCodeRanges) {
    struct Expect {
        const char* name;
        const char* dir;
        size_t records;
        int first, last;
    };
    // Ordered as LegacyCodeTables is indexed; a last code of -1 marks SYSTEM, whose end is checked
    // by the wrap test below instead.
    const Expect expected[kLegacySectionCount] = {
        {"CONFIG", "CF", 576, 1, 960},  {"SYSTEM", "SY", 517, 101, -1}, {"ARM", "AR", 55, 101, 710},
        {"METER", "M%d", 74, 201, 501}, {"PRODUCT", "P%d", 69, 101, 527}, {"RECIPE", "%02.2d", 90, 1, 90},
        {"BAYS", "", 13, 101, 706}};
    for (int s = 0; s < kLegacySectionCount; ++s) {
        const LegacyCodeSection& sec = LegacyCodeTables[s];
        const Expect& e = expected[s];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(sec.name, e.name);
        EXPECT_STREQ(sec.directoryCode, e.dir);
        // ASSERT rather than EXPECT because the next lines index records[e.records]: CONFIG must
        // report 577, its 576 records plus the sentinel.
        ASSERT_EQ(sec.RecordCount(), e.records + 1);
        // The byte size must split into whole records; a remainder would leave a partial record at
        // the end.
        EXPECT_EQ(sec.byteCount % sizeof(LegacyCodeRecord), 0u);
        const LegacyCodeRecord& end = sec.records[e.records];
        EXPECT_EQ(end.code, 0);
        EXPECT_EQ(end.tableId, 0);
        EXPECT_EQ(end.columnId, 0);
        EXPECT_STREQ(end.tableName, "");
        EXPECT_STREQ(end.columnName, "");
        EXPECT_EQ(sec.records[0].code, e.first);
        // Skipped only for SYSTEM, the one entry whose last is -1.
        if (e.last >= 0) {
            EXPECT_EQ(sec.records[e.records - 1].code, e.last);
        }
    }
    // SYSTEM runs from 101 to 999 and then goes on from 0.
    const LegacyCodeSection& sys = LegacyCodeTables[kLegacySystem];
    // Will hold the index of the first record whose code is lower than the one before it; the loop
    // stops before the sentinel so that its code 0 is not taken as a drop.
    size_t wrap = 0;
    for (size_t i = 1; i + 1 < sys.RecordCount(); ++i)
        if (sys.records[i].code < sys.records[i - 1].code) {
            // A second drop finds wrap already set and fails.
            EXPECT_EQ(wrap, 0u) << "wraps once";
            wrap = i;
        }
    // The drop must exist, and it must go from a code of at most 999 to one of at least 0.
    ASSERT_GT(wrap, 0u);
    EXPECT_LE(sys.records[wrap - 1].code, 999);
    EXPECT_GE(sys.records[wrap].code, 0);
    // RecordCount() - 2 is the last real record; keeping it below 100 keeps it clear of the 101
    // the section starts with.
    EXPECT_LT(sys.records[sys.RecordCount() - 2].code, 100);
}

TEST(LegacyCodeTables, QuotedRowsAreWhereOtherPartsLookForThem) {
    using Row = std::tuple<int, std::string, std::string, int, int>;
    // Scans the real records for the first one with this code and returns its code, table, column,
    // instance and group; a missing code yields a default Row of zeros and empty names, which no
    // expectation below equals.
    auto find = [](LegacySection s, int code) -> Row {
        const LegacyCodeSection& sec = LegacyCodeTables[s];
        for (size_t i = 0; i + 1 < sec.RecordCount(); ++i)
            if (sec.records[i].code == code)
                return {code, sec.records[i].tableName, sec.records[i].columnName, sec.records[i].instance,
                        sec.records[i].group};
        return {};
    };
    EXPECT_EQ(find(kLegacyConfig, 1), Row(1, "load_arm_layout", "num_physical_arms", 0, 0));
    // The three analog_io_func codes step by 10 per instance: 901, 911 and 921 are instances 0, 1
    // and 2 of the same column.
    EXPECT_EQ(find(kLegacyConfig, 901), Row(901, "analog_io_config", "analog_io_func", 0, 0));
    EXPECT_EQ(find(kLegacyConfig, 911), Row(911, "analog_io_config", "analog_io_func", 1, 0));
    EXPECT_EQ(find(kLegacyConfig, 921), Row(921, "analog_io_config", "analog_io_func", 2, 0));
    EXPECT_EQ(find(kLegacySystem, 101), Row(101, "system_config", "date_entry", 0, 0));
    EXPECT_EQ(find(kLegacyArm, 101), Row(101, "arm_config", "permissive_1_type", 0, 0));
    // ARM 710, METER 501 and PRODUCT 527 carry non-zero groups (3, 7 and 4), while each section's
    // first code has group 0.
    EXPECT_EQ(find(kLegacyArm, 710), Row(710, "arm_config", "tag_id", 0, 3));
    EXPECT_EQ(find(kLegacyMeter, 201), Row(201, "meter_config", "valve_type", 0, 0));
    EXPECT_EQ(find(kLegacyMeter, 501), Row(501, "meter_config", "share_pres", 0, 7));
    EXPECT_EQ(find(kLegacyProduct, 101), Row(101, "product_config", "product_id", 0, 0));
    EXPECT_EQ(find(kLegacyProduct, 527), Row(527, "product_config", "vp_temp_3", 0, 4));
    EXPECT_EQ(find(kLegacyRecipe, 1), Row(1, "recipe_config", "recipe_used", 0, 0));
    EXPECT_EQ(find(kLegacyRecipe, 90), Row(90, "recipe_config", "ratio_seq_mode", 0, 0));
    EXPECT_EQ(find(kLegacyBays, 101), Row(101, "bay_config", "bay_perm_1_type", 0, 0));
    EXPECT_EQ(find(kLegacyBays, 706), Row(706, "bay_config", "rep_hm_bay", 0, 0));

    // The arm layout reads records 1, 2, 3 and 14 of CONFIG.
    const LegacyCodeRecord* cf = LegacyCodeTables[kLegacyConfig].records;
    // Records are numbered from 1 but indexed from 0, so record 14 is cf[13].
    EXPECT_STREQ(cf[0].columnName, "num_physical_arms");
    EXPECT_STREQ(cf[1].columnName, "arm1_config");
    EXPECT_STREQ(cf[2].columnName, "arm1_num_prds");
    EXPECT_STREQ(cf[13].columnName, "arm1_ratio_prds");

    // The five injector-system columns that the old generation kept in CONFIG.
    std::set<std::string> injCf;
    // A set ignores order and duplicates, so the comparison checks that exactly these five names
    // appear under inj_sys_config.
    const LegacyCodeSection& config = LegacyCodeTables[kLegacyConfig];
    for (size_t i = 0; i + 1 < config.RecordCount(); ++i)
        if (std::string(config.records[i].tableName) == "inj_sys_config") injCf.insert(config.records[i].columnName);
    EXPECT_EQ(injCf, (std::set<std::string>{"num_inj_used", "inj_pulse_mode_type", "inj_error_count",
                                            "inj_error_reset", "inj_error_amt"}));
}

// Looks up every real record by table and column in the dictionary's ColumnIdMap, whose value
// packs the table id in the high 16 bits and the column id in the low 16: 0x002A0013 gives table
// 42 and column 19.
TEST_F(LegacyTest, EveryRecordResolvesInTheTemplateExceptTheRetiredDensityUnits) {
    const auto& ids = dict_->ColumnIdMap();
    int unresolved = 0;
    for (int s = 0; s < kLegacySectionCount; ++s) {
        const LegacyCodeSection& sec = LegacyCodeTables[s];
        for (size_t i = 0; i + 1 < sec.RecordCount(); ++i) {
            const LegacyCodeRecord& r = sec.records[i];
            auto it = ids.find(ColumnPath(r.tableName, r.columnName));
            // Only one record may fail to resolve: PRODUCT code 419, which must carry zero ids.
            if (it == ids.end()) {
                ++unresolved;
                // The old per-product density units: the import handles code
                // 419 of PRODUCT by hand.
                EXPECT_EQ(s, kLegacyProduct);
                EXPECT_EQ(r.code, 419);
                EXPECT_EQ(r.tableId, 0);
                EXPECT_EQ(r.columnId, 0);
                continue;
            }
            EXPECT_EQ(r.tableId, it->second >> 16) << r.tableName << "." << r.columnName;
            EXPECT_EQ(r.columnId, it->second & 0xFFFF) << r.tableName << "." << r.columnName;
            // Resolved columns never have id 0, so the zero column id left on code 419 is what the
            // next test skips on.
            EXPECT_NE(r.columnId, 0);
        }
    }
    EXPECT_EQ(unresolved, 1);
}

TEST_F(LegacyTest, CodeTablesAndVarParamCodesAgree) {
    // Every record of a table that a section covers is a var_param_codes row
    // with the same code and the instance + 1, and the other way round.
    std::map<std::tuple<std::string, std::string, int>, std::pair<std::string, int>> rows;
    // Reads every var_param_codes row, keyed by table, column and index; a row that repeats a key
    // overwrites the earlier one.
    auto st = db_->CreateStatement("SELECT table_name, column_name, index_value, category, code FROM var_param_codes");
    while (st->NextRow()) {
        std::string table = st->GetText(0);
        std::string column = st->GetText(1);
        const int index = st->GetInt(2);
        std::string category = st->GetText(3);
        rows[{table, column, index}] = {category, st->GetInt(4)};
    }
    size_t sectionRows = 0;
    // Rows with an empty category belong to no section and are left out of the count.
    for (auto& [key, value] : rows)
        if (!value.first.empty()) ++sectionRows;
    size_t records = 0;
    for (int s = 0; s < kLegacySectionCount; ++s) {
        const LegacyCodeSection& sec = LegacyCodeTables[s];
        for (size_t i = 0; i + 1 < sec.RecordCount(); ++i) {
            const LegacyCodeRecord& r = sec.records[i];
            // Skips records that did not resolve, which the previous test limits to PRODUCT 419.
            if (r.columnId == 0) continue;
            ++records;
            // index_value counts from 1 while instance counts from 0, so instance 2 is looked up
            // as index 3.
            auto it = rows.find({r.tableName, r.columnName, r.instance + 1});
            ASSERT_NE(it, rows.end()) << r.tableName << "." << r.columnName;
            // The row's category must be the section's name (CONFIG for a CONFIG record), and its
            // code must be the record's code.
            EXPECT_EQ(it->second.first, sec.name);
            EXPECT_EQ(it->second.second, r.code);
        }
    }
    // Each record has found its row; equal counts then leave no categorised row unmatched, as long
    // as no two records share a key.
    EXPECT_EQ(records, sectionRows);
}

// Walks every register class and directory. Classes 1 and 2 have no directories, classes 3 and 8
// have 37 and the others 39. Each directory records its own index and class, and class 3 holds no
// variables.
TEST(LegacyRegisterMap, ClassesDirectoriesAndCounts) {
    EXPECT_EQ(LegacyRegisterMap[1].directories, nullptr);
    EXPECT_EQ(LegacyRegisterMap[2].directories, nullptr);
    int variables = 0, directories = 0;
    // Every directory's instance count must be one of these values.
    const std::set<int> instanceCounts = {0, 2, 6, 10, 24, 50, 100, 121};
    for (int c = 0; c < kLegacyRegisterClassCount; ++c) {
        const LegacyRegisterClass& cls = LegacyRegisterMap[c];
        // Skipped because their directories are null, as checked above.
        if (c == 1 || c == 2) continue;
        ASSERT_NE(cls.directories, nullptr) << c;
        EXPECT_EQ(cls.directoryCount, (c == 3 || c == 8) ? 37 : 39) << c;
        for (int d = 0; d < cls.directoryCount; ++d) {
            const LegacyDirectoryRecord& dir = cls.directories[d];
            EXPECT_EQ(dir.directory, d);
            EXPECT_EQ(dir.registerClass, c);
            EXPECT_TRUE(instanceCounts.count(dir.instanceCount)) << c << "/" << d;
            // A directory has an entries array exactly when it has variables.
            EXPECT_EQ(dir.entries == nullptr, dir.variableCount == 0);
            if (c == 3) {
                EXPECT_EQ(dir.variableCount, 0);
            }
            if (dir.variableCount) ++directories;
            variables += dir.variableCount;
        }
    }
    // Totals over all classes: 2372 variables spread over the 90 directories that have any.
    EXPECT_EQ(variables, 2372);
    EXPECT_EQ(directories, 90);
    // Class 0 directory 0 is empty, which is why register code 0 translates to 0 below.
    EXPECT_EQ(LegacyRegisterMap[0].directories[0].entries, nullptr);

    // The telling entries.
    const LegacyDirectoryRecord& state = LegacyRegisterMap[9].directories[0];
    ASSERT_EQ(state.variableCount, 1);
    EXPECT_EQ(state.instanceCount, 121);
    EXPECT_STREQ(state.entries[0].tableName, "Bool_dig_in_status/Bool_dig_out_status");
    EXPECT_STREQ(state.entries[0].columnName, "dig_in_state/dig_out_state");
    EXPECT_EQ(state.entries[0].row, 1);
    EXPECT_EQ(state.entries[0].perArm, 1);
    // Counts the entries whose column holds a '/'; the state variable above must be the only one.
    int alternatives = 0;
    for (int c = 0; c < kLegacyRegisterClassCount; ++c)
        for (int d = 0; d < LegacyRegisterMap[c].directoryCount; ++d)
            for (int v = 0; v < LegacyRegisterMap[c].directories[d].variableCount; ++v)
                alternatives += std::string(LegacyRegisterMap[c].directories[d].entries[v].columnName).find('/') !=
                                std::string::npos;
    EXPECT_EQ(alternatives, 1);

    // Class 4 directory 10 cycles through four injector columns, with the row advancing every four
    // entries: entry 5 is inj_meter_factor (5 % 4 = 1) on row 2 (5 / 4 + 1).
    const LegacyDirectoryRecord& inj = LegacyRegisterMap[4].directories[10];
    const char* injCols[4] = {"inj_k_factor", "inj_meter_factor", "inj_high_tol", "inj_low_tol"};
    ASSERT_GE(inj.variableCount, 8);
    for (int v = 0; v < 8; ++v) {
        EXPECT_STREQ(inj.entries[v].tableName, "injector_config");
        EXPECT_STREQ(inj.entries[v].columnName, injCols[v % 4]);
        EXPECT_EQ(inj.entries[v].row, v / 4 + 1);
    }
    // The first six entries of class 6 directory 0 are one column on rows 1 to 6.
    const LegacyDirectoryRecord& pulse = LegacyRegisterMap[6].directories[0];
    ASSERT_GE(pulse.variableCount, 6);
    for (int v = 0; v < 6; ++v) {
        EXPECT_STREQ(pulse.entries[v].columnName, "pulse_in_func");
        EXPECT_EQ(pulse.entries[v].row, v + 1);
    }
    // Class 5 directory 16 holds three per-arm trans_arm_data columns, all on row 1.
    const LegacyDirectoryRecord& trans = LegacyRegisterMap[5].directories[16];
    ASSERT_GE(trans.variableCount, 3);
    const char* transCols[3] = {"tran_iv", "tran_gv", "tran_gst"};
    for (int v = 0; v < 3; ++v) {
        EXPECT_STREQ(trans.entries[v].tableName, "trans_arm_data");
        EXPECT_STREQ(trans.entries[v].columnName, transCols[v]);
        EXPECT_EQ(trans.entries[v].row, 1);
        EXPECT_EQ(trans.entries[v].perArm, 1);
    }
}

// Every register entry must either name a dictionary column or leave its table or column empty;
// for '/' entries both alternatives are checked.
TEST_F(LegacyTest, EveryRegisterVariableNamesAnEditableColumnOrNothing) {
    int empty = 0;
    for (int c = 0; c < kLegacyRegisterClassCount; ++c) {
        for (int d = 0; d < LegacyRegisterMap[c].directoryCount; ++d) {
            const LegacyDirectoryRecord& dir = LegacyRegisterMap[c].directories[d];
            for (int v = 0; v < dir.variableCount; ++v) {
                const LegacyRegisterEntry& e = dir.entries[v];
                std::string table = e.tableName, column = e.columnName;
                if (table.empty() || column.empty()) {
                    ++empty;
                    continue;
                }
                for (bool second : {false, true}) {
                    // "a/b" gives "a" on the first pass and "b" on the second; a name without '/'
                    // is returned whole, so plain entries are simply checked twice.
                    auto pick = [&](const std::string& s) {
                        auto slash = s.find('/');
                        if (slash == std::string::npos) return s;
                        return second ? s.substr(slash + 1) : s.substr(0, slash);
                    };
                    EXPECT_GE(dict_->GetColumnKey(pick(table), pick(column)), 0)
                        << c << "/" << d << "/" << v << " " << table << "." << column;
                }
            }
        }
    }
    // At least one entry must be empty, so the empty case is present in the map.
    EXPECT_GT(empty, 0);
}

// Each expected code is class << 28, plus the dictionary column key << 12, plus a row or element
// number. The cases use MakeLegacyRegister's arguments as (first, class, directory, variable,
// element).
TEST_F(LegacyTest, TranslateRegisterCases) {
    // Shifts a column key into place; a missing column fails the EXPECT and names the table and
    // column.
    auto key = [&](const char* t, const char* c) {
        const int k = dict_->GetColumnKey(t, c);
        EXPECT_GE(k, 0) << t << "." << c;
        return static_cast<std::uint32_t>(k) << 12;
    };
    struct Case {
        const char* what;
        std::uint32_t code;
        bool allowFlat;
        std::uint32_t expected;
    };
    // Class 9 in the top four bits, the class of the digital state directory above.
    const std::uint32_t dig = 9u << 28;
    // Codes that land on no variable, no directory or an empty class translate to 0 even with flat
    // numbering allowed. Element 43 still reads the input, while element 50 reads output 50 - 43 =
    // 7. Class 4 directory 10 entry 5 gives inj_meter_factor row 2 whatever the element. For
    // trans_arm_data, allowFlat false gives tran_iv row 0, and allowFlat true with variable 1
    // gives tran_gv 4. The recipe case expects 2 + 44 * 2 = 90 and the batch case 5 + 16 * 9 =
    // 149.
    const Case cases[] = {
        {"code 0: directory 0 of class 0 is empty", 0, true, 0},
        {"class 1 is empty", MakeLegacyRegister(0, 1, 0, 0, 0), true, 0},
        {"class 2 is empty", MakeLegacyRegister(0, 2, 3, 1, 1), true, 0},
        {"class 3 has no variables", MakeLegacyRegister(0, 3, 5, 0, 0), true, 0},
        {"variable beyond the directory", MakeLegacyRegister(0, 9, 0, 1, 0), true, 0},
        {"directory beyond the class", MakeLegacyRegister(0, 4, 200, 0, 0), true, 0},
        {"input state, element 10", MakeLegacyRegister(0, 9, 0, 0, 10), false,
         dig + key("Bool_dig_in_status", "dig_in_state") + 10},
        {"output state, element 50 is output 7", MakeLegacyRegister(0, 9, 0, 0, 50), false,
         dig + key("Bool_dig_out_status", "dig_out_state") + 7},
        {"input state, element 43 is still an input", MakeLegacyRegister(0, 9, 0, 0, 43), false,
         dig + key("Bool_dig_in_status", "dig_in_state") + 43},
        {"not per arm: the element is ignored for the row", MakeLegacyRegister(0, 4, 10, 5, 77), false,
         (4u << 28) + key("injector_config", "inj_meter_factor") + 2},
        {"per arm, one dimension, element 0 becomes the arm", MakeLegacyRegister(2, 4, 1, 0, 0), false,
         (4u << 28) + key("arm_config", "permissive_1_type") + 3},
        {"per arm, two dimensions: arm 2 meter 3", MakeLegacyRegister(1, 4, 2, 0, 3), false,
         (4u << 28) + key("meter_config", "valve_type") + 9},
        {"per arm, no dimensions and no flat numbering", MakeLegacyRegister(3, 5, 16, 0, 0), false,
         (5u << 28) + key("trans_arm_data", "tran_iv") + 0},
        {"per arm, no dimensions, flat numbering", MakeLegacyRegister(3, 5, 16, 1, 0), true,
         (5u << 28) + key("trans_arm_data", "tran_gv") + 4},
        {"recipe injector of row 2, recipe element 3", MakeLegacyRegister(0, 4, 6, 3, 3), false,
         (4u << 28) + key("recipe_inj_config", "inj_vol") + 2 + 44 * 2},
        {"batch product: element plus 16 times arm 2 product 3", MakeLegacyRegister(1, 5, 4, 2 * 15, 5), false,
         (5u << 28) + key("batch_product_data", "bp_iv") + 5 + 16 * 9},
    };
    for (const auto& c : cases) EXPECT_EQ(TranslateLegacyRegister(c.code, c.allowFlat, *dict_), c.expected) << c.what;
}

// Works on a copy so the shared template stays whole. Removing trans_arm_data's columns must turn
// a class 5 directory 16 code into 0, while class 5 directory 0 still translates, so a missing
// table loses only its own registers.
TEST(LegacyRegisterTranslation, TableMissingFromTheDictionaryGivesNothing) {
    // A template whose dictionary lacks trans_arm_data.
    // One name per process: builds that run their tests side by side share the temporary folder.
    const std::string copy =
        (std::filesystem::temp_directory_path() / ("legacy_missing_table_" + std::to_string(::getpid()) + ".dat"))
            .string();
    // Overwrites any copy that an earlier run with the same process id left behind.
    std::filesystem::copy_file(TemplatePath(), copy, std::filesystem::copy_options::overwrite_existing);
    {
        // Scoped so that the database and dictionary close before the copy is removed.
        CDbSQLite db;
        ASSERT_TRUE(db.Open(copy));
        // Deletes only the columns; the core_tables row stays, so the dictionary is built with a
        // table that has no columns.
        ASSERT_TRUE(db.Execute("DELETE FROM core_columns WHERE table_id = (SELECT core_tables_id FROM core_tables "
                               "WHERE table_name = 'trans_arm_data')"));
        Dictionary dict;
        // Builds the maps from the edited copy, not from the template.
        dict.BuildTableMaps(db);
        EXPECT_EQ(TranslateLegacyRegister(MakeLegacyRegister(0, 5, 16, 0, 1), true, dict), 0u);
        EXPECT_NE(TranslateLegacyRegister(MakeLegacyRegister(0, 5, 0, 0, 1), true, dict), 0u);
    }
    std::filesystem::remove(copy);
}

}  // namespace
}  // namespace ferrolyn
