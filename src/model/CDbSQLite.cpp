#include "model/CDbSQLite.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/FileBytes.h"

namespace ferrolyn {

namespace {

constexpr size_t kHeaderBytes = 100;

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The size of the file at path, 0 when there is none.
long long SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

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
    return OpenWithFlags(path, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool CDbSQLite::OpenReadOnly(const std::string& path) {
    std::vector<uint8_t> header;
    // The library opens an empty or foreign file as an empty database, and
    // its first statement would then report a missing table.
    const bool database = ReadFileHead(path, kHeaderBytes, header) == FileRead::kOk &&
                          header.size() >= kHeaderBytes && std::memcmp(header.data(), "SQLite format 3", 16) == 0;
    // Bytes 18 and 19 are 2 in a file in WAL mode. Reading one makes a -wal
    // and a -shm file beside it, which a read-only connection cannot remove.
    const bool wal = database && (header[18] == 2 || header[19] == 2);
    const std::string walFile = path + "-wal", shmFile = path + "-shm";
    if (!database || SizeOf(path) + (wal ? SizeOf(walFile) : 0) > kMaxDatabaseBytes) {
        Close();
        path_ = path;
        return false;
    }
    if (!wal) return OpenWithFlags(path, path, SQLITE_OPEN_READONLY);
    const bool hadWal = Exists(walFile), hadShm = Exists(shmFile);
    // Without side files nobody has the file open and no change waits in a
    // log: nothing can change under the reader, so it needs no locks.
    if (!hadWal && !hadShm) return OpenWithFlags(path, ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (!OpenWithFlags(path, path, SQLITE_OPEN_READONLY)) return false;
    if (!hadWal) createdSideFiles_.push_back(walFile);
    if (!hadShm) createdSideFiles_.push_back(shmFile);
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
    for (const std::string& side : createdSideFiles_) {
        struct stat st {};
        // A log someone else has written into since is theirs.
        if (::lstat(side.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            (st.st_size == 0 || side.compare(side.size() - 4, 4, "-shm") == 0))
            ::unlink(side.c_str());
    }
    createdSideFiles_.clear();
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
