#pragma once
// Shared helpers of the document tests: the built template, a scratch folder,
// a dictionary built once from the template, and file utilities.
#include <sqlite3.h>
#include <unistd.h>

#include "BuiltTemplate.h"
#include "Sandbox.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/DocumentServices.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"

namespace ferrolyn::test {

inline const Dictionary& TemplateDictionary() { return BuiltTemplate::Dict(); }

inline DocumentServices TestServices() {
    DocumentServices services;
    services.dictionary = &TemplateDictionary();
    services.templatePath = TemplatePath();
    services.autoConnect = false;
    return services;
}


inline void CopyFile(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// Runs statements on a file directly (fixtures only).
inline void ExecSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text << "\n" << sql;
}

// The first column of every row, as text (NULL as "<null>").
inline std::vector<std::string> QueryColumn(const std::string& path, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out.push_back(t ? reinterpret_cast<const char*>(t) : "<null>");
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

inline std::string QueryOne(const std::string& path, const std::string& sql) {
    auto rows = QueryColumn(path, sql);
    return rows.empty() ? std::string("<none>") : rows.front();
}

// Lowers the cell count of a table's root page, as a torn write or a bad
// sector can: SQLite then reads fewer rows without any error.
inline void PatchCellCount(const std::string& path, const std::string& table, int cells) {
    const int page = std::stoi(QueryOne(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'"));
    const int pageSize = std::stoi(QueryOne(path, "PRAGMA page_size"));
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::streamoff header = static_cast<std::streamoff>(page - 1) * pageSize + (page == 1 ? 100 : 0);
    file.seekp(header + 3);
    const char count[2] = {static_cast<char>(cells >> 8), static_cast<char>(cells & 0xFF)};
    file.write(count, 2);
    ASSERT_TRUE(file.good());
}

}  // namespace ferrolyn::test
