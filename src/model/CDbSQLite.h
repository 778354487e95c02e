#pragma once
// One open SQLite database. Statements made from it are finalised before the
// connection closes, so Close never fails on a forgotten statement.
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "model/CSqlStatement.h"

struct sqlite3;

namespace ferrolyn {

class CDbSQLite {
public:
    // report: where failed steps of its statements are told (none: quietly).
    explicit CDbSQLite(StepFailureReport report = nullptr) : report_(report) {}
    virtual ~CDbSQLite();
    CDbSQLite(const CDbSQLite&) = delete;
    CDbSQLite& operator=(const CDbSQLite&) = delete;

    // Opens (read-write, created when missing). False when it cannot be
    // opened, or when something other than a regular file has the name.
    bool Open(const std::string& path);
    // Opens an existing regular file read-only.
    bool OpenReadOnly(const std::string& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Throws SqlPrepareError when the text cannot be prepared.
    std::unique_ptr<CSqlStatement> CreateStatement(std::string_view sql);
    // Prepares, runs and finalises one statement (see CSqlStatement::Execute).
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
    // A reader that cannot go on after a failed step (the open of a file)
    // has NextRow throw SqlStepError instead of showing a box per row.
    void SetStepFailuresThrow(bool on) { stepFailuresThrow_ = on; }
    bool StepFailuresThrow() const { return stepFailuresThrow_; }

private:
    friend class CSqlStatement;
    bool OpenWithFlags(const std::string& path, int flags);

    sqlite3* db_ = nullptr;
    std::string path_;
    StepFailureReport report_;
    bool stepFailuresThrow_ = false;
    std::set<CSqlStatement*> statements_;
};

}  // namespace ferrolyn
