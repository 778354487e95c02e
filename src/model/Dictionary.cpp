/*
 * Builds the Dictionary that maps the SQLite file's table and column names to ids, column keys,
 * index layouts and reference parameters. BuildStartupDictionary runs BuildTableMaps and then
 * BuildColumnDictionary, and turns their exceptions into text. BuildTableMaps fills the name and
 * id maps, numbers the editable columns, records each table's dimensions and index names, and
 * loads one reference parameter list per editable table. The getters, GetFlatRecordIndex,
 * GetRecordName and FindParamById all read those maps. IndexDictionaryLookups separately replaces
 * some dictionary tables with temporary copies whose ids are whole integers, or which have an
 * index to look rows up by.
 */
#include "model/Dictionary.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "model/CDbSQLite.h"
#include "model/DictionarySql.h"
#include "model/FileBounds.h"
#include "model/LegacyCodeTables.h"
#include "model/ParamLoader.h"
#include "model/StoredValue.h"

namespace ferrolyn {
namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Tables listed with index columns that are nevertheless kept flat.
bool IsFlatTable(std::string_view table) {
    // Matches "prove" as a substring, so every table whose name contains it is kept flat, with
    // dimension count 0 and no index names.
    return Contains(table, "prove") || table == "arm_live_data" || table == "trans_arm_data" ||
           table == "trans_bay_data";
}

// Whether SQLite finds the rows of a one-table SELECT through an index of
// the file rather than by reading the whole table.
bool IsSearched(CDbSQLite& db, const std::string& select) {
    // The plan's detail text is column 3. An "AUTOMATIC" index is one SQLite builds for the query
    // itself, not one stored in the file, so it does not count as searched.
    auto plan = db.CreateStatement("EXPLAIN QUERY PLAN " + select);
    while (plan->NextRow()) {
        const std::string& detail = plan->GetText(3);
        // Any SEARCH step is enough; SCAN steps are passed over.
        if (detail.starts_with("SEARCH") && !Contains(detail, "AUTOMATIC")) return true;
    }
    return false;
}

// The columns of each dictionary table that hold ids or numbers the open's
// statements compare in SQL (joins on ids, "screen_id != 0").
struct IdColumns {
    const char* table;
    std::vector<std::string> ids;
};
// A column listed here that the file's table lacks is dropped before use; tables absent from this
// list are never copied.
const IdColumns kIdColumns[] = {
    {"core_literals", {"core_literals_id"}},
    {"core_tables", {"core_tables_id"}},
    {"core_columns", {"core_columns_id", "table_id"}},
    {"var_columns",
     {"var_columns_id", "column_id", "table_id", "screen_id", "screen_index", "description_literal_id",
      "help_literal_id", "enumeration_group_id", "units_of_measure_id", "editor_mask"}},
    {"var_screens", {"var_screens_id", "screen_lit_id", "var_num"}},
    {"var_enumerations", {"var_enumerations_id", "enum_group", "enum_value", "enum_literal_id"}},
    {"table_lits", {"table_id", "literal_id"}},
    {"core_table_row_desc_lits", {"table_id", "literal_id_1", "literal_id_2", "literal_id_3"}},
};

// Whether any of the columns holds a value stored other than as an integer
// (NULL aside): a '5' of an untyped or TEXT column never equals the 5 it is
// joined with.
bool HoldsIdsNotStoredAsIntegers(CDbSQLite& db, const std::string& table, const std::vector<std::string>& ids) {
    // With no columns the WHERE clause would be empty, so the answer is false without a query.
    if (ids.empty()) return false;
    std::string where;
    for (const std::string& id : ids)
        where += (where.empty() ? "" : " OR ") + ("typeof(" + QuoteIdentifier(id) + ") NOT IN ('integer', 'null')");
    // LIMIT 1 stops at the first offending row; only whether one exists matters.
    auto st = db.CreateStatement("SELECT 1 FROM main." + QuoteIdentifier(table) + " WHERE " + where + " LIMIT 1");
    return st->NextRow();
}

// Copies the file's table into a temporary one of the same name, which every
// statement that names the table then reads: each of `ids` as the whole
// number it holds whatever its storage class (3, 3.0, '3', ' 03' alike, as a
// value table's row keys are read), every other value as it is stored. With
// a `primary` column, rows whose id is no whole number are left out and of
// rows with one id the first stored is kept; with an `indexed` one the copy
// is indexed on it.
void CopyWithWholeIds(CDbSQLite& db, const std::string& table, const std::set<std::string>& names,
                      const std::vector<std::string>& ids, const std::string& primary, const std::string& indexed,
                      bool convert) {
    std::string columns, declared, values;
    std::vector<bool> isId;
    int primaryAt = -1;
    // names is a std::set, so the columns and their ?N placeholders follow sorted name order, and
    // isId uses the same positions.
    for (const std::string& name : names) {
        const bool id = std::find(ids.begin(), ids.end(), name) != ids.end();
        if (!columns.empty()) {
            columns += ", ";
            declared += ", ";
            values += ", ";
        }
        if (name == primary) primaryAt = static_cast<int>(isId.size());
        // The primary column is converted even when it is not listed among the ids.
        isId.push_back(id || name == primary);
        columns += QuoteIdentifier(name);
        // INTEGER PRIMARY KEY makes the primary column the rowid, so a second row with the same id
        // conflicts and INSERT OR IGNORE drops it, keeping the first.
        declared += QuoteIdentifier(name) + (name == primary ? " INTEGER PRIMARY KEY" : id ? " INTEGER" : "");
        values += "?" + std::to_string(isId.size());
    }
    // Drops any copy left by an earlier call, so the new copy starts empty.
    db.Execute("DROP TABLE IF EXISTS temp." + QuoteIdentifier(table));
    // Created without a schema name in the temp schema, which is searched before main, so
    // statements that name the table without a schema read this copy.
    db.Execute("CREATE TEMP TABLE " + QuoteIdentifier(table) + " (" + declared + ")");
    const std::string into = "INSERT OR IGNORE INTO temp." + QuoteIdentifier(table) + " (" + columns + ") ";
    if (!convert) {
        // Every id an integer already: one statement, as fast as SQLite copies.
        const std::string select = "SELECT " + columns + " FROM main." + QuoteIdentifier(table) +
                                   (primary.empty() ? "" : " WHERE typeof(" + QuoteIdentifier(primary) + ") = 'integer'");
        try {
            // rowid order makes "first stored" hold for duplicate ids under INSERT OR IGNORE.
            db.Execute(into + select + " ORDER BY rowid");
        } catch (const SqlPrepareError&) {
            // A table without rowid is stored in the order of its key.
            db.Execute(into + select);
        }
    } else {
        auto rows = PrepareInStoredOrder(db, "SELECT " + columns + " FROM main." + QuoteIdentifier(table), "");
        auto insert = db.CreateStatement(into + "VALUES (" + values + ")");
        while (rows->NextRow()) {
            // A row whose primary id gives no whole number is left out.
            if (primaryAt >= 0 && !WholeKey(*rows, primaryAt)) continue;
            // Reset before binding, so each row's values replace the previous row's.
            insert->Reset();
            for (int c = 0; c < static_cast<int>(isId.size()); ++c) {
                // Each id column is bound as the whole number WholeKey gives; when it gives none
                // the value is copied as stored.
                const std::optional<int64_t> whole = isId[static_cast<size_t>(c)] ? WholeKey(*rows, c) : std::nullopt;
                if (whole)
                    insert->BindInt64(c + 1, *whole);
                else
                    insert->BindValueOf(c + 1, *rows, c);
            }
            insert->Execute();
        }
    }
    // The copy has none of the file's indexes, so the lookup index is made on the copy itself.
    if (!indexed.empty())
        db.Execute("CREATE INDEX temp." + QuoteIdentifier(table + "_lookup") + " ON " + QuoteIdentifier(table) + " (" +
                   QuoteIdentifier(indexed) + ")");
}

}  // namespace

