#include "model/Dictionary.h"

#include <cstdio>
#include <set>

#include "model/CDbSQLite.h"
#include "model/DictionarySql.h"
#include "model/FileBounds.h"
#include "model/LegacyCodeTables.h"
#include "model/ParamLoader.h"

namespace ferrolyn {
namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Tables listed with index columns that are nevertheless kept flat.
bool IsFlatTable(std::string_view table) {
    return Contains(table, "prove") || table == "arm_live_data" || table == "trans_arm_data" ||
           table == "trans_bay_data";
}

// Whether SQLite finds the rows of a one-table SELECT through an index of
// the file rather than by reading the whole table.
bool IsSearched(CDbSQLite& db, const std::string& select) {
    auto plan = db.CreateStatement("EXPLAIN QUERY PLAN " + select);
    while (plan->NextRow()) {
        const std::string& detail = plan->GetText(3);
        if (detail.starts_with("SEARCH") && !Contains(detail, "AUTOMATIC")) return true;
    }
    return false;
}

}  // namespace

void IndexDictionaryLookups(CDbSQLite& db) {
    const std::set<std::string> literalColumns = ColumnNamesOf(db, "core_literals");
    if (literalColumns.count("core_literals_id") &&
        !IsSearched(db, std::string(sql::kHelpText))) {
        std::string columns = "core_literals_id", declared = "core_literals_id INTEGER PRIMARY KEY";
        for (const std::string& name : literalColumns) {
            if (name == "core_literals_id") continue;
            columns += ", " + QuoteIdentifier(name);
            declared += ", " + QuoteIdentifier(name);
        }
        db.Execute("CREATE TEMP TABLE core_literals (" + declared + ")");
        db.Execute("INSERT OR IGNORE INTO temp.core_literals (" + columns + ") SELECT " + columns +
                   " FROM main.core_literals WHERE typeof(core_literals_id) IN ('integer', 'real') AND "
                   "core_literals_id = CAST(core_literals_id AS INTEGER) ORDER BY rowid");
    }
    const std::set<std::string> enumColumns = ColumnNamesOf(db, "var_enumerations");
    if (enumColumns.count("enum_group") &&
        !IsSearched(db, "SELECT enum_literal_id FROM var_enumerations WHERE enum_group=?1")) {
        db.Execute("CREATE TEMP TABLE var_enumerations AS SELECT * FROM main.var_enumerations ORDER BY rowid");
        db.Execute("CREATE INDEX temp.var_enumerations_group ON var_enumerations (enum_group)");
    }
}

std::string ColumnPath(std::string_view table, std::string_view column) {
    std::string path;
    path.reserve(table.size() + column.size() + 2);
    path.append(table).append("%%").append(column);
    return path;
}

void Dictionary::Clear() {
    built_ = false;
    tableIdMap_.clear();
    columnIdMap_.clear();
    columnNameMap_.clear();
    columnKeyMap_.clear();
    tableInfoMap_.clear();
    editableTableIds_.clear();
    referenceParamLists_.clear();
    columnTables_.clear();
    tableColumns_.clear();
}

