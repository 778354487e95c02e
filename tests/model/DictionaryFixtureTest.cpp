// Numbering and naming rules on a small hand-made dictionary.
#include <gtest/gtest.h>

#include "DictionaryFixture.h"
#include "model/Dictionary.h"
#include "model/ParamLoader.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

// Each test gets a fresh fixture database and a dictionary built from it, so changes one test
// makes to the database or dictionary never reach another.
class FixtureDictionary : public testing::Test {
protected:
    void SetUp() override {
        // The database stays owned by the fixture and open for the whole test, so a test may add
        // tables or columns to it before loading parameters.
        db = test::OpenFixture();
        // An assertion that fails in SetUp ends the test before its body runs, so no test uses a
        // null database.
        ASSERT_TRUE(db);
        // The table maps are built first and the column dictionary second, before every test.
        dict.BuildTableMaps(*db);
        dict.BuildColumnDictionary(*db);
    }
    std::unique_ptr<CDbSQLite> db;
    Dictionary dict;
};

TEST_F(FixtureDictionary, ColumnKeysCountEditableColumnsOnly) {
    // A key is the table id times 256 plus the column's place among that table's numbered columns,
    // and -1 means no key. For example, site_name is system_config's second numbered column, so
    // its key is 3 * 256 + 1 = 769, although its core_columns id does not follow that of
    // flow_rate_units.
    const struct {
        const char* table;
        const char* column;
        int key;
    } cases[] = {
        {"system_config", "flow_rate_units", 3 * 256 + 0},  // core_columns id 17
        {"system_config", "internal_flag", -1},             // editor mask 0
        {"system_config", "site_name", 3 * 256 + 1},        // id 20, after a gap
        {"system_config", "temp_offset", 3 * 256 + 2},
        {"system_config", "spare_col", 3 * 256 + 3},        // numbered even though its prompt drops it
        {"system_config", "system_config_id", -1},
        {"arm_meter_data", "arm_no", 9 * 256 + 0},
        {"arm_meter_data", "k_factor", 9 * 256 + 2},
        {"batch_product_data", "batch_size", 20 * 256 + 2},
        {"core_things", "anything", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dict.GetColumnKey(c.table, c.column), c.key) << c.table << "." << c.column;
        // Only numbered columns are checked in the reverse map; at() throws for a missing key,
        // which fails the test instead of reading a default.
        if (c.key >= 0) {
            EXPECT_EQ(dict.ColumnNameMap().at(c.key), ColumnPath(c.table, c.column));
        }
    }
    // A column path joins table and column with a doubled percent sign, and the reverse map stores
    // exactly this text.
    EXPECT_EQ(ColumnPath("system_config", "flow_rate_units"), "system_config%%flow_rate_units");
    // The expected ids are in ascending order, so the order in which the dictionary lists them
    // matters to this comparison.
    EXPECT_EQ(dict.EditableTableIds(), (std::vector<int>{3, 9, 12, 14, 20, 40}));
    // GetColumnId answers the column's stored id, not its per-table key, and -1 for a name the
    // table lacks.
    EXPECT_EQ(dict.GetColumnId("system_config", "site_name"), 103);
    EXPECT_EQ(dict.GetColumnId("system_config", "nothing"), -1);
    // batch_data's id of 12 also appears among the editable tables above.
    EXPECT_EQ(dict.TableIdMap().at("batch_data"), 12);
}