void IndexDictionaryLookups(CDbSQLite& db) {
    for (const IdColumns& entry : kIdColumns) {
        const std::string table = entry.table;
        // A view or a virtual table computes its rows as they are read, and
        // a crafted one never stops: the open's own checks refuse those it
        // reads, the others are never read.
        if (!IsOrdinaryTable(db, table)) continue;
        const std::set<std::string> names = ColumnNamesOf(db, table);
        if (names.empty()) continue;
        std::vector<std::string> ids;
        for (const std::string& id : entry.ids)
            if (names.count(id)) ids.push_back(id);
        // Conversion is needed when any id column holds a value stored other than as an integer or
        // NULL.
        const bool whole = HoldsIdsNotStoredAsIntegers(db, table, ids);
        std::string primary, indexed;
        bool unsearched = false;
        if (table == "core_literals" && names.count("core_literals_id")) {
            primary = "core_literals_id";
            // core_literals is copied, and keyed by its id, when the help-text query would read
            // the whole table.
            unsearched = !IsSearched(db, std::string(sql::kHelpText));
        } else if (table == "var_enumerations" && names.count("enum_group")) {
            indexed = "enum_group";
            // var_enumerations gets a copy indexed on enum_group when looking up a group would
            // read the whole table.
            unsearched = !IsSearched(db, "SELECT enum_literal_id FROM var_enumerations WHERE enum_group=?1");
        }
        // A table whose ids are integers already and whose lookups already use an index is left as
        // it is.
        if (whole || unsearched) CopyWithWholeIds(db, table, names, ids, primary, indexed, whole);
    }
}

