#pragma once
// One open SQLite database. Statements made from it are finalised before the
// connection closes, so Close never fails on a forgotten statement. SQLite's
// double-quoted string literals are off on every connection: a name in
// double quotes that matches no column fails to prepare instead of reading
// as its own text.
#include <memory>
#include <set>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "model/CSqlStatement.h"

struct sqlite3;

namespace ferrolyn {

// The most bytes a file opened read-only may have, its write-ahead log
// included: far beyond any document (the template has well under a
// megabyte, a full driver database a few), yet a bound on how long the
// whole-file check and the reads of one file can hold the program.
constexpr long long kMaxDatabaseBytes = 256LL << 20;

class CDbSQLite {
public:
    CDbSQLite() = default;
    virtual ~CDbSQLite();
    CDbSQLite(const CDbSQLite&) = delete;
    CDbSQLite& operator=(const CDbSQLite&) = delete;

    // Opens (read-write, created when missing). False when it cannot be
    // opened, or when something other than a regular file has the name.
    bool Open(const std::string& path);
    // Opens an existing regular file that starts as an SQLite database
    // read-only (false for anything else, an empty file too, and for one
    // larger than kMaxDatabaseBytes). Leaves nothing
    // beside the file: the side files a database in WAL mode gets while it
    // is read go again when it is closed.
    bool OpenReadOnly(const std::string& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Throws SqlPrepareError when the text cannot be prepared.
    std::unique_ptr<CSqlStatement> CreateStatement(std::string_view sql);
    // Prepares, runs and finalises one statement (see CSqlStatement::Execute:
    // a failed step throws SqlStepError).
    bool Execute(std::string_view sql);
    bool Begin();
    bool Commit();
    // Undoes an open transaction; true when none is open afterwards.
    bool Rollback();
    bool InTransaction() const;

    // SQLite's message for the last failure on this connection.
    std::string LastErrorText() const;
    int Changes() const;
    int64_t LastInsertRowId() const;
    sqlite3* Handle() const { return db_; }

private:
    friend class CSqlStatement;
    bool OpenWithFlags(const std::string& path, const std::string& name, int flags);

    sqlite3* db_ = nullptr;
    std::string path_;
    // Side files of a WAL-mode file that this connection made (removed by
    // Close).
    std::vector<std::string> createdSideFiles_;
    std::set<CSqlStatement*> statements_;
    // Statements done with, reset, by their text: an open runs the same few
    // texts hundreds of times (per parameter list), and preparing them again
    // cost a third of it. Finalised by Close.
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
    size_t idleCount_ = 0;
};

}  // namespace ferrolyn
