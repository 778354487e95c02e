// The dictionaries built from the template that ships with the program.
#include <gtest/gtest.h>

#include "BuiltTemplate.h"

#include <set>

#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "model/LegacyCodeTables.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

// Both pointers come from test::BuiltTemplate and are shared by every test in the suite, so
// whatever one test changes in them the later tests see.
class TemplateDictionary : public testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = &test::BuiltTemplate::Db();
        dict_ = &test::BuiltTemplate::Dict(true);
    }
    static CDbSQLite* db_;
    static Dictionary* dict_;
};
CDbSQLite* TemplateDictionary::db_ = nullptr;
Dictionary* TemplateDictionary::dict_ = nullptr;

TEST_F(TemplateDictionary, ColumnKeysNumberEditableColumnsInOrder) {
    // Counted here the plain way: editable, not the row key, in id order.
    auto st = db_->CreateStatement(
        "SELECT t.core_tables_id, t.table_name, c.column_name, v.editor_mask FROM core_columns c "
        "JOIN core_tables t ON c.table_id = t.core_tables_id JOIN var_columns v ON v.column_id = c.core_columns_id "
        "WHERE t.table_name NOT LIKE 'core%' AND t.table_name NOT LIKE 'var%' "
        "ORDER BY t.core_tables_id, c.core_columns_id");
    // table holds the id of the table being walked, and number restarts at 0 for each new one. For
    // columns key, a (mask 0), b and c in id order, b must get MakeColumnKey(id, 0) and c
    // MakeColumnKey(id, 1).
    int table = -1, number = 0, checked = 0;
    while (st->NextRow()) {
        const int id = st->GetInt(0);
        const std::string name = st->GetText(1);
        const std::string column = st->GetText(2);
        const int mask = st->GetInt(3);
        if (id != table) {
            table = id;
            number = 0;
        }
        SCOPED_TRACE(name + "." + column);
        // The key column and columns with a zero editor mask have no key and do not advance the
        // numbering.
        if (mask == 0 || column == name + "_id") {
            EXPECT_EQ(dict_->GetColumnKey(name, column), -1);
            continue;
        }
        EXPECT_EQ(dict_->GetColumnKey(name, column), MakeColumnKey(id, number));
        ++number;
        ++checked;
    }
    // The lower bound keeps an empty query from letting the loop pass with nothing checked.
    EXPECT_GT(checked, 100);
    EXPECT_EQ(dict_->ColumnKeyMap().size(), dict_->ColumnNameMap().size());
}

TEST_F(TemplateDictionary, TwoDimensionRecordsRoundTrip) {
    int tables = 0;
    for (const auto& [table, info] : dict_->TableInfoMap()) {
        // batch_product_data is left out here; its record numbers are checked in BatchIndexNames.
        if (info.dimensionCount != 2 || table == "batch_product_data") continue;
        SCOPED_TRACE(table);
        ++tables;
        std::string outer, inner;
        // GetIndexSize returns the count of one dimension and writes its label through the
        // pointer, e.g. 6 and "Arm" for dimension 0 of meter_config.
        const int outerSize = dict_->GetIndexSize(table, 0, &outer);
        const int innerSize = dict_->GetIndexSize(table, 1, &inner);
        ASSERT_GT(outerSize, 0);
        ASSERT_GT(innerSize, 0);
        std::set<int> seen;
        for (int a = 1; a <= outerSize; ++a) {
            for (int b = 1; b <= innerSize; ++b) {
                const int flat = dict_->GetFlatRecordIndex(table, 2, {0, a, b});
                // insert reports false for a number already seen, so no two index pairs may share
                // a flat record number.
                EXPECT_TRUE(seen.insert(flat).second) << flat;
                // The name joins both labels with the 1-based indices, e.g. "Arm 2 Meter 3" for
                // meter_config.
                EXPECT_EQ(dict_->GetRecordName(table, flat),
                          outer + " " + std::to_string(a) + " " + inner + " " + std::to_string(b));
            }
        }
        // outerSize × innerSize distinct numbers whose lowest is 1 and highest is outerSize ×
        // innerSize must fill that range exactly; for 6 × 6 that is 1 to 36.
        EXPECT_EQ(*seen.begin(), 1);
        EXPECT_EQ(*seen.rbegin(), outerSize * innerSize);
    }
    EXPECT_GT(tables, 0);
}

TEST_F(TemplateDictionary, EveryReferenceParameterIsFoundByItsId) {
    // One reference parameter list is expected per editable table id.
    ASSERT_EQ(dict_->ReferenceParamLists().size(), dict_->EditableTableIds().size());
    int params = 0;
    for (const ParamList& list : dict_->ReferenceParamLists()) {
        // Setting the top four bits, or picking any row from 0 to 2199, must still find the same
        // parameter, so the lookup must disregard the type class and row parts of the id.
        for (const auto& p : list.Items()) {
            ++params;
            // Any type class and any row, up to the last recipe injector.
            for (int row : {0, 255, 256, 2199})
                EXPECT_EQ(dict_->FindParamById(p->GetParamId(row) | 0xF0000000u), p.get()) << p->ColumnName();
            // The row-0 id keys into the column name map, whose path text must end in "%%"
            // followed by the parameter's column name.
            auto path = dict_->ColumnNameMap().find(ParamIdColumnKey(p->GetParamId(0)));
            ASSERT_NE(path, dict_->ColumnNameMap().end());
            EXPECT_TRUE(path->second.ends_with("%%" + p->ColumnName())) << path->second;
        }
    }
    EXPECT_GT(params, 100);
}