std::string ColumnPath(std::string_view table, std::string_view column) {
    std::string path;
    path.reserve(table.size() + column.size() + 2);
    // Table t and column c give "t%%c"; the two percent signs are literal characters here, not a
    // format escape.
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
    // Starts from empty, so a rebuild never mixes old entries with new ones.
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
                // The first row of a table also stores its bare name with tableId << 16, a zero
                // low half; later rows only add column paths.
                if (tableIdMap_.emplace(table, tableId).second) columnIdMap_[table] = tableId << 16;
                // Table 3 with var id 7 gives 3 * 65536 + 7 = 196615: the table in the high 16
                // bits, the var_columns id in the low.
                columnIdMap_[ColumnPath(table, column)] = tableId * 65536 + varId;
            }
        }

        // The previous generation's program codes take the ids of this
        // dictionary; records it does not name keep theirs.
        for (LegacyCodeSection& section : LegacyCodeTables) {
            const size_t count = section.RecordCount();
            // The last record of each section is never updated, since i stops one short of
            // RecordCount.
            for (size_t i = 0; i + 1 < count; ++i) {
                LegacyCodeRecord& record = section.records[i];
                const std::string_view table = record.tableName ? record.tableName : "";
                const std::string_view column = record.columnName ? record.columnName : "";
                // A record without a column name is looked up by the bare table entry made above.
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
                // Numbering restarts at 0 whenever the table id differs from the previous row's,
                // and each change appends to editableTableIds_.
                if (tableId != previousTable) {
                    editableTableIds_.push_back(tableId);
                    previousTable = tableId;
                    columnNumber = 0;
                }
                // GetText reuses one buffer: copy the table before reading the column.
                const std::string table = st->GetText(2);
                std::string path = ColumnPath(table, st->GetText(3));
                // The key and the path are stored both ways, so GetColumnKey and a key-to-name
                // lookup agree.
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
                // A flat table gets 0 dimensions whatever the query reports.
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
                // Index names of tables without a table record are skipped.
                if (it == tableInfoMap_.end()) continue;
                // !record also catches the first row, when current is still empty.
                if (table != current || !record) {
                    leave();
                    current = table;
                    record = &it->second;
                }
                // For batch_data and batch_setup the recipe_no index is stored as batch_no.
                if ((table == "batch_data" || table == "batch_setup") && column == "recipe_no") column = "batch_no";
                record->indexNames.push_back(std::move(column));
            }
            leave();
        }

        // Reference parameters of every table with editable columns.
        referenceParamLists_.reserve(editableTableIds_.size());
        for (int tableId : editableTableIds_) {
            // One list per editable table, in the order of editableTableIds_, which FindParamById
            // and FindParamListByTable then search.
            referenceParamLists_.push_back(LoadParameters(db, *this, sql::ReferenceParams(tableId), nullptr));
        }
    } catch (...) {
        // Any failure clears the partly built maps and rethrows, so built_ stays false.
        Clear();
        throw;
    }
    built_ = true;
}

