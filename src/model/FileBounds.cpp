/*
 * Runs checks while a database file is read and turns failures into the texts shown to the user.
 * Row limits come from the dictionary's reference parameters when one is given. Range, schema and
 * column checks throw FileDataError, and the integrity check throws SqlStepError. ReadFailureText
 * maps whichever of these is being handled to a message. PrepareInStoredOrder and RowLimit serve
 * the loops that read every row of a table.
 */
#include "model/FileBounds.h"

#include <sqlite3.h>

#include <algorithm>

#include "model/AsciiCase.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"

namespace ferrolyn {

// The slot count of the table's first reference parameter bounds its rows. With no dictionary, an
// unknown table or an empty list, kMaxTableRows applies.
long long TableRowLimit(const Dictionary* dictionary, std::string_view table) {
    if (dictionary) {
        if (const ParamList* list = dictionary->FindParamListByTable(table)) {
            if (const CParam* first = list->First()) return first->GetSlotCount();
        }
    }
    return kMaxTableRows;
}

// Both bounds are inclusive. For example, value 12 with low 0 and high 10, what max_rows and where
// table t, throws "max_rows of table t is 12; it must lie between 0 and 10."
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

// sqlite_master records a virtual table with rootpage 0 and a view with type view, which is how
// the three kinds are told apart. Only the first matching row is read.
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
    // A missing table passes here, leaving its absence to the caller.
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

std::set<std::string> ColumnNamesOf(CDbSQLite& db, std::string_view table) {
    std::set<std::string> names;
    // Names are lowercased so RequireColumn can match without regard to ASCII case. An unknown
    // table gives no rows and so an empty set.
    auto st = db.CreateStatement("SELECT name FROM pragma_table_info(?1)");
    st->Bind(1, table);
    while (st->NextRow()) names.insert(LowerAscii(st->GetText(0)));
    return names;
}

void RequireColumn(const std::set<std::string>& names, std::string_view table, std::string_view column) {
    if (!names.count(LowerAscii(column)))
        throw FileDataError("table " + std::string(table) + " has no column " + std::string(column) + ".");
}

void RequireIntactFile(CDbSQLite& db) {
    // One finding is enough to refuse the file and name the damage.
    auto st = db.CreateStatement("PRAGMA quick_check(1)");
    if (!st->NextRow()) return;
    std::string finding = st->GetText(0);
    if (finding == "ok") return;
    const std::string heading = "*** in database main ***\n";
    // The per-database heading, when present, is dropped so the message names the damage directly.
    if (finding.rfind(heading, 0) == 0) finding.erase(0, heading.size());
    throw SqlStepError(SQLITE_CORRUPT, "database disk image is malformed: " + finding);
}

// Masking to the low byte turns an extended result code into its primary code before comparing.
bool IsNotADatabase(int code) { return (code & 0xFF) == SQLITE_NOTADB; }

std::string InvalidFileText(const std::string& path) {
    return path + " does not appear to be a valid Tarnwick data file... aborting.";
}

std::string OpenFailureText(const CDbSQLite& db) {
    return db.Refusal().empty() ? InvalidFileText(db.Path()) : db.Refusal();
}

// Must be called from inside a catch block. The bare throw rethrows the exception being handled,
// and the handlers below turn it into text, most specific first. If no exception is being handled,
// the program terminates.
std::string ReadFailureText(const std::string& path) {
    try {
        throw;
    } catch (const FileDataError& e) {
        return path + " cannot be opened: " + e.what();
    } catch (const SqlStepError& e) {
        return IsNotADatabase(e.code()) ? InvalidFileText(path) : path + " cannot be read: " + e.what();
    } catch (const SqlPrepareError& e) {
        return IsNotADatabase(e.code()) ? InvalidFileText(path) : e.FullText();
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::unique_ptr<CSqlStatement> PrepareInStoredOrder(CDbSQLite& db, const std::string& select,
                                                    const std::string& orderBy) {
    // The requested key sorts first and rowid breaks ties, so rows come out in a repeatable order.
    const std::string keyed = orderBy.empty() ? std::string() : " ORDER BY " + orderBy;
    try {
        // Naming rowid fails to prepare for a table without rowid. The retry then uses the key
        // alone, or no order at all when none was given.
        return db.CreateStatement(select + (keyed.empty() ? " ORDER BY rowid" : keyed + ", rowid"));
    } catch (const SqlPrepareError&) {
        // A table without rowid is stored in the order of its key.
        return db.CreateStatement(select + keyed);
    }
}

void RowLimit::Count() {
    // Counts before comparing, so with a limit of 3 the fourth row throws.
    if (++rows_ > limit_)
        throw FileDataError("table " + table_ + " holds more than " + std::to_string(limit_) + " rows.");
}

}  // namespace ferrolyn