// A table's dimension count equals the number of its index columns, listed in index order; a table
// without index columns reports zero and an empty list, not a null one.
TEST_F(FixtureDictionary, TableRecordsAndIndexNames) {
    using Names = std::vector<std::string>;
    const struct {
        const char* table;
        int dimensions;
        Names names;
        const char* label;
    } cases[] = {
        {"system_config", 0, {}, "System"},
        {"arm_meter_data", 2, {"arm_no", "mtr_no"}, "Meter"},
        {"batch_data", 1, {"batch_no"}, "Batch"},
        {"prove_run", 0, {}, "Prove Run"},
        // The last table with index columns still gets its batch number.
        {"batch_product_data", 3, {"arm_no", "prd_no", "batch_no"}, "Batch Product"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(dict.GetTableDimensions(c.table), c.dimensions);
        // This is asserted first so that the dereference on the next line never reads through a
        // null pointer.
        ASSERT_NE(dict.GetTableIndexNames(c.table), nullptr);
        EXPECT_EQ(*dict.GetTableIndexNames(c.table), c.names);
        EXPECT_EQ(dict.GetTableLabel(c.table), c.label);
    }
    EXPECT_EQ(dict.GetTableId("batch_product_data"), 20);
    EXPECT_EQ(dict.GetTableId("nowhere"), -1);
    // An unknown table answers zero dimensions, a null list and an empty label rather than an
    // error.
    EXPECT_EQ(dict.GetTableDimensions("nowhere"), 0);
    EXPECT_EQ(dict.GetTableIndexNames("nowhere"), nullptr);
    EXPECT_EQ(dict.GetTableLabel("nowhere"), "");
}

// GetIndexSize returns the size of the k-th index and writes its label and column through the two
// pointers; for a table with no index columns, k = 0 describes the table's own "_id" column.
TEST_F(FixtureDictionary, IndexSizes) {
    const struct {
        const char* table;
        int k;
        const char* label;
        int size;
        const char* column;
    } cases[] = {
        {"arm_meter_data", 0, "Arm", 6, "arm_no"},
        {"arm_meter_data", 1, "Meter", 6, "mtr_no"},
        {"arm_meter_data", 2, "Offset", 0, ""},  // beyond the index names
        {"arm_meter_data", -1, "Offset", 0, ""},
        {"batch_data", 0, "Batch", 10, "batch_no"},
        {"batch_product_data", 1, "Product", 6, "prd_no"},
        {"system_config", 0, "Offset", 0, "system_config_id"},
        {"recipe_config", 0, "Recipe", 50, "recipe_config_id"},
        {"recipe_inj_config", 0, "Recipe", 50, "recipe_inj_config_id"},
        {"injector_config", 0, "Injector", 44, "injector_config_id"},
        {"inj_fc_config", 0, "Flow Control Injector", 4, "inj_fc_config_id"},
        {"bay_config", 0, "Bay", 2, "bay_config_id"},
        {"alarm_config", 0, "Offset", 0, "alarm_config_id"},
        {"load_arm_layout", 0, "Offset", 0, "load_arm_layout_id"},
        {"product_config", 0, "Product", 6, "product_config_id"},
        {"meter_config", 0, "Meter", 6, "meter_config_id"},
        {"arm_config", 0, "Arm", 6, "arm_config_id"},
    };
    for (const auto& c : cases) {
        // Both outputs start as "?", so each case proves the call overwrites them, even when it
        // returns 0 and writes empty text.
        std::string label = "?", column = "?";
        EXPECT_EQ(dict.GetIndexSize(c.table, c.k, &label, &column), c.size) << c.table << " " << c.k;
        EXPECT_EQ(label, c.label) << c.table << " " << c.k;
        EXPECT_EQ(column, c.column) << c.table << " " << c.k;
    }
}

TEST_F(FixtureDictionary, RecordNames) {
    // Records count from 1 with the first index outermost: with six meters per arm, Arm 2 Meter 3
    // is (2 - 1) * 6 + 3 = 9, and Arm 6 Meter 6 is (6 - 1) * 6 + 6 = 36.
    EXPECT_EQ(dict.GetFlatRecordIndex("arm_meter_data", 2, {0, 2, 3}), 9);
    // batch_product_data keeps the arm and product record above the low four bits and the batch in
    // them, so (9 << 4) | 5 reads as record 9 (Arm 2 Product 3) and Batch 5.
    const struct {
        const char* table;
        int flat;
        const char* name;
    } cases[] = {
        {"arm_meter_data", 9, "Arm 2 Meter 3"},
        {"arm_meter_data", 6, "Arm 1 Meter 6"},
        {"arm_meter_data", 36, "Arm 6 Meter 6"},
        {"batch_product_data", (9 << 4) | 5, "Arm 2 Product 3 Batch 5"},
        {"batch_data", 3, "Batch 3"},
        {"system_config", 0, ""},
        {"prove_run", 2, "Offset 2"},
        {"arm_meter_data", -4, "Arm 0 Meter 6"},
    };
    // A table without index columns gives an empty name at index 0, while prove_run at index 2
    // falls back to the Offset label and the raw index.
    for (const auto& c : cases) EXPECT_EQ(dict.GetRecordName(c.table, c.flat), c.name) << c.table << " " << c.flat;
}

// One parameter list is loaded per reference table, six in all, and system_config's list comes
// first.
TEST_F(FixtureDictionary, ReferenceParameters) {
    ASSERT_EQ(dict.ReferenceParamLists().size(), 6u);
    const ParamList& system = dict.ReferenceParamLists()[0];
    // The "_id" column, the mask-0 column, the "-" prompt and the SHA256
    // passcode are left out.
    ASSERT_EQ(system.Count(), 3);

    // The lookup matches on table and column only: type 15 and slot 4095 still find the flow rate
    // parameter, and type 0 with slot 0 finds the others below.
    const CParam* units = dict.FindParamById(MakeParamId(15, 3, 0, 4095));
    ASSERT_NE(units, nullptr);
    // The pointer found is the list's own entry, so it equals the list's first element.
    EXPECT_EQ(units, system.First());
    EXPECT_EQ(units->GetId(), 101u);
    EXPECT_EQ(units->GetDisplayName(), "Flow Rate Units");
    EXPECT_EQ(units->GetHelpText(), "Units of flow rate shown and sent.");
    EXPECT_EQ(units->EnumTexts(), (std::vector<std::string>{"GPM", "LPM", "BPH"}));
    EXPECT_EQ(units->GetMaximum(), 3.0f);  // raised to the number of texts
    EXPECT_EQ(units->GetSecurityLevel(), 2);
    EXPECT_FALSE(units->IsReadOnly());
    // GetValue gives the stored number as text, while FormatEnumValue maps 2 to the third of the
    // texts, BPH.
    EXPECT_EQ(units->GetValue(0), "2");
    EXPECT_EQ(units->FormatEnumValue(2), "BPH");

    const CParam* site = dict.FindParamById(MakeParamId(0, 3, 1, 0));
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetDataType(), kTypeText);
    EXPECT_TRUE(site->IsReadOnly());  // level 5
    EXPECT_EQ(site->GetCommentText(), "Read Only, shown on reports");
    EXPECT_EQ(site->GetValue(0), "Terminal 'North'");
    EXPECT_EQ(site->width, 20);

    const CParam* offset = dict.FindParamById(MakeParamId(0, 3, 2, 0));
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->width, 8);
    EXPECT_EQ(offset->decimals, 3);
    // FormatValue prints the value with the parameter's three decimals.
    EXPECT_EQ(offset->FormatValue(0), "1.250");

    EXPECT_EQ(dict.FindParamById(MakeParamId(0, 3, 3, 0)), nullptr);  // dropped prompt
    // Table 77 has no list, so no column is matched by its place alone.
    EXPECT_EQ(dict.FindParamById(MakeParamId(0, 77, 0, 0)), nullptr);
    // The list is found by table name and is the same object as the first reference list.
    EXPECT_EQ(dict.FindParamListByTable("system_config"), &system);
    // prove_run's list begins with its arm_no column, although the table has no index names.
    EXPECT_EQ(dict.FindParamListByTable("prove_run")->First()->ColumnName(), "arm_no");
    EXPECT_EQ(dict.FindParamListByTable("nowhere"), nullptr);

    const CParam* k = dict.FindParamById(MakeParamId(0, 9, 2, 0));
    ASSERT_NE(k, nullptr);
    // arm_meter_data has two indexes of six each, so the k factor holds 6 * 6 = 36 slots, one per
    // arm and meter.
    EXPECT_EQ(k->GetSlotCount(), 36);
    EXPECT_EQ(k->decimals, 4);
    EXPECT_EQ(k->GetValue(0), "1.0");
    EXPECT_EQ(k->GetValue(1), "");  // NULL is no value
    // GetParamId combines the parameter's own type, table and column with the slot as given, here
    // 300.
    EXPECT_EQ(k->GetParamId(300), MakeParamId(kTypeReal, 9, 2, 300));
}