void Dictionary::BuildTableMaps(CDbSQLite& db) {
    Clear();
    try {
        // Columns and their var_columns ids.
        {
            auto st = db.CreateStatement(sql::kColumnsAndVarIds);
            while (st->NextRow()) {
                const int tableId = st->GetInt(0);
                std::string table = st->GetText(1);
                std::string column = st->GetText(2);
                const int varId = st->GetInt(3);
                if (tableIdMap_.emplace(table, tableId).second) columnIdMap_[table] = tableId << 16;
                columnIdMap_[ColumnPath(table, column)] = tableId * 65536 + varId;
            }
        }

        // The previous generation's program codes take the ids of this
        // dictionary; records it does not name keep theirs.
        for (LegacyCodeSection& section : LegacyCodeTables) {
            const size_t count = section.RecordCount();
            for (size_t i = 0; i + 1 < count; ++i) {
                LegacyCodeRecord& record = section.records[i];
                const std::string_view table = record.tableName ? record.tableName : "";
                const std::string_view column = record.columnName ? record.columnName : "";
                auto it = columnIdMap_.find(column.empty() ? std::string(table) : ColumnPath(table, column));
                if (it == columnIdMap_.end()) continue;
                record.tableId = it->second >> 16;
                record.columnId = it->second & 0xFFFF;
            }
        }

        // Column keys: editable columns numbered per table from 0.
        {
            auto st = db.CreateStatement(sql::kColumnKeys);
            int previousTable = -1;
            int columnNumber = 0;
            while (st->NextRow()) {
                const int tableId = st->GetInt(0);
                if (tableId != previousTable) {
                    editableTableIds_.push_back(tableId);
                    previousTable = tableId;
                    columnNumber = 0;
                }
                // GetText reuses one buffer: copy the table before reading the column.
                const std::string table = st->GetText(2);
                std::string path = ColumnPath(table, st->GetText(3));
                const int key = MakeColumnKey(tableId, columnNumber);
                columnNameMap_[key] = path;
                columnKeyMap_[path] = key;
                ++columnNumber;
            }
        }

        // One record per configuration table.
        {
            auto st = db.CreateStatement(sql::kTableRecords);
            while (st->NextRow()) {
                tarn4_table_info info;
                std::string table = st->GetText(1);
                info.dimensionCount = IsFlatTable(table) ? 0 : st->GetInt(0);
                info.tableId = st->GetInt(2);
                info.recordLabel = st->GetText(3);
                tableInfoMap_[table] = std::move(info);
            }
        }

        // Index column names, outermost first.
        {
            auto st = db.CreateStatement(sql::kIndexNames);
            std::string current;
            tarn4_table_info* record = nullptr;
            // A batch number is the innermost index of batch_product_data,
            // whichever table comes after it (or none).
            auto leave = [&] {
                if (record && current == "batch_product_data") {
                    record->indexNames.push_back("batch_no");
                    ++record->dimensionCount;
                }
            };
            while (st->NextRow()) {
                std::string column = st->GetText(0);
                std::string table = st->GetText(1);
                if (IsFlatTable(table)) continue;
                auto it = tableInfoMap_.find(table);
                if (it == tableInfoMap_.end()) continue;
                if (table != current || !record) {
                    leave();
                    current = table;
                    record = &it->second;
                }
                if ((table == "batch_data" || table == "batch_setup") && column == "recipe_no") column = "batch_no";
                record->indexNames.push_back(std::move(column));
            }
            leave();
        }

        // Reference parameters of every table with editable columns.
        referenceParamLists_.reserve(editableTableIds_.size());
        for (int tableId : editableTableIds_) {
            referenceParamLists_.push_back(LoadParameters(db, *this, sql::ReferenceParams(tableId), nullptr));
        }
    } catch (...) {
        Clear();
        throw;
    }
    built_ = true;
}

void Dictionary::BuildColumnDictionary(CDbSQLite& db) {
    columnTables_.clear();
    tableColumns_.clear();
    auto tables = LoadTables(db);
    if (!tables) return;
    columnTables_ = std::move(*tables);
    tableColumns_.reserve(columnTables_.size());
    for (const ColumnInfo& table : columnTables_) {
        auto columns = LoadTableColumns(db, table.tableId);
        tableColumns_.push_back(columns ? std::move(*columns) : std::vector<ColumnInfo>{});
    }
}

const tarn4_table_info* Dictionary::FindTableInfo(std::string_view table) const {
    auto it = tableInfoMap_.find(std::string(table));
    return it == tableInfoMap_.end() ? nullptr : &it->second;
}

int Dictionary::GetColumnKey(std::string_view table, std::string_view column) const {
    auto it = columnKeyMap_.find(ColumnPath(table, column));
    return it == columnKeyMap_.end() ? -1 : it->second;
}

int Dictionary::GetColumnId(std::string_view table, std::string_view column) const {
    auto it = columnIdMap_.find(ColumnPath(table, column));
    return it == columnIdMap_.end() ? -1 : (it->second & 0xFFFF);
}

int Dictionary::GetTableDimensions(std::string_view table) const {
    const tarn4_table_info* info = FindTableInfo(table);
    return info ? info->dimensionCount : 0;
}

const std::vector<std::string>* Dictionary::GetTableIndexNames(std::string_view table) const {
    const tarn4_table_info* info = FindTableInfo(table);
    return info ? &info->indexNames : nullptr;
}

int Dictionary::GetTableId(std::string_view table) const {
    const tarn4_table_info* info = FindTableInfo(table);
    return info ? info->tableId : -1;
}

std::string Dictionary::GetTableLabel(std::string_view table) const {
    const tarn4_table_info* info = FindTableInfo(table);
    return info ? info->recordLabel : std::string();
}

