#include "document/UnsavedValues.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/ConfigDocument.h"
#include "model/AsciiCase.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "model/FileBounds.h"
#include "model/LoadNotes.h"
#include "model/ParamLoader.h"
#include "model/StoredValue.h"

namespace ferrolyn {
namespace {

std::set<std::string> TableNames(CDbSQLite& db) {
    std::set<std::string> names;
    auto st = db.CreateStatement("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
    while (st->NextRow()) names.insert(st->GetText(0));
    return names;
}

// "table%%column" of every column a parameter of the document holds, as the
// save writes it: by the template's name of the parameter's column and by
// the directory's table.
std::set<std::string> SavedColumns(const ConfigDocument& document, const Dictionary& dictionary) {
    std::set<std::string> saved;
    for (const auto& dir : document.Directories())
        for (int s = 0; s < dir->GetSubdirectoryCount(); ++s)
            for (const CParam* p = dir->GetSubdirectory(s)->GetFirstParam(); p; p = p->GetNext()) {
                saved.insert(LowerAscii(ColumnPath(dir->TableName(), p->ColumnName())));
                auto it = dictionary.ColumnNameMap().find(MakeColumnKey(p->GetTableId(), p->GetColumnNumber()));
                if (it != dictionary.ColumnNameMap().end()) saved.insert(LowerAscii(it->second));
            }
    return saved;
}

// The names of a table's columns as the file declares them.
std::vector<std::string> DeclaredColumns(CDbSQLite& db, const std::string& table) {
    std::vector<std::string> names;
    auto st = db.CreateStatement("SELECT name FROM pragma_table_info(?1)");
    st->Bind(1, table);
    while (st->NextRow()) names.push_back(st->GetText(0));
    return names;
}

// The rows of a table by their key (the first stored of a key), each the
// stored texts of `columns`; a column the table lacks reads as NULL.
struct Row {
    std::string keyText;
    std::vector<std::optional<std::string>> values;
};
std::map<int64_t, Row> RowsByKey(CDbSQLite& db, const std::string& table, const std::vector<std::string>& columns) {
    const std::set<std::string> names = ColumnNamesOf(db, table);
    std::map<int64_t, Row> rows;
    if (!names.count(LowerAscii(table + "_id"))) return rows;
    std::string select = "SELECT " + QuoteIdentifier(table + "_id");
    for (const std::string& c : columns)
        select += ", " + (names.count(LowerAscii(c)) ? QuoteIdentifier(c) : std::string("NULL"));
    auto st = PrepareInStoredOrder(db, select + " FROM main." + QuoteIdentifier(table), "");
    RowLimit limit(table, kMaxTableRows);
    while (st->NextRow()) {
        limit.Count();
        const std::optional<int64_t> key = WholeKey(*st, 0);
        if (!key || rows.count(*key)) continue;
        Row row{StoredText(*st, 0), {}};
        for (size_t i = 0; i < columns.size(); ++i)
            row.values.push_back(st->IsNull(static_cast<int>(i) + 1)
                                     ? std::nullopt
                                     : std::optional<std::string>(StoredText(*st, static_cast<int>(i) + 1)));
        rows.emplace(*key, std::move(row));
    }
    return rows;
}

}  // namespace

std::string ShownValue(const std::string& column, const std::string& value) {
    return LowerAscii(column).find("passcode") != std::string::npos ? std::string("(a passcode)") : value;
}

void NoteValuesNotSaved(const ConfigDocument& document, CDbSQLite& file, const DocumentServices& services,
                        LoadNotes& notes) {
    // The template itself (a new document, an import's start) holds nothing
    // the template lacks: it is not read a second time to learn that.
    if (!services.dictionary || services.templatePath.empty() || file.Path() == services.templatePath) return;
    CDbSQLite model;
    if (!model.OpenReadOnly(services.templatePath)) return;
    const std::set<std::string> saved = SavedColumns(document, *services.dictionary);
    const std::set<std::string> fileTables = TableNames(file), modelTables = TableNames(model);

    std::vector<std::string> configTables;
    {
        auto st = model.CreateStatement("SELECT table_name FROM core_tables WHERE table_type = 'parameters'");
        while (st->NextRow()) configTables.push_back(st->GetText(0));
    }
    for (const std::string& table : configTables) {
        if (!fileTables.count(table) || !IsOrdinaryTable(file, table)) continue;
        const std::set<std::string> modelColumns = ColumnNamesOf(model, table);
        std::vector<std::string> columns;
        for (const std::string& column : DeclaredColumns(file, table))
            if (LowerAscii(column) != LowerAscii(table + "_id") && !saved.count(LowerAscii(ColumnPath(table, column))))
                columns.push_back(column);
        if (columns.empty()) continue;
        const std::map<int64_t, Row> theirs = RowsByKey(model, table, columns);
        for (const auto& [key, row] : RowsByKey(file, table, columns)) {
            auto other = theirs.find(key);
            // A row the template lacks is noted by the value reading.
            if (other == theirs.end()) continue;
            std::vector<std::string> values;
            for (size_t i = 0; i < columns.size(); ++i) {
                const std::optional<std::string>& value = row.values[i];
                const bool extra = !modelColumns.count(LowerAscii(columns[i]));
                if (extra ? !value || value->empty() : value.value_or("") == other->second.values[i].value_or(""))
                    continue;
                values.push_back(columns[i] + " " + ShownValue(columns[i], value.value_or("NULL")));
            }
            if (values.empty()) continue;
            notes.AddRow(table + "#" + row.keyText + "#unsaved",
                         table + " row " + row.keyText + " holds values no parameter of the document keeps; a save "
                                                         "writes the template's",
                         values);
        }
    }
    for (const std::string& table : fileTables) {
        if (modelTables.count(table)) continue;
        // A virtual table is never read: its module may be missing, or
        // never stop.
        if (IsOrdinaryTable(file, table)) {
            auto st = file.CreateStatement("SELECT 1 FROM main." + QuoteIdentifier(table) + " LIMIT 1");
            if (!st->NextRow()) continue;
        }
        notes.Add("table#" + table, "table " + table + " is not kept: the template has no such table");
    }
}

}  // namespace ferrolyn
