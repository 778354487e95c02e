#include "model/FileBounds.h"

#include <sqlite3.h>

#include <algorithm>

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

namespace {

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

std::set<std::string> ColumnNamesOf(CDbSQLite& db, std::string_view table) {
    std::set<std::string> names;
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
    if (finding.rfind(heading, 0) == 0) finding.erase(0, heading.size());
    throw SqlStepError(SQLITE_CORRUPT, "database disk image is malformed: " + finding);
}

bool IsNotADatabase(int code) { return (code & 0xFF) == SQLITE_NOTADB; }

std::string InvalidFileText(const std::string& path) {
    return path + " does not appear to be a valid Tarnwick data file... aborting.";
}

LoadNotes::Note* LoadNotes::Find(const std::string& key, bool row) {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return &notes_[i];
    if (notes_.size() >= kMaxLines) {
        more_.insert(key);
        return nullptr;
    }
    keys_.push_back(key);
    notes_.push_back({{}, {}, row});
    return &notes_.back();
}

void LoadNotes::Add(const std::string& key, const std::string& line) {
    Note* note = Find(key, false);
    if (note && note->head.empty()) note->head = line;
}

void LoadNotes::AddRow(const std::string& key, const std::string& head, const std::vector<std::string>& values) {
    Note* note = Find(key, true);
    if (!note) return;
    if (note->head.empty()) note->head = head;
    for (const std::string& value : values)
        if (std::find(note->values.begin(), note->values.end(), value) == note->values.end())
            note->values.push_back(value);
}

std::vector<std::string> LoadNotes::Lines() const {
    std::vector<std::string> lines;
    for (const Note& note : notes_) {
        if (!note.row) {
            lines.push_back(note.head);
            continue;
        }
        std::string values;
        for (const std::string& value : note.values) values += (values.empty() ? "" : ", ") + value;
        if (values.empty()) values = "no values";
        if (values.size() > kMaxValueText) values = values.substr(0, kMaxValueText) + "...";
        lines.push_back(note.head + ": " + values);
    }
    if (!more_.empty()) lines.push_back(std::to_string(more_.size()) + " more are not kept.");
    return lines;
}

std::string LoadNotes::Message(const std::string& path) const {
    std::string text = path + " holds what the document does not keep:";
    for (const std::string& line : Lines()) text += "\n" + line;
    return text;
}

void RowLimit::Count() {
    if (++rows_ > limit_)
        throw FileDataError("table " + table_ + " holds more than " + std::to_string(limit_) + " rows.");
}

}  // namespace ferrolyn
