#include "model/ParamLoader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "model/DictionarySql.h"
#include "model/FileBounds.h"
#include "model/LoadNotes.h"
#include "model/StoredValue.h"
#include "platform/ControlBytes.h"

namespace ferrolyn {
namespace {

enum Col {
    kVarColumnsId,
    kColumnId,
    kEnglish,
    kEnumGroup,
    kDescriptionLiteral,
    kHelpLiteral,
    kUnits,
    kSignificantDigits,
    kRadixLocation,
    kMaxValue,
    kMinValue,
    kDataType,
    kColumnName,
    kTableName,
    kMaxRows,
    kTableId,
    kSecurity,
    kCode,
    kComment,
};

// Rows of one list's query, and texts of one enumeration: far above the
// template's largest (356 and 49), far below what would exhaust memory.
constexpr long long kMaxListRows = 4096;
constexpr long long kMaxEnumTexts = 4096;

uint8_t ClampByte(long long v) {
    return static_cast<uint8_t>(std::clamp<long long>(v, 0, 255));
}

long long Truncate(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<long long>(std::clamp<double>(v, -1e15, 1e15));
}

// Tables whose parameters keep their short prompts "Inj" and "Recipe" out of
// the list.
bool IsInstanceLabelTable(const Dictionary& dict, int tableId) {
    static const char* const kTables[] = {"user_alarm_config", "serial_port_config", "injector_config",
                                          "inj_fc_config", "recipe_inj_config"};
    for (const char* name : kTables) {
        auto it = dict.TableIdMap().find(name);
        if (it != dict.TableIdMap().end() && it->second == tableId) return true;
    }
    return false;
}

bool IsDropped(const std::string& displayName, const std::string& table, const std::string& column) {
    if (displayName.empty() || displayName == "-" || displayName == "Meter Type" || displayName == "Language Selection")
        return true;
    if (table == "alarm_config" && column == "bayB_excess_arms") return true;
    if (table == "split_arch" && column.find("board_") != std::string::npos &&
        column.find("_address") != std::string::npos)
        return true;
    return false;
}

// A parameter whose values are still to be read.
struct PendingValues {
    CParam* param;
    std::string table;
    std::string column;
    std::string where;
};

// A value that would end the command it is pushed in and start another.
void RequireNoControlByte(const std::string& value, const std::string& where, int row) {
    if (HasControlByte(value))
        throw FileDataError("The value of " + where + " in row " + std::to_string(row + 1) +
                            " holds a control character.");
}

// NULL is an empty value; a number keeps every digit it has.
void TakeValue(CSqlStatement& rows, int column, const PendingValues& p, int row) {
    if (row >= p.param->GetSlotCount()) return;
    std::string value = StoredText(rows, column);
    RequireNoControlByte(value, p.where, row);
    p.param->SetValue(std::move(value), row);
}

// "column value" of each value of a row the document does not keep.
std::vector<std::string> RowValues(CSqlStatement& rows, const std::vector<const PendingValues*>& params) {
    std::vector<std::string> values;
    for (size_t i = 0; i < params.size(); ++i) {
        const std::string value = StoredText(rows, static_cast<int>(i) + 1);
        if (!value.empty()) values.push_back(params[i]->column + " " + value);
    }
    return values;
}

// The values of every listed parameter, one statement per table: a statement
// prepared per parameter cost more than reading the values. A row goes to
// the slot its key names (key 1 to slot 0), the key the save writes it back
// under, whatever order the file stores the rows in. A row no slot takes is
// left out and noted.
void ReadValues(CDbSQLite& db, const std::vector<PendingValues>& pending, LoadNotes* notes) {
    std::map<std::string, std::vector<const PendingValues*>> byTable;
    for (const PendingValues& p : pending) byTable[p.table].push_back(&p);
    for (const auto& [table, params] : byTable) {
        // The names come from the file's dictionary: a view under one would
        // be read in order, or filtered, without end.
        RequireOrdinaryTable(db, table);
        const std::string key = table + "_id";
        const std::set<std::string> names = ColumnNamesOf(db, table);
        if (names.empty()) throw FileDataError("no such table: " + table);
        RequireColumn(names, table, key);
        std::string sql = "SELECT " + QuoteIdentifier(key);
        for (const PendingValues* p : params) {
            RequireColumn(names, table, p->column);
            sql += ", " + QuoteIdentifier(p->column);
        }
        sql += " FROM " + QuoteIdentifier(table);
        // Of two rows with one key, the first stored is the one kept.
        auto rows = PrepareInStoredOrder(db, sql, "");
        int slots = 0;
        for (const PendingValues* p : params) slots = std::max(slots, p->param->GetSlotCount());
        std::vector<bool> taken(static_cast<size_t>(slots), false);
        RowLimit limit(table, kMaxTableRows);
        while (rows->NextRow()) {
            limit.Count();
            const std::optional<int> slot = TakeRowSlot(*rows, 0, taken);
            if (slot) {
                for (size_t i = 0; i < params.size(); ++i)
                    TakeValue(*rows, static_cast<int>(i) + 1, *params[i], *slot);
                continue;
            }
            if (!notes) continue;
            // Each list that meets the row adds the values it reads.
            const RowKey key = ReadRowKey(*rows, 0);
            notes->AddRow(RowNoteKey(table, key), UnkeptRowText(key, table, taken),
                          RowValues(*rows, params));
        }
    }
}

}  // namespace

std::optional<int> TakeRowSlot(CSqlStatement& rows, int keyColumn, std::vector<bool>& taken) {
    // 3.0 and '3' name row 3 as 3 does: a file may declare its key column
    // REAL or TEXT.
    const std::optional<int64_t> key = WholeKey(rows, keyColumn);
    if (!key || *key < 1 || *key > static_cast<int64_t>(taken.size())) return std::nullopt;
    const auto slot = static_cast<size_t>(*key - 1);
    if (taken[slot]) return std::nullopt;
    taken[slot] = true;
    return static_cast<int>(slot);
}

RowKey ReadRowKey(CSqlStatement& rows, int keyColumn) {
    RowKey key;
    key.kind = rows.ColumnType(keyColumn);
    key.whole = WholeKey(rows, keyColumn);
    switch (key.kind) {
    case ColumnKind::kNull: key.text = "NULL"; break;
    case ColumnKind::kBlob: {
        static const char kHex[] = "0123456789abcdef";
        key.text = "x'";
        for (const unsigned char c : rows.GetTextView(keyColumn)) {
            key.text += kHex[c >> 4];
            key.text += kHex[c & 0xF];
        }
        key.text += "'";
        break;
    }
    default: key.text = StoredText(rows, keyColumn); break;
    }
    return key;
}

std::string RowNoteKey(const std::string& table, const RowKey& key) {
    return table + "#" + std::to_string(static_cast<int>(key.kind)) + "#" + key.text;
}

std::string UnkeptRowText(const RowKey& rowKey, const std::string& table, const std::vector<bool>& taken) {
    const std::string keyName = table + "_id";
    const std::string& keyText = rowKey.text;
    const std::optional<int64_t>& key = rowKey.whole;
    std::string why;
    if (!key) why = "its " + keyName + " is not a whole number";
    else if (*key < 1 || *key > static_cast<int64_t>(taken.size())) why = "the table holds " + std::to_string(taken.size()) + " rows";
    else why = "an earlier row has the same " + keyName;
    return table + " row " + keyText + " is not kept (" + why + ")";
}

std::string QuoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

ParamList LoadParameters(CDbSQLite& db, const Dictionary& dictionary, std::string_view sql,
                         const CDirectory* directory, LoadNotes* notes) {
    ParamList list;
    auto query = db.CreateStatement(sql);
    // Prepared once per list and re-run per parameter.
    std::unique_ptr<CSqlStatement> enumQuery;
    std::unique_ptr<CSqlStatement> helpQuery;
    std::vector<PendingValues> pending;

    RowLimit rows("var_columns", kMaxListRows);
    while (query->NextRow()) {
        rows.Count();
        const bool synthetic = directory && directory->GetId() == 999;
        if (query->GetInt(kDescriptionLiteral) == 0 && !synthetic) continue;

        // A column or a table without a name has nowhere to read its values
        // from or save them to: the file is damaged.
        if (query->IsNull(kTableName) || query->IsNull(kColumnName))
            throw FileDataError("var_columns row " + std::to_string(query->GetInt64(kVarColumnsId)) +
                                " names no table or no column.");
        const std::string tableName = query->GetText(kTableName);
        const std::string columnName = query->GetText(kColumnName);
        const std::string where = tableName + " " + columnName;
        // These numbers size the value slots and feed the width arithmetic.
        const long long slots = query->GetInt64(kMaxRows);
        // The open has held each table to the template's size already; this
        // is the bound for every list, whatever its query joins.
        RequireInRange("max_rows", "table " + tableName, slots, 0, kMaxTableRows);
        const long long digits = query->GetInt64(kSignificantDigits);
        const long long radix = query->GetInt64(kRadixLocation);
        const long long security = query->GetInt64(kSecurity);
        RequireInRange("significant_digits", where, digits, 0, kMaxDigits);
        RequireInRange("radix_location", where, radix, -kMaxDigits, kMaxDigits);
        RequireInRange("var_security", where, security, 0, 6);
        auto param = std::make_unique<CParam>(static_cast<int>(slots));

        auto key = dictionary.ColumnKeyMap().find(ColumnPath(tableName, columnName));
        const int columnKey = key == dictionary.ColumnKeyMap().end() ? 0 : key->second;
        param->tableId = static_cast<uint8_t>((columnKey >> 8) & 0xFF);
        param->columnNumber = static_cast<uint16_t>(columnKey & 0xFF);
        param->id = static_cast<uint16_t>(query->GetInt(kVarColumnsId));
        param->comment = query->GetText(kComment);

        std::string display = query->GetText(kEnglish);
        const int ownerTable = directory ? directory->GetId() : param->tableId;
        if (IsInstanceLabelTable(dictionary, ownerTable)) {
            if (display == "Recipe")
                display.clear();
            else if (display == "Inj")
                display = "Injector";
        }
        if (IsDropped(display, tableName, columnName)) continue;
        param->displayName = std::move(display);

        param->SetColumnName(columnName);
        const int enumGroup = query->GetInt(kEnumGroup);
        if (enumGroup >= 1) param->flags |= kParamEnumerated;
        param->maximum = static_cast<float>(query->GetDouble(kMaxValue));
        param->minimum = static_cast<float>(query->GetDouble(kMinValue));

        const std::string dataType = query->GetText(kDataType);
        if (dataType == "FLOAT") {
            long long decimals = digits - radix - 1;
            long long width = digits + 2;
            if (radix < 0) width += decimals;
            param->dataType = kTypeReal;
            param->width = ClampByte(width);
            // A radix beyond the digits would wrap to hundreds of decimals.
            param->decimals = ClampByte(decimals);
            param->format = "%%f";
        } else if (dataType == "INTEGER") {
            param->dataType = kTypeInteger;
            param->width = 1;
            param->format = "%%01d";
        } else if (dataType == "IPv4") {
            param->dataType = kTypeIPv4;
            param->width = ClampByte(Truncate(param->maximum));
            param->format = "%%s";
        } else {
            param->dataType = kTypeText;
            param->width = ClampByte(Truncate(param->maximum));
            param->format = "%%s";
        }

        param->SetSecurityLevel(static_cast<int>(security) - 1);

        if (param->IsEnumerated()) {
            if (!enumQuery)
                enumQuery = db.CreateStatement(
                    sql::kEnumTexts);
            enumQuery->Reset();
            enumQuery->Bind(1, enumGroup);
            RowLimit texts("var_enumerations", kMaxEnumTexts);
            while (enumQuery->NextRow()) {
                texts.Count();
                param->AddEnumText(enumQuery->GetText(0));
            }
            if (static_cast<float>(param->EnumTexts().size()) > param->maximum)
                param->maximum = static_cast<float>(param->EnumTexts().size());
        }

        if (!helpQuery)
            helpQuery = db.CreateStatement(sql::kHelpText);
        helpQuery->Reset();
        helpQuery->Bind(1, query->GetInt(kHelpLiteral));
        if (helpQuery->NextRow()) {
            param->helpText = helpQuery->GetText(0);
            helpQuery->Reset();
        }

        pending.push_back({param.get(), tableName, columnName, where});

        if (param->GetSecurityLevel() == 5 || columnName == "date_entry" || columnName == "clock_entry")
            param->flags |= kParamReadOnly;

        list.Append(std::move(param));
    }
    ReadValues(db, pending, notes);
    // A newer file's column has nowhere to go in a save, which starts from
    // this version's template: refused now rather than at the save.
    if (directory)
        for (const PendingValues& p : pending)
            if (dictionary.GetColumnId(p.table, p.column) < 0)
                throw FileDataError("table " + p.table + " column " + p.column +
                                    " is not in this version's template; a save could not keep its values.");
    return list;
}

}  // namespace ferrolyn
