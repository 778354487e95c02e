#pragma once
// The data dictionary of a template database: table and column numbering,
// table dimensions and record names, the reference parameter of every
// editable column, and the column dictionary of the report and equation
// editors. The application builds one at start-up from the default database
// and hands it to whoever needs it; tests build their own.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/ColumnInfo.h"
#include "model/Param.h"

namespace ferrolyn {

class CDbSQLite;

// One configuration table's instance dimensions.
struct tarn4_table_info {
    int dimensionCount = 0;
    std::vector<std::string> indexNames;  // index columns, outermost first
    std::string recordLabel;              // English text of one record
    int tableId = 0;
};

// ColumnKey: table id << 8 | column number (editable columns only, from 0).
constexpr int MakeColumnKey(int tableId, int columnNumber) { return tableId * 256 + columnNumber; }
// ParamId: data type << 28 | table id << 20 | column number << 12 | row.
constexpr uint32_t MakeParamId(int dataType, int tableId, int columnNumber, int row) {
    return (static_cast<uint32_t>(dataType & 0xF) << 28) | (static_cast<uint32_t>(tableId & 0xFF) << 20) |
           (static_cast<uint32_t>(columnNumber & 0xFF) << 12) | (static_cast<uint32_t>(row) & 0xFFF);
}
constexpr int ParamIdTable(uint32_t id) { return static_cast<int>((id >> 20) & 0xFF); }
constexpr int ParamIdColumn(uint32_t id) { return static_cast<int>((id >> 12) & 0xFF); }
constexpr int ParamIdRow(uint32_t id) { return static_cast<int>(id & 0xFFF); }
constexpr int ParamIdColumnKey(uint32_t id) { return static_cast<int>((id >> 12) & 0xFFFF); }

// "table%%column": the key of a column in the maps (two percent signs).
std::string ColumnPath(std::string_view table, std::string_view column);

class Dictionary {
public:
    Dictionary() = default;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    Dictionary(Dictionary&&) = default;
    Dictionary& operator=(Dictionary&&) = default;

    // Reads the data dictionary and the reference parameter lists from db.
    // Throws SqlPrepareError when a dictionary statement cannot be prepared;
    // the dictionary is then left empty.
    void BuildTableMaps(CDbSQLite& db);
    // Reads the column dictionary (tables, then each table's columns). A part
    // whose statement cannot be prepared is left out.
    void BuildColumnDictionary(CDbSQLite& db);
    void Clear();
    bool IsBuilt() const { return built_; }

    const std::unordered_map<std::string, int>& TableIdMap() const { return tableIdMap_; }
    // table -> id << 16; column path -> table id * 65536 + var_columns id.
    const std::unordered_map<std::string, int>& ColumnIdMap() const { return columnIdMap_; }
    const std::unordered_map<int, std::string>& ColumnNameMap() const { return columnNameMap_; }
    const std::unordered_map<std::string, int>& ColumnKeyMap() const { return columnKeyMap_; }
    const std::map<std::string, tarn4_table_info>& TableInfoMap() const { return tableInfoMap_; }
    // The tables with editable columns, by id, as met while numbering columns.
    const std::vector<int>& EditableTableIds() const { return editableTableIds_; }
    // One list per entry of EditableTableIds(), possibly empty.
    const std::vector<ParamList>& ReferenceParamLists() const { return referenceParamLists_; }

    // The ColumnKey of a column, or -1.
    int GetColumnKey(std::string_view table, std::string_view column) const;
    // The var_columns id of a column, or -1.
    int GetColumnId(std::string_view table, std::string_view column) const;
    int GetTableDimensions(std::string_view table) const;
    // Null for an unknown table.
    const std::vector<std::string>* GetTableIndexNames(std::string_view table) const;
    int GetTableId(std::string_view table) const;
    std::string GetTableLabel(std::string_view table) const;
    // Instances of dimension k, with its label word ("Arm", "Meter" ... or
    // "Offset" and 0) and index column name when asked for.
    int GetIndexSize(std::string_view table, int k, std::string* label = nullptr,
                     std::string* column = nullptr) const;
    // Flat record number of instances i[1], i[2] (i[0] is not read).
    int GetFlatRecordIndex(std::string_view table, int dimensionCount, const std::array<int, 3>& i) const;
    // Display name of a flat record, such as "Arm 2 Meter 3".
    std::string GetRecordName(std::string_view table, int flatIndex) const;

    // The reference parameter of the column in a ParamId (type and row bits
    // ignored), or null.
    const CParam* FindParamById(uint32_t paramId) const;
    // The reference list of a table, or null when the table is unknown or
    // has no parameters.
    const ParamList* FindParamListByTable(std::string_view table) const;

    // Column dictionary.
    const std::vector<ColumnInfo>& ColumnTables() const { return columnTables_; }
    // The column records of the table at position pos of ColumnTables().
    const std::vector<ColumnInfo>& TableColumns(size_t pos) const;
    // The column record of a ParamId's table and column (type and row
    // ignored), or null.
    const ColumnInfo* FindColumnInfo(uint32_t paramId) const;

private:
    const tarn4_table_info* FindTableInfo(std::string_view table) const;

    bool built_ = false;
    std::unordered_map<std::string, int> tableIdMap_;
    std::unordered_map<std::string, int> columnIdMap_;
    // Looked up for every command of a transfer; never walked in order.
    std::unordered_map<int, std::string> columnNameMap_;
    std::unordered_map<std::string, int> columnKeyMap_;
    std::map<std::string, tarn4_table_info> tableInfoMap_;
    std::vector<int> editableTableIds_;
    std::vector<ParamList> referenceParamLists_;
    std::vector<ColumnInfo> columnTables_;
    std::vector<std::vector<ColumnInfo>> tableColumns_;
};

// Makes the lookups a configuration's loader runs once per parameter (a
// literal's text by core_literals_id, an enumeration's entries by
// enum_group) searches rather than scans of the whole table, and every id
// of the dictionary tables a whole number whatever its storage class. A
// file whose table lacks the key or index that makes them searches, or
// holds an id stored as a text or a real number (an untyped or TEXT column,
// as an import by the sqlite3 shell leaves it), gets, on this connection
// only, a temporary copy of the table that has the key and the ids as
// integers, built in one pass and found before the file's own by every
// statement that names the table: without it a million-row table is read
// once per parameter, for minutes, and a '5' never joins the 5 it names.
// Of rows with one literal id the first stored is kept, as a lookup finds
// it; an id that is no whole number matches nothing, as before. The file is
// not written. Tables the file lacks are left alone.
void IndexDictionaryLookups(CDbSQLite& db);

// Start-up: builds both dictionaries from the default database. Returns ""
// when built, else the text of the dictionary statement that could not be
// prepared, which the caller shows in a plain box.
std::string BuildStartupDictionary(Dictionary& dictionary, CDbSQLite& db);

}  // namespace ferrolyn