int Dictionary::GetIndexSize(std::string_view table, int k, std::string* label, std::string* column) const {
    std::string name;
    const tarn4_table_info* info = FindTableInfo(table);
    if (info && !info->indexNames.empty()) {
        if (k < 0 || static_cast<size_t>(k) >= info->indexNames.size()) {
            // No such dimension: it has no instances.
            if (label) *label = "Offset";
            if (column) column->clear();
            return 0;
        }
        name = info->indexNames[static_cast<size_t>(k)];
    } else {
        name = std::string(table) + "_id";
    }
    if (column) *column = name;

    struct Kind {
        const char* label;
        int size;
    };
    Kind kind{"Offset", 0};
    if ((Contains(name, "arm") || name == "batch_data" || name == "batch_setup") && !Contains(name, "alarm") &&
        table != "load_arm_layout")
        kind = {"Arm", 6};
    else if (Contains(name, "prd") || Contains(name, "product"))
        kind = {"Product", 6};
    else if (Contains(name, "bay"))
        kind = {"Bay", 2};
    else if (Contains(name, "recipe"))
        kind = {"Recipe", 50};
    else if (Contains(name, "inj_fc"))
        kind = {"Flow Control Injector", 4};
    else if (Contains(name, "inj") || Contains(name, "injector"))
        kind = {"Injector", 44};
    else if (Contains(name, "mtr") || Contains(name, "meter"))
        kind = {"Meter", 6};
    else if (Contains(name, "batch"))
        kind = {"Batch", 10};
    if (label) *label = kind.label;
    return kind.size;
}

int Dictionary::GetFlatRecordIndex(std::string_view table, int dimensionCount, const std::array<int, 3>& i) const {
    int result = 0;
    int multiplier = 1;
    for (int j = 2; j >= 1 && j > 2 - dimensionCount; --j) {
        int v = i[static_cast<size_t>(j)];
        if (j == 1 && v != 0) --v;
        result += multiplier * v;
        if (j > 3 - dimensionCount) {
            int size = GetIndexSize(table, j - 1);
            multiplier *= size == 0 ? 1 : size;
        }
    }
    return result;
}

std::string Dictionary::GetRecordName(std::string_view table, int n) const {
    if (n < 0) n = 0;
    int d = GetTableDimensions(table);
    const bool batches = table == "batch_product_data";
    int batch = 0;
    if (batches) {
        batch = n & 0xF;
        n >>= 4;
        --d;
    }
    if (d <= 0) d = 1;

    const bool unlabelled = table == "prove" || table == "prove_inj";
    const bool keepsOffsets = Contains(table, "_status") || Contains(table, "algebool_") ||
                              Contains(table, "_in_config") || Contains(table, "_out_config") ||
                              Contains(table, "_io_config") || Contains(table, "_io_data") || table == "prove_run" ||
                              table == "user_alarm_config";
    std::string name;
    for (int k = d - 1; k >= 0; --k) {
        std::string label;
        const int s = GetIndexSize(table, k, &label);
        int instance;
        if (k > 0) {
            if (s == 0) {
                // Nothing to divide by: the rest is this dimension's.
                instance = n;
                n = 0;
            } else {
                instance = n % s;
                n /= s;
                if (instance == 0) {
                    instance = s;
                    --n;
                }
            }
        } else {
            instance = n + ((d == 1 || n == s) ? 0 : 1);
        }
        std::string part;
        if (!unlabelled && (s != 0 || keepsOffsets)) part = label + " " + std::to_string(instance);
        name = k == d - 1 ? part : part + " " + name;
    }
    if (batches) {
        std::string label;
        GetIndexSize(table, 2, &label);
        name += " " + label + " " + std::to_string(batch);
    }
    return name;
}

const CParam* Dictionary::FindParamById(uint32_t paramId) const {
    const int table = ParamIdTable(paramId);
    const int column = ParamIdColumn(paramId);
    for (const ParamList& list : referenceParamLists_) {
        const CParam* first = list.First();
        if (!first || first->GetTableId() != table) continue;
        for (const CParam* p = first; p; p = p->GetNext())
            if (p->GetColumnNumber() == column) return p;
        return nullptr;
    }
    return nullptr;
}

const ParamList* Dictionary::FindParamListByTable(std::string_view table) const {
    auto it = tableIdMap_.find(std::string(table));
    if (it == tableIdMap_.end()) return nullptr;
    for (const ParamList& list : referenceParamLists_)
        if (list.First() && list.First()->GetTableId() == it->second) return &list;
    return nullptr;
}

const std::vector<ColumnInfo>& Dictionary::TableColumns(size_t pos) const {
    static const std::vector<ColumnInfo> kNone;
    return pos < tableColumns_.size() ? tableColumns_[pos] : kNone;
}

const ColumnInfo* Dictionary::FindColumnInfo(uint32_t paramId) const {
    const int table = ParamIdTable(paramId);
    const int column = ParamIdColumn(paramId);
    for (size_t pos = 0; pos < columnTables_.size(); ++pos) {
        if (columnTables_[pos].tableId != table) continue;
        for (const ColumnInfo& info : TableColumns(pos))
            if (info.columnNumber == column) return &info;
        return nullptr;
    }
    return nullptr;
}

std::string BuildStartupDictionary(Dictionary& dictionary, CDbSQLite& db) {
    try {
        dictionary.BuildTableMaps(db);
        dictionary.BuildColumnDictionary(db);
    } catch (const SqlPrepareError& e) {
        return e.FullText();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace ferrolyn