void Dictionary::BuildColumnDictionary(CDbSQLite& db) {
    columnTables_.clear();
    tableColumns_.clear();
    auto tables = LoadTables(db);
    // When the table list fails both vectors stay empty; a table whose columns fail gets an empty
    // vector, so tableColumns_ stays parallel to columnTables_ by position.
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
    // Returns the low 16 bits, the var_columns id; a bare table name is never found here, since
    // the lookup always forms a column path.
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

// Returns the number of instances of dimension k and, when asked, its label and index column name.
int Dictionary::GetIndexSize(std::string_view table, int k, std::string* label, std::string* column) const {
    std::string name;
    const tarn4_table_info* info = FindTableInfo(table);
    if (info && !info->indexNames.empty()) {
        // A k outside the table's index names gives size 0, label "Offset" and an empty column.
        if (k < 0 || static_cast<size_t>(k) >= info->indexNames.size()) {
            // No such dimension: it has no instances.
            if (label) *label = "Offset";
            if (column) column->clear();
            return 0;
        }
        name = info->indexNames[static_cast<size_t>(k)];
    } else {
        // A table without index names is sized by the name table + "_id".
        name = std::string(table) + "_id";
    }
    if (column) *column = name;

    struct Kind {
        const char* label;
        int size;
    };
    Kind kind{"Offset", 0};
    // The first test that matches wins. "alarm_no" contains "arm" but is excluded from Arm;
    // "inj_fc" is tested before "inj"; a name containing both "product" and "meter" counts as
    // Product. load_arm_layout never gets the Arm kind.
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
    // Reads i[2] and then i[1], one per dimension up to two; a nonzero i[1] is taken as counted
    // from 1. With 2 dimensions, i = {0, 3, 2} and dimension 1 of size 6 give 2 + 6 * (3 - 1) =
    // 14. With 1 dimension the result is i[2]; with 0 it is 0.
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
    // A negative record number is treated as record 0.
    if (n < 0) n = 0;
    int d = GetTableDimensions(table);
    const bool batches = table == "batch_product_data";
    int batch = 0;
    if (batches) {
        // Undoes MergeDbInfo's row * 16 + product: n = 53 gives batch 5 and row 3, and the batch
        // dimension is taken off the count.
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
    // Peels dimensions from k = d - 1 down to 0, prepending each part, so dimension 0 comes first
    // in the name.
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
                // Instances count from 1: with s = 6, n = 14 gives instance 2 and carries 2; n =
                // 12 gives remainder 0, so instance 6 and a carry of 1.
                instance = n % s;
                n /= s;
                if (instance == 0) {
                    instance = s;
                    --n;
                }
            }
        } else {
            // Dimension 0 takes the remaining carry, adding 1 unless the table has a single
            // dimension or the carry equals the size.
            instance = n + ((d == 1 || n == s) ? 0 : 1);
        }
        std::string part;
        // The prove and prove_inj tables get empty parts, and a dimension of size 0 is labelled
        // only for tables that keep offsets.
        if (!unlabelled && (s != 0 || keepsOffsets)) part = label + " " + std::to_string(instance);
        name = k == d - 1 ? part : part + " " + name;
    }
    if (batches) {
        std::string label;
        // The batch number is labelled with dimension 2's label.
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
        // The first list whose table matches decides: a column missing there gives nullptr without
        // searching the other lists.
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
    // A static empty vector lets an out-of-range position still return a reference that stays
    // valid.
    static const std::vector<ColumnInfo> kNone;
    return pos < tableColumns_.size() ? tableColumns_[pos] : kNone;
}

const ColumnInfo* Dictionary::FindColumnInfo(uint32_t paramId) const {
    const int table = ParamIdTable(paramId);
    const int column = ParamIdColumn(paramId);
    // The pointer returned points into tableColumns_ and stays valid only until the column
    // dictionary is rebuilt.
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
        // The table maps are built before the column dictionary. An empty string means both
        // succeeded; a prepare error reports its full text and any other std::exception its
        // what().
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
