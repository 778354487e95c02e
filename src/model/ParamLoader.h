#pragma once
// Turns a dictionary query into a parameter list with limits, enumeration
// texts, help and the values of every row of the column's table.
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "model/CSqlStatement.h"
#include "model/Param.h"

namespace ferrolyn {

class CDbSQLite;
class CSqlStatement;
class Dictionary;
class LoadNotes;

// The query must select, in this order: var_columns_id, column_id, english,
// enumeration_group_id, description_literal_id, help_literal_id,
// units_of_measure_id, significant_digits, radix_location, max_value,
// min_value, data_type, column_name, table_name, max_rows,
// var_columns.table_id, var_security, code, comment.
// directory may be null (reference lists). Slot k of a parameter holds the
// row whose key column (the table's name and "_id") is k + 1. Throws
// SqlPrepareError when a statement cannot be prepared, FileDataError when a
// table lacks a column the dictionary lists. The list's Count() is the
// parameter count. Rows that no slot takes go to notes when given.
ParamList LoadParameters(CDbSQLite& db, const Dictionary& dictionary, std::string_view sql,
                         const CDirectory* directory, LoadNotes* notes = nullptr);

// The slot (key - 1) that the key in keyColumn of the current row names in a
// table of taken.size() rows, marked taken; none when the key is no whole
// number, beyond the rows or met before (the first stored row is kept).
std::optional<int> TakeRowSlot(CSqlStatement& rows, int keyColumn, std::vector<bool>& taken);
// A row's key read once, before any read as text changes what SQLite says
// of its storage class (a blob read as text reads as a text from then on).
struct RowKey {
    ColumnKind kind = ColumnKind::kNull;
    // The whole number it names (WholeKey), if any.
    std::optional<int64_t> whole;
    // As a note names it: NULL, a blob as x'..', any other value as its
    // stored text.
    std::string text;
};
RowKey ReadRowKey(CSqlStatement& rows, int keyColumn);
// What tells two rows' keys apart in a list of notes: their text and their
// storage class, so that '1' and 1 are two rows.
std::string RowNoteKey(const std::string& table, const RowKey& key);
std::string UnkeptRowText(const RowKey& key, const std::string& table,
                          const std::vector<bool>& taken);

// An SQL identifier in double quotes, so that names read from a file cannot
// change the statement they are placed in.
std::string QuoteIdentifier(std::string_view name);

}  // namespace ferrolyn