TEST_F(TemplateDictionary, EveryColumnRecordIsFoundByItsId) {
    ASSERT_FALSE(dict_->ColumnTables().empty());
    for (size_t pos = 0; pos < dict_->ColumnTables().size(); ++pos) {
        const auto& columns = dict_->TableColumns(pos);
        for (size_t i = 0; i < columns.size(); ++i) {
            // An id seven above the record's own must still find that record.
            EXPECT_EQ(dict_->FindColumnInfo(columns[i].paramId + 7), &columns[i]) << columns[i].columnName;
            // No column may sort before its predecessor under CompareColumnInfo, so each table's
            // list is kept in that order.
            if (i > 0) {
                EXPECT_FALSE(CompareColumnInfo(columns[i], columns[i - 1])) << columns[i].displayName;
            }
        }
    }
}

}  // namespace
}  // namespace ferrolyn

namespace ferrolyn {
namespace {

TEST_F(TemplateDictionary, ColumnClassesAndPrintFormats) {
    // Searches every column table for the named table and column in turn; it returns nullptr when
    // they are absent, which the ASSERT_NE below turns into a failure for that case.
    auto find = [](const std::string& table, const std::string& column) -> const ColumnInfo* {
        for (size_t pos = 0; pos < dict_->ColumnTables().size(); ++pos) {
            if (dict_->ColumnTables()[pos].tableName != table) continue;
            for (const ColumnInfo& c : dict_->TableColumns(pos))
                if (c.columnName == column) return &c;
        }
        return nullptr;
    };
    const struct {
        const char* table;
        const char* column;
        int typeClass;
        const char* format;
    } cases[] = {
        {"system_config", "gmt_offset", 4, "%*.*f"},
        {"system_config", "additive_mask", 2, "%*.*llu"},  // by its display name
        {"arm_config", "add_stop_disable", 2, "%*.*llu"},  // enumerated, yet a number
        {"comm_config", "ip_addr", 13, "%*.*d"},
        {"meter_config", "valve_type", 0, "%*.*s"},
        {"arm_config", "tag_id", 0, "%*.*s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const ColumnInfo* info = find(c.table, c.column);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->printFormat, c.format);
        // The top four bits of the parameter id hold the type class, e.g. 13 for
        // comm_config.ip_addr, and ParamIdTable must give the same table id as the lookup by name.
        EXPECT_EQ(static_cast<int>(info->paramId >> 28), c.typeClass);
        EXPECT_EQ(ParamIdTable(info->paramId), dict_->GetTableId(c.table));
    }
    const ColumnInfo* gmt = find("system_config", "gmt_offset");
    // The width 4 and precision 1 are the values that the star fields of "%*.*f" take.
    EXPECT_EQ(gmt->width, 4);
    EXPECT_EQ(gmt->precision, 1);
    EXPECT_FALSE(find("arm_config", "add_stop_disable")->enumTexts.empty());
}

TEST_F(TemplateDictionary, BatchIndexNames) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(*dict_->GetTableIndexNames("batch_product_data"), (Names{"arm_no", "prd_no", "batch_no"}));
    EXPECT_EQ(dict_->GetTableDimensions("batch_product_data"), 3);
    for (const char* table : {"batch_data", "batch_setup"}) {
        EXPECT_EQ(*dict_->GetTableIndexNames(table), (Names{"arm_no", "batch_no"})) << table;
        EXPECT_EQ(dict_->GetTableDimensions(table), 2) << table;
    }
    // The arm–product pair's flat number is shifted left four bits and the batch goes in the low
    // four, so batch 5 of arm 2, product 3 is named "Arm 2 Product 3 Batch 5".
    const int pair = dict_->GetFlatRecordIndex("batch_product_data", 2, {0, 2, 3});
    EXPECT_EQ(dict_->GetRecordName("batch_product_data", (pair << 4) | 5), "Arm 2 Product 3 Batch 5");
    // These tables have no index columns, so they report zero dimensions and an empty name list.
    for (const char* flat : {"prove", "prove_inj", "prove_run", "arm_live_data", "trans_arm_data", "trans_bay_data"}) {
        EXPECT_EQ(dict_->GetTableDimensions(flat), 0) << flat;
        EXPECT_TRUE(dict_->GetTableIndexNames(flat)->empty()) << flat;
    }
}

TEST_F(TemplateDictionary, IndexSizeTestsNamesInOrder) {
    // A dimension the table lacks, as for system_config or dimension 2 of meter_config, is
    // expected to give size 0 with the label "Offset".
    const struct {
        const char* table;
        int k;
        const char* label;
        int size;
    } cases[] = {
        {"meter_config", 0, "Arm", 6},
        {"meter_config", 1, "Meter", 6},
        {"product_config", 1, "Product", 6},
        {"batch_setup", 1, "Batch", 10},
        {"recipe_inj_config", 0, "Recipe", 50},
        {"recipe_inj_config", 1, "Injector", 44},
        {"injector_status", 0, "Injector", 44},
        {"inj_fc_config", 0, "Flow Control Injector", 4},
        {"bay_config", 0, "Bay", 2},
        {"user_alarm_config", 0, "Offset", 0},  // "alarm" is no arm
        {"load_arm_layout", 0, "Offset", 0},
        {"system_config", 0, "Offset", 0},
        {"meter_config", 2, "Offset", 0},
    };
    for (const auto& c : cases) {
        std::string label;
        EXPECT_EQ(dict_->GetIndexSize(c.table, c.k, &label), c.size) << c.table << " " << c.k;
        EXPECT_EQ(label, c.label) << c.table << " " << c.k;
    }
}

TEST_F(TemplateDictionary, ProgramCodeLookup) {
    const struct {
        const char* table;
        const char* column;
        int index;
        bool found;
        int code;
        const char* directory;
        const char* message;
    } cases[] = {
        {"meter_config", "valve_type", 0, true, 201, "M1", nullptr},
        {"meter_config", "valve_type", 2, true, 201, "M3", nullptr},
        {"recipe_config", "recipe_used", 4, true, 1, "05", nullptr},
        {"product_config", "vp_temp_3", 1, true, 527, "P2", nullptr},
        {"load_arm_layout", "num_physical_arms", 0, true, 1, "CF", nullptr},
        {"analog_io_config", "analog_io_func", 1, true, 911, "CF", nullptr},
        {"system_config", "date_entry", 0, true, 101, "SY", nullptr},
        {"arm_config", "tag_id", 0, true, 710, "AR", nullptr},
        {"inj_sys_config", "num_inj_used", 0, true, 30, "CF", nullptr},
        {"inj_sys_config", "inj_cycle_mode", 0, true, 850, "SY", nullptr},
        {"bay_config", "bay_perm_1_type", 0, false, -1, "",
         "Error: the table name bay_config could not be identified..."},
        {"analog_io_config", "analog_io_func", 9, false, -1, "CF",
         "Error: the parameter could not be identified:\r\nanalog_io_config, analog_io_func, 9"},
        {"arm_config", "no_such_column", 0, false, -1, "AR",
         "Error: the parameter could not be identified:\r\narm_config, no_such_column, 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        // The lookup only reports; the transfer that asked shows the error.
        RecordingMessageBackend recorder;
        ScopedMessageBackend scope(&recorder);
        // A failure comes back as Found() false, code -1 and the error text. The directory code is
        // still filled when the table is known, as with "CF" for analog_io_config index 9.
        const ProgramCodeLookup lookup = CSubdirectory::LookupProgramCode(c.table, c.column, c.index);
        EXPECT_EQ(lookup.Found(), c.found);
        EXPECT_EQ(lookup.code, c.code);
        EXPECT_EQ(lookup.directoryCode, c.directory);
        EXPECT_EQ(lookup.error, c.message ? c.message : "");
        EXPECT_TRUE(recorder.Requests().empty());
    }
}

TEST_F(TemplateDictionary, ProgramCodesTakeTheTemplateIds) {
    // The first record of each section gets ids the template cannot hold, so only a rebuild that
    // writes the template's ids back can pass the checks below. These tables are global and stay
    // changed after this test.
    for (LegacyCodeSection& section : LegacyCodeTables) {
        section.records[0].tableId = 999;
        section.records[0].columnId = 9999;
    }
    Dictionary fresh;
    // fresh is built only for its effect on LegacyCodeTables; the expected ids come from the suite
    // dictionary.
    fresh.BuildTableMaps(*db_);
    for (const LegacyCodeSection& section : LegacyCodeTables) {
        // The last record of each section is not checked.
        for (size_t i = 0; i + 1 < section.RecordCount(); ++i) {
            const LegacyCodeRecord& r = section.records[i];
            SCOPED_TRACE(std::string(r.tableName) + "." + r.columnName);
            // A record with an empty column name stands for the table alone, so only its table id
            // is checked.
            if (!*r.columnName) {
                EXPECT_EQ(r.tableId, dict_->TableIdMap().at(r.tableName));
                continue;
            }
            const int id = dict_->GetColumnId(r.tableName, r.columnName);
            if (id < 0) continue;  // a code the template has no column for keeps its ids
            EXPECT_EQ(r.tableId, dict_->TableIdMap().at(r.tableName));
            EXPECT_EQ(r.columnId, id);
        }
    }
}

}  // namespace
}  // namespace ferrolyn