// The column dictionary keeps columns that the parameter lists drop, such as the "-" prompt and
// the passcode.
TEST_F(FixtureDictionary, ColumnDictionary) {
    ASSERT_EQ(dict.ColumnTables().size(), 5u);
    EXPECT_EQ(dict.ColumnTables()[0].tableName, "system_config");
    EXPECT_EQ(dict.ColumnTables()[0].label, "System");
    EXPECT_EQ(dict.ColumnTables()[0].tableType, "parameters");
    const auto& columns = dict.TableColumns(0);
    std::vector<std::string> names;
    for (const auto& c : columns) names.push_back(c.displayName);
    // The columns come back in display-name order, so "-" sorts before the letters.
    EXPECT_EQ(names, (std::vector<std::string>{"-", "Flow Rate Units", "Operator Passcode", "Site Name",
                                               "Temperature Offset"}));

    // Like FindParamById, FindColumnInfo ignores the type and slot fields, so type 5 and slot 123
    // still find temp_offset; the stored paramId has slot 0 and its own type.
    const ColumnInfo* temp = dict.FindColumnInfo(MakeParamId(5, 3, 2, 123));
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->columnName, "temp_offset");
    EXPECT_EQ(temp->printFormat, "%*.*f");
    EXPECT_EQ(temp->width, 3);
    EXPECT_EQ(temp->precision, 3);
    EXPECT_EQ(temp->paramId, MakeParamId(4, 3, 2, 0));

    const ColumnInfo* units = dict.FindColumnInfo(MakeParamId(0, 3, 0, 0));
    ASSERT_NE(units, nullptr);
    // An enum column prints its text with %s and keeps its texts here as well.
    EXPECT_EQ(units->printFormat, "%*.*s");
    EXPECT_EQ(units->enumTexts, (std::vector<std::string>{"GPM", "LPM", "BPH"}));
    EXPECT_EQ(units->editorMask, 3);

    const ColumnInfo* arm = dict.FindColumnInfo(MakeParamId(0, 9, 0, 0));
    ASSERT_NE(arm, nullptr);
    // An unsigned integer column uses %u, while batch_size, a signed one, uses %d.
    EXPECT_EQ(arm->printFormat, "%*.*u");
    const ColumnInfo* signedSize = dict.FindColumnInfo(MakeParamId(0, 12, 1, 0));
    ASSERT_NE(signedSize, nullptr);
    EXPECT_EQ(signedSize->columnName, "batch_size");
    EXPECT_EQ(signedSize->printFormat, "%*.*d");
    // An unknown column of a known table and an unknown table both give null.
    EXPECT_EQ(dict.FindColumnInfo(MakeParamId(0, 3, 9, 0)), nullptr);
    EXPECT_EQ(dict.FindColumnInfo(MakeParamId(0, 99, 0, 0)), nullptr);
}

