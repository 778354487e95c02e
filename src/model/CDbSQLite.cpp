#include "model/CDbSQLite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/FileBytes.h"

namespace ferrolyn {

CDbSQLite::~CDbSQLite() { Close(); }

bool CDbSQLite::OpenWithFlags(const std::string& path, int flags) {
    Close();
    path_ = path;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    return true;
}

bool CDbSQLite::Open(const std::string& path) {
    // The library's own open would wait on a FIFO for a writer.
    struct stat st {};
    if (path != ":memory:" && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        Close();
        path_ = path;
        return false;
    }
    return OpenWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool CDbSQLite::OpenReadOnly(const std::string& path) {
    if (CheckRegularFile(path) != FileRead::kOk) {
        Close();
        path_ = path;
        return false;
    }
    return OpenWithFlags(path, SQLITE_OPEN_READONLY);
}

void CDbSQLite::Close() {
    // Statements still alive are finalised first, or the close would fail
    // and keep the file open.
    while (!statements_.empty()) (*statements_.begin())->Finalize();
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

std::unique_ptr<CSqlStatement> CDbSQLite::CreateStatement(std::string_view sql) {
    return std::make_unique<CSqlStatement>(*this, sql);
}

bool CDbSQLite::Execute(std::string_view sql) {
    auto st = CreateStatement(sql);
    return st->Execute();
}

bool CDbSQLite::Begin() { return Execute("begin"); }

bool CDbSQLite::Commit() { return Execute("commit"); }

bool CDbSQLite::Rollback() {
    if (!db_) return true;
    if (sqlite3_get_autocommit(db_)) return true;
    sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    return sqlite3_get_autocommit(db_) != 0;
}

bool CDbSQLite::InTransaction() const {
    return db_ && !sqlite3_get_autocommit(db_);
}

std::string CDbSQLite::LastErrorText() const {
    return db_ ? sqlite3_errmsg(db_) : "database not open";
}

int CDbSQLite::Changes() const { return db_ ? sqlite3_changes(db_) : 0; }

int64_t CDbSQLite::LastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

}  // namespace ferrolyn
