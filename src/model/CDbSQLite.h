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
#include "model/ReadSnapshot.h"

struct sqlite3;

namespace ferrolyn {

class CDbSQLite {
public:
    CDbSQLite() = default;
    virtual ~CDbSQLite();
    CDbSQLite(const CDbSQLite&) = delete;
    CDbSQLite& operator=(const CDbSQLite&) = delete;

    // Opens (read-write, created when missing). False when it cannot be
    // opened, or when something other than a regular file has the name. The
    // path is a file's name, never an SQLite URI.
    bool Open(const std::string& path);
    // Opens an existing regular file that starts as an SQLite database
    // read-only (false for anything else, an empty file too). What is read
    // is the file under SQLite's shared lock, which keeps writers out until
    // Close, or a private copy when side files are beside it (ReadSnapshot):
    // nothing beside the file is created, changed or removed, and a side
    // file that is no regular file of the file's owner, or a file larger
    // than kMaxDatabaseBytes, is refused with Refusal() saying why.
    bool OpenReadOnly(const std::string& path);
    // Why the last OpenReadOnly refused the file, naming it; empty when it
    // is simply no database.
    const std::string& Refusal() const { return refusal_; }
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
    std::string refusal_;
    // Holds SQLite's shared lock of a file read in place.
    int readLock_ = -1;
    std::set<CSqlStatement*> statements_;
    // Statements done with, reset, by their text: an open runs the same few
    // texts hundreds of times (per parameter list), and preparing them again
    // cost a third of it. Finalised by Close.
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
    size_t idleCount_ = 0;
};

}  // namespace ferrolyn
