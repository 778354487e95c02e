#include "model/CDbSQLite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>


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

constexpr std::string_view kThroughDescriptor = "/proc/self/fd/";

sqlite3_vfs* BaseVfs() {
    static sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    return base;
}

// The system's VFS turns every name into a full path by reading each link
// along it, and "/proc/self/fd/N" is one: SQLite would then open the file,
// and make its journal, by the folder's path at that moment, the very
// lookup the held descriptor is there to avoid. Names through a descriptor
// are kept as they are.
int KeepHeldName(sqlite3_vfs*, const char* name, int size, char* out) {
    if (std::string_view(name).starts_with(kThroughDescriptor)) {
        const size_t length = std::strlen(name);
        if (length + 1 > static_cast<size_t>(size)) return SQLITE_CANTOPEN;
        std::memcpy(out, name, length + 1);
        return SQLITE_OK;
    }
    return BaseVfs()->xFullPathname(BaseVfs(), name, size, out);
}

using OpenCall = int (*)(const char*, int, int);
OpenCall systemOpen = nullptr;

// Whether name is "/proc/self/fd/N" itself: a file the program holds open.
bool IsHeldFile(const char* name) {
    const std::string_view text(name);
    return text.starts_with(kThroughDescriptor) && text.size() > kThroughDescriptor.size() &&
           text.find_first_not_of("0123456789", kThroughDescriptor.size()) == std::string_view::npos;
}

// The library opens every file without following a last link, and
// "/proc/self/fd/N" is one: a file the program holds open is opened through
// it (the same file, never a name looked up again). Every other name keeps
// the library's flags.
int OpenHeldFile(const char* name, int flags, int mode) {
    if (IsHeldFile(name)) flags &= ~O_NOFOLLOW;
    return systemOpen(name, flags, mode);
}

// The system's VFS with KeepHeldName; registered on first use.
const char* HeldNameVfs() {
    static const char* const name = [] {
        systemOpen = reinterpret_cast<OpenCall>(BaseVfs()->xGetSystemCall(BaseVfs(), "open"));
        if (systemOpen)
            BaseVfs()->xSetSystemCall(BaseVfs(), "open", reinterpret_cast<sqlite3_syscall_ptr>(OpenHeldFile));
        static sqlite3_vfs vfs = *BaseVfs();
        vfs.zName = "ferrolyn-held";
        vfs.pNext = nullptr;
        vfs.xFullPathname = KeepHeldName;
        sqlite3_vfs_register(&vfs, 0);
        return vfs.zName;
    }();
    return name;
}

}  // namespace

CDbSQLite::~CDbSQLite() { Close(); }

bool CDbSQLite::OpenWithFlags(const std::string& path, const std::string& name, int flags) {
    Close();
    path_ = path;
    sqlite3* db = nullptr;
    // A name that resolves through a held descriptor is opened as it is.
    const bool held = name.starts_with(kThroughDescriptor) ||
                      ((flags & SQLITE_OPEN_URI) && name.find(kThroughDescriptor) != std::string::npos);
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, held ? HeldNameVfs() : nullptr);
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
    case ReadSnapshot::Outcome::kInPlace: {
        // The lock keeps writers out, and SQLite is told to look at no side
        // file: nothing can join the read, and nothing is made beside it.
        // It reads the very file that was checked, through the descriptor
        // that holds the lock, whatever has since taken the file's name.
        const int checked = snapshot.ReleaseLockHolder();
        const std::string name = std::string(kThroughDescriptor) + std::to_string(checked);
        if (!OpenWithFlags(path, ImmutableUri(name), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)) {
            ::close(checked);
            return false;
        }
        readLock_ = checked;
        return true;
    }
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
        int rc = sqlite3_open_v2(snapshot.CopyPath().c_str(), &db, SQLITE_OPEN_READWRITE, HeldNameVfs());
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
