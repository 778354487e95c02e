/*
 * Loads the column dictionary from the SQLite file for the editors. LoadTables reads one record
 * per table. LoadTableColumns reads one table's columns with their texts in the language column
 * that core_literals names, derives width, precision and a printf-style format for each, collects
 * enumeration texts per group and sorts the result by display name. Both loaders turn an SqlError
 * into an empty optional, so a caller gets either a whole list or none. CompareColumnInfo is the
 * sort order the column lists share.
 */
#include "model/ColumnInfo.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "model/DictionarySql.h"
#include "model/ParamLoader.h"

namespace ferrolyn {
namespace {

// Lowercases ASCII letters only, so other bytes (UTF-8 bytes included) compare by their raw value
// and the order does not depend on the locale.
unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The column of core_literals that holds the texts of the language in use.
std::string LanguageColumn(CDbSQLite& db) {
    // Falls back to "english" both when the query yields no row and when the row's text is empty.
    auto st = db.CreateStatement(sql::kLanguage);
    std::string column;
    if (st->NextRow()) column = st->GetText(0);
    return column.empty() ? std::string("english") : column;
}

}  // namespace

// Compares byte by byte without regard to case: "abc" sorts before "ABD", and "Ab" before "abc"
// because a prefix comes first. Names equal but for case compare false both ways, so stable_sort
// keeps them in load order.
bool CompareColumnInfo(const ColumnInfo& a, const ColumnInfo& b) {
    return std::lexicographical_compare(
        a.displayName.begin(), a.displayName.end(), b.displayName.begin(), b.displayName.end(),
        [](char x, char y) { return Lower(static_cast<unsigned char>(x)) < Lower(static_cast<unsigned char>(y)); });
}

std::optional<std::vector<ColumnInfo>> LoadTables(CDbSQLite& db) {
    try {
        auto st = db.CreateStatement(sql::kColumnTables);
        std::vector<ColumnInfo> tables;
        while (st->NextRow()) {
            ColumnInfo info;
            // The casts to uint16_t keep only the low 16 bits of each integer read.
            info.tableId = static_cast<uint16_t>(st->GetInt(0));
            info.tableName = st->GetText(1);
            info.tableType = st->GetText(2);
            info.tableMaxRows = static_cast<uint16_t>(st->GetInt(3));
            info.label = st->GetText(4);
            tables.push_back(std::move(info));
        }
        return tables;
    } catch (const SqlError&) {
        return std::nullopt;
    }
}

std::optional<std::vector<ColumnInfo>> LoadTableColumns(CDbSQLite& db, uint16_t tableId) {
    try {
        // The language is a column name spliced into the SQL text, which a bound parameter cannot
        // supply, so it is quoted as an identifier first.
        const std::string language = QuoteIdentifier(LanguageColumn(db));
        auto st = db.CreateStatement(sql::kTableColumnsHead + language + sql::kTableColumnsTail);
        st->Bind(1, static_cast<int>(tableId));
        // Prepared only when the first grouped column is met, then rebound for each later one, so
        // a table without enumerations prepares no extra statement.
        std::unique_ptr<CSqlStatement> enumQuery;

        std::vector<ColumnInfo> columns;
        // Numbers follow query order and are set before the sort, so after stable_sort each column
        // still carries the number its ParamId uses.
        uint16_t number = 0;
        while (st->NextRow()) {
            ColumnInfo info;
            info.tableId = tableId;
            info.columnNumber = number++;
            info.columnName = st->GetText(0);
            info.dataType = st->GetText(1);
            info.columnId = static_cast<uint16_t>(st->GetInt(2));
            info.displayName = st->GetText(3);
            // A column without a display literal shows its column name, which also gives it a
            // place in the sort.
            if (info.displayName.empty()) info.displayName = info.columnName;
            info.maxRows = static_cast<uint16_t>(st->GetInt(4));
            info.minimum = static_cast<float>(st->GetDouble(5));
            info.maximum = static_cast<float>(st->GetDouble(6));
            const int digits = st->GetInt(7);
            info.radixLocation = st->GetInt(8);
            // With digits 8 and radix location 3, width is 8 and precision 8 - 3 - 1 = 4. With
            // digits 0, width is the radix location and precision 0.
            info.width = digits != 0 ? digits : info.radixLocation;
            info.precision = digits != 0 ? digits - info.radixLocation - 1 : 0;
            info.enumerationGroup = st->GetInt(9);
            info.tableName = st->GetText(10);
            info.editorMask = static_cast<uint8_t>(st->GetInt(11));

            int typeClass = 0;
            // A grouped INTEGER misses the integer branch and, unless it is add_stop_disable,
            // takes the string format, since it is shown by its enumeration texts.
            const bool grouped = info.enumerationGroup > 0;
            if (info.dataType == "FLOAT") {
                typeClass = 4;
                info.printFormat = "%*.*f";
            } else if (info.dataType == "INTEGER" && !grouped) {
                typeClass = 2;
                // Only a column that allows negative values gets the signed format; "Additive
                // Mask" gets a 64-bit unsigned one.
                if (info.minimum < 0.0f)
                    info.printFormat = "%*.*d";
                else if (info.displayName == "Additive Mask")
                    info.printFormat = "%*.*llu";
                else
                    info.printFormat = "%*.*u";
            } else if (info.dataType == "IPv4") {
                typeClass = 13;
                info.printFormat = "%*.*d";
            } else if (info.dataType == "INTEGER" && info.columnName == "add_stop_disable") {
                typeClass = 2;
                info.printFormat = "%*.*llu";
            } else {
                info.printFormat = "%*.*s";
            }
            // The id is for row 0; text-formatted columns keep class 0.
            info.paramId = MakeParamId(typeClass, tableId, info.columnNumber, 0);

            if (grouped) {
                if (!enumQuery)
                    enumQuery = db.CreateStatement(sql::ColumnEnumTexts(language));
                // Reset clears the previous group's run so the statement can be rebound and
                // stepped again.
                enumQuery->Reset();
                enumQuery->Bind(1, info.enumerationGroup);
                while (enumQuery->NextRow()) info.enumTexts.push_back(enumQuery->GetText(1));
            }
            columns.push_back(std::move(info));
        }
        std::stable_sort(columns.begin(), columns.end(), CompareColumnInfo);
        return columns;
    } catch (const SqlError&) {
        return std::nullopt;
    }
}

}  // namespace ferrolyn