// Each case is one row of a loader query, built from literals.
TEST_F(FixtureDictionary, LoaderPromptsDropsAndTypes) {
    // The fixture has neither of these tables, so each is made here with just the columns the
    // cases name.
    ASSERT_TRUE(db->Execute("CREATE TABLE alarm_config (alarm_config_id INTEGER, bayB_excess_arms, high_flow)"));
    ASSERT_TRUE(db->Execute("CREATE TABLE split_arch (split_arch_id INTEGER, board_2_address, board_count, host_ip)"));
    // The one row of split_arch is what the IPv4 parameter reads and formats later.
    ASSERT_TRUE(db->Execute("INSERT INTO split_arch VALUES (1, 0, 2, '10.0.0.5')"));
    const struct {
        const char* english;
        int description;
        const char* table;
        const char* column;
        const char* dataType;
        int security;
        int directoryId;  // 0: no directory
        const char* shown;  // null: dropped
        bool readOnly;
    } cases[] = {
        {"Inj", 14, "injector_config", "inj_type", "INTEGER", 1, 0, "Injector", false},
        {"Recipe", 14, "injector_config", "inj_recipe", "INTEGER", 1, 40, nullptr, false},
        {"Recipe", 14, "injector_config", "inj_recipe", "INTEGER", 1, 0, "Recipe", false},  // no column key
        {"Recipe", 14, "system_config", "site_name", "TEXT", 1, 0, "Recipe", false},
        {"Inj", 14, "system_config", "site_name", "TEXT", 1, 0, "Inj", false},
        {"-", 14, "system_config", "site_name", "TEXT", 1, 0, nullptr, false},
        {"", 14, "system_config", "site_name", "TEXT", 1, 0, nullptr, false},
        {"Meter Type", 14, "system_config", "site_name", "TEXT", 1, 0, nullptr, false},
        {"Language Selection", 14, "system_config", "site_name", "TEXT", 1, 0, nullptr, false},
        {"Excess", 14, "alarm_config", "bayB_excess_arms", "INTEGER", 1, 0, nullptr, false},
        {"High Flow", 14, "alarm_config", "high_flow", "INTEGER", 1, 0, "High Flow", false},
        {"Board", 14, "split_arch", "board_2_address", "INTEGER", 1, 0, nullptr, false},
        {"Boards", 14, "split_arch", "board_count", "INTEGER", 1, 0, "Boards", false},
        {"Host", 14, "split_arch", "host_ip", "IPv4", 1, 0, "Host", false},
        {"No literal", 0, "system_config", "site_name", "TEXT", 1, 0, nullptr, false},
        {"No literal", 0, "system_config", "site_name", "TEXT", 1, 999, "No literal", false},
        {"Date", 14, "system_config", "date_entry", "TEXT", 1, 0, "Date", true},
        {"Hidden", 14, "system_config", "site_name", "TEXT", 6, 0, "Hidden", true},
        {"Level 5", 14, "system_config", "site_name", "TEXT", 5, 0, "Level 5", false},
    };
    // date_entry is added before the loop so the Date case finds a real column; that parameter
    // comes out read-only.
    ASSERT_TRUE(db->Execute("ALTER TABLE system_config ADD COLUMN date_entry TEXT"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.english) + " " + c.table + "." + c.column);
        // The row holds nineteen values in the loader's query order: the prompt is third, the
        // description fifth and the width tenth, then data type, column and table are twelfth to
        // fourteenth, and security is seventeenth.
        const std::string sql = std::string("SELECT 1, 2, '") + c.english + "', 0, " + std::to_string(c.description) +
                                ", 0, 0, 0, 0, 15.0, 0.0, '" + c.dataType + "', '" + c.column + "', '" + c.table +
                                "', 2, 40, " + std::to_string(c.security) + ", '', NULL";
        std::unique_ptr<CDirectory> dir;
        if (c.directoryId) dir = std::make_unique<CDirectory>(c.directoryId, c.table, 1, 1, 0);
        // The directory alone can drop or keep a prompt: Recipe is dropped under directory 40 but
        // kept without one, and a prompt with description 0 is kept only under directory 999.
        ParamList list = LoadParameters(*db, dict, sql, dir.get());
        if (!c.shown) {
            EXPECT_EQ(list.Count(), 0);
            continue;
        }
        ASSERT_EQ(list.Count(), 1);
        const CParam* p = list.First();
        EXPECT_EQ(p->GetDisplayName(), c.shown);
        EXPECT_EQ(p->IsReadOnly(), c.readOnly);
        // The stored security level is one below the query's value, so 5 is stored as 4.
        EXPECT_EQ(p->GetStoredSecurityLevel(), c.security - 1);
    }

    // A separate load of inj_type, with width 9 and no directory, checks its value, slot count,
    // comment and the "Injector" prompt.
    ParamList injectors = LoadParameters(
        *db, dict,
        "SELECT 1, 2, 'Inj', 0, 14, 0, 0, 0, 0, 9, 0, 'TEXT', 'inj_type', 'injector_config', 1, 40, 1, '', NULL",
        nullptr);
    ASSERT_EQ(injectors.Count(), 1);
    EXPECT_EQ(injectors.First()->GetValue(0), "1");  // rows beyond the slots are left out
    EXPECT_EQ(injectors.First()->GetSlotCount(), 1);
    EXPECT_EQ(injectors.First()->comment, "");
    EXPECT_EQ(injectors.First()->GetDisplayName(), "Injector");

    // Here the last value is an empty string instead of NULL, and the value comes from the
    // split_arch row inserted above.
    ParamList ip = LoadParameters(
        *db, dict,
        "SELECT 1, 2, 'Host', 0, 14, 0, 0, 0, 0, 15, 0, 'IPv4', 'host_ip', 'split_arch', 1, 40, 1, '', ''", nullptr);
    ASSERT_EQ(ip.Count(), 1);
    EXPECT_EQ(ip.First()->GetDataType(), kTypeIPv4);
    EXPECT_EQ(ip.First()->width, 15);
    EXPECT_EQ(ip.First()->FormatValue(0), "10.0.0.5");
}

