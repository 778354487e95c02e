#include "model/CDbSQLite.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>


namespace ferrolyn {

namespace {

// The path as an SQLite URI that opens the file without locks or side files.
std::string ImmutableUri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    // An empty authority before an absolute path: "file://x/..." would
    // name a host when the path starts with "//".
    std::string uri = path.starts_with('/') ? "file://" : "file:";
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("-._~/", c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

CDbSQLite::~CDbSQLite() { Close(); }

bool CDbSQLite::OpenWithFlags(const std::string& path, const std::string& name, int flags) {
    Close();
    path_ = path;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // A double-quoted name that matches no column must fail, not become a
    // text: a file without a column would otherwise load (and save) the
    // column's own name as its value.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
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
    // The system's library reads a name that starts with "file:" as a URI,
    // which would open another file, with options the name chose.
    const std::string name = path.starts_with("file:") ? "./" + path : path;
    return OpenWithFlags(path, name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool CDbSQLite::OpenReadOnly(const std::string& path) {
    Close();
    path_ = path;
    refusal_.clear();
    ReadSnapshot snapshot;
    switch (snapshot.Take(path)) {
    case ReadSnapshot::Outcome::kInPlace:
        // The lock keeps writers out, and SQLite is told to look at no side
        // file: nothing can join the read, and nothing is made beside it.
        if (!OpenWithFlags(path, ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)) return false;
        readLock_ = snapshot.ReleaseLockHolder();
        return true;
    case ReadSnapshot::Outcome::kTaken:
        break;
    case ReadSnapshot::Outcome::kNotADatabase:
    case ReadSnapshot::Outcome::kRefused:
        refusal_ = snapshot.Refusal();
        return false;
    }
    if (snapshot.HasLog()) {
        // SQLite applies a journal or a log only on a connection that may
        // write; the copy is then left whole, without either.
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(snapshot.CopyPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master; PRAGMA journal_mode=DELETE;", nullptr, nullptr,
                              nullptr);
        const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        if (rc != SQLITE_OK) {
            if ((rc & 0xFF) != SQLITE_NOTADB) refusal_ = path + " cannot be read: " + why + ".";
            return false;
        }
    }
    // Nothing but this connection ever sees the copy: it needs no locks,
    // and no journal or log can join it.
    if (!OpenWithFlags(path, ImmutableUri(snapshot.CopyPath()), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI))
        return false;
    // The connection holds the copy open; its name is needed no longer, and
    // a run that is killed leaves nothing behind.
    snapshot.Discard();
    return true;
}

void CDbSQLite::Close() {
    // Statements still alive are finalised first, or the close would fail
    // and keep the file open.
    while (!statements_.empty()) (*statements_.begin())->Finalize();
    for (auto& [text, idle] : idle_)
        for (sqlite3_stmt* st : idle) sqlite3_finalize(st);
    idle_.clear();
    idleCount_ = 0;
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    if (readLock_ >= 0) {
        ::close(readLock_);
        readLock_ = -1;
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
