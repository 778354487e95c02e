#include "model/FileBounds.h"

#include "model/CDbSQLite.h"
#include "model/Dictionary.h"

namespace ferrolyn {

long long TableRowLimit(const Dictionary* dictionary, std::string_view table) {
    if (dictionary) {
        if (const ParamList* list = dictionary->FindParamListByTable(table)) {
            if (const CParam* first = list->First()) return first->GetSlotCount();
        }
    }
    return kMaxTableRows;
}

void RequireInRange(std::string_view what, std::string_view where, long long value, long long low, long long high) {
    if (value >= low && value <= high) return;
    throw FileDataError(std::string(what) + " of " + std::string(where) + " is " + std::to_string(value) +
                        "; it must lie between " + std::to_string(low) + " and " + std::to_string(high) + ".");
}

void RequireTableRows(const Dictionary* dictionary, std::string_view table, long long rows) {
    RequireInRange("max_rows", "table " + std::string(table), rows, 0, TableRowLimit(dictionary, table));
}

namespace {

enum class SchemaKind { kMissing, kTable, kVirtualTable, kView };

SchemaKind KindOf(CDbSQLite& db, std::string_view table) {
    // Names are matched as SQLite matches them in a statement: without
    // regard to ASCII case. A virtual table has no pages of its own.
    auto st = db.CreateStatement(
        "SELECT type, rootpage FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE");
    st->Bind(1, table);
    if (!st->NextRow()) return SchemaKind::kMissing;
    if (st->GetTextView(0) == "view") return SchemaKind::kView;
    return st->GetInt64(1) > 0 ? SchemaKind::kTable : SchemaKind::kVirtualTable;
}

}  // namespace

bool IsOrdinaryTable(CDbSQLite& db, std::string_view table) { return KindOf(db, table) == SchemaKind::kTable; }

void RequireOrdinaryTable(CDbSQLite& db, std::string_view table) {
    switch (KindOf(db, table)) {
    case SchemaKind::kView:
        throw FileDataError(std::string(table) + " is a view, not a table.");
    case SchemaKind::kVirtualTable:
        throw FileDataError(std::string(table) + " is a virtual table, not a table.");
    case SchemaKind::kMissing:
    case SchemaKind::kTable:
        break;
    }
}

void RowLimit::Count() {
    if (++rows_ > limit_)
        throw FileDataError("table " + table_ + " holds more than " + std::to_string(limit_) + " rows.");
}

}  // namespace ferrolyn
