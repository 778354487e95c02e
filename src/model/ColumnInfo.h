#pragma once
// The column dictionary: the tables that have editable parameters and, per
// table, their columns with names, limits, print formats and enumeration
// texts, for the report and equation editors.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferrolyn {

class CDbSQLite;

// One record type for tables and for columns; fields a kind does not use
// keep their defaults.
struct ColumnInfo {
    uint16_t tableId = 0;
    uint16_t columnNumber = 0;     // columns: position among the table's listed columns
    std::string tableName;
    std::string tableType;         // tables only
    std::string label;             // tables only: the English row literal
    std::string spare1, spare2, spare3;
    uint16_t columnId = 0;         // columns: core_columns id
    std::string columnName;
    std::string displayName;
    std::string dataType;          // "FLOAT", "INTEGER", "IPv4" or another text
    uint16_t tableMaxRows = 0;     // tables only
    uint32_t paramId = 0;          // columns: the ParamId of row 0
    uint16_t maxRows = 0;          // columns only
    float minimum = 0.0f;
    float maximum = 0.0f;
    int width = 0;
    int precision = 0;
    std::string printFormat;
    int enumerationGroup = 0;
    std::vector<std::string> enumTexts;
    int radixLocation = 0;
    uint8_t editorMask = 0;        // bit 0: equation editor, bit 1: report editor
};

enum : uint8_t {
    kEditorMaskEquations = 0x01,
    kEditorMaskReports = 0x02,
};

// Tables with editable columns, by table id. None when the statement cannot
// be prepared.
std::optional<std::vector<ColumnInfo>> LoadTables(CDbSQLite& db);
// The table's listed columns sorted by display name. None when a statement
// cannot be prepared.
std::optional<std::vector<ColumnInfo>> LoadTableColumns(CDbSQLite& db, uint16_t tableId);
// Display names without regard to case: true when a sorts before b.
bool CompareColumnInfo(const ColumnInfo& a, const ColumnInfo& b);

}  // namespace ferrolyn