// The comparison ignores case: in plain byte order 'P' (80) sorts before 'b' (98), yet "batch
// size" comes first.
TEST(ColumnInfoTest, SortIgnoresCase) {
    ColumnInfo preset, batch;
    preset.displayName = "Preset";
    batch.displayName = "batch size";
    EXPECT_TRUE(CompareColumnInfo(batch, preset));
    EXPECT_FALSE(CompareColumnInfo(preset, batch));
}

// An empty in-memory database has none of the dictionary tables, so building fails at its first
// prepared query.
TEST(DictionaryTest, MissingDictionaryTablesThrowAndShowAtStartUp) {
    CDbSQLite db;
    ASSERT_TRUE(db.Open(":memory:"));
    Dictionary dict;
    EXPECT_THROW(dict.BuildTableMaps(db), SqlPrepareError);
    // The throw leaves the dictionary unbuilt and its table map empty, so no half-built state
    // remains.
    EXPECT_FALSE(dict.IsBuilt());
    EXPECT_TRUE(dict.TableIdMap().empty());

    // The start-up reports the failure; the program's default data shows it.
    RecordingMessageBackend recorder;
    ScopedMessageBackend scope(&recorder);
    // BuildStartupDictionary catches the failure and returns the prepare error followed by
    // SQLite's own message, sending no request to the message backend.
    EXPECT_EQ(BuildStartupDictionary(dict, db),
              "Failed to create statement object - error 1 returned from sqlite3_prepare().\nno such table: core_columns");
    EXPECT_TRUE(recorder.Requests().empty());
    // The column dictionary loaders answer "none" rather than throwing.
    EXPECT_FALSE(LoadTables(db).has_value());
    EXPECT_FALSE(LoadTableColumns(db, 3).has_value());
}

TEST(ParamLoaderTest, NamesFromTheFileAreQuoted) {
    // QuoteIdentifier wraps a name in double quotes and doubles each quote inside, so the second
    // input stays one identifier instead of closing the name and adding SQL.
    EXPECT_EQ(QuoteIdentifier("site_name"), "\"site_name\"");
    EXPECT_EQ(QuoteIdentifier("x\" FROM t; --"), "\"x\"\" FROM t; --\"");
}

}  // namespace
}  // namespace ferrolyn
