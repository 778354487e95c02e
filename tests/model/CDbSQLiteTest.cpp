/*
 * Tests CDbSQLite, its statements and its Transaction guard against real database files, each test
 * in a temporary folder of its own holding doc.db with table t. Failures of prepare and step come
 * back as SqlPrepareError and SqlStepError, never as messages to the recording backend. The
 * read-only open is held to strict rules: only a regular file within kMaxDatabaseBytes, with side
 * files that are regular and owned like the file, and nothing beside the file is ever made,
 * changed or removed. Crashed writers are imitated by forked children that exit without closing,
 * and a read that could hang runs in a child killed after a bound.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OtherUser.h"
#include "model/CDbSQLite.h"
#include "model/FileBounds.h"
#include "model/Transaction.h"
#include "base/Messages.h"

using namespace ferrolyn;

namespace {

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of its own, so every file a test puts beside the
        // document goes with it.
        char tmpl[] = "/tmp/ferrolyn-db-XXXXXX";
        // mkdtemp fills in the XXXXXX of tmpl in place and creates the folder, returning null on
        // failure.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        path_ = folder_ + "/doc.db";
        ASSERT_TRUE(db_.Open(path_));
        // Most tests read and write this table through db_.
        ASSERT_TRUE(db_.Execute("CREATE TABLE t (id INTEGER, name TEXT, value REAL)"));
    }
    void TearDown() override {
        // The connection is closed before its folder is removed.
        db_.Close();
        std::error_code ec;
        // The owner is given full rights first so that remove_all can enter everything; the
        // error_code overloads keep a failure here from throwing in TearDown.
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(folder_, ec);
    }
    std::string folder_;
    std::string path_;
    CDbSQLite db_;
    RecordingMessageBackend rec_;
    // Declared after rec_, so the recorder exists before the scope installs it and outlives the
    // scope's removal.
    ScopedMessageBackend scope_{&rec_};
};

}  // namespace

TEST_F(DbTest, PrepareFailureThrowsTheFixedTextWithTheResultCode) {
    for (const char* sql : {"SELECT * FROM missing_table", "SELEC nonsense", "INSERT INTO t VALUES ("}) {
        try {
            db_.CreateStatement(sql);
            FAIL() << sql;
        } catch (const SqlPrepareError& e) {
            // The text and code are the same for a missing table, a syntax error and an unfinished
            // statement; code 1 is SQLITE_ERROR.
            EXPECT_STREQ(e.what(), "Failed to create statement object - error 1 returned from sqlite3_prepare().");
            EXPECT_EQ(e.code(), 1);
        }
    }
    EXPECT_THROW(db_.Execute("DROP TABLE nope"), SqlPrepareError);
    EXPECT_TRUE(rec_.Requests().empty());
}

// SQLite by default may take a double-quoted word that names no column as a string literal; here
// each such word must fail to prepare instead.
TEST_F(DbTest, DoubleQuotedTextIsANameOnEveryConnection) {
    // A name that matches no column must not become a text of that name.
    struct Case {
        const char* sql;
        const char* detail;
    };
    const Case cases[] = {
        {"SELECT \"missing\" FROM t", "no such column: missing"},
        {"SELECT name FROM t WHERE name = \"name2\"", "no such column: name2"},
        {"INSERT INTO t (name) VALUES (\"text\")", "no such column: text"},
        {"UPDATE t SET name = \"value2\"", "no such column: value2"},
    };
    CDbSQLite readOnly;
    ASSERT_TRUE(readOnly.OpenReadOnly(path_));
    // Both the read-write and the read-only connection must refuse, so the rule is set on every
    // kind of open.
    for (CDbSQLite* db : {&db_, &readOnly}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql);
            try {
                db->CreateStatement(c.sql);
                ADD_FAILURE() << "prepared";
            } catch (const SqlPrepareError& e) {
                EXPECT_EQ(e.detail(), c.detail);
                // FullText joins what() and the detail with a newline.
                EXPECT_EQ(e.FullText(), std::string(e.what()) + "\n" + c.detail);
            }
        }
    }
    // In a schema too: a CHECK or an index on a name that is no column.
    for (const Case& c : {Case{"CREATE TABLE u (a TEXT CHECK (a != \"x\"))", "no such column: x"},
                          Case{"CREATE INDEX i ON t (\"nothing\")", "no such column: nothing"}}) {
        SCOPED_TRACE(c.sql);
        try {
            db_.Execute(c.sql);
            ADD_FAILURE() << "ran";
        } catch (const SqlPrepareError& e) {
            EXPECT_EQ(e.detail(), c.detail);
        }
    }
    // A name that does match still reads its column (once the reader, which
    // keeps writers out, is gone).
    readOnly.Close();
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (1, 'a', 1.5)"));
    auto st = db_.CreateStatement("SELECT \"name\" FROM t");
    ASSERT_TRUE(st->NextRow());
    EXPECT_EQ(st->GetText(0), "a");
}

TEST_F(DbTest, ExecuteOfASelectIsTrueOnlyWhenItFindsNothing) {
    // Execute is true for a SELECT that returns no row and false once it returns one.
    EXPECT_TRUE(db_.Execute("SELECT * FROM t"));
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (1, 'a', 1.5)"));
    EXPECT_FALSE(db_.Execute("SELECT * FROM t"));
    EXPECT_TRUE(rec_.Requests().empty());
}

TEST_F(DbTest, NullReadsAsNullAndTextsKeepApostrophes) {
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (1, NULL, NULL)"));
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (2, 'it''s', 2.25)"));
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (3, '(null)', NULL)"));
    auto st = db_.CreateStatement("SELECT id, name, value FROM t ORDER BY id");
    ASSERT_TRUE(st->NextRow());
    EXPECT_TRUE(st->IsNull(1));
    EXPECT_EQ(st->GetOptionalText(1), std::nullopt);
    // NULL reads as an empty text and, below, as 0 through GetInt.
    EXPECT_EQ(st->GetText(1), "") << "no made-up text for NULL";
    EXPECT_EQ(st->ColumnType(1), ColumnKind::kNull);
    EXPECT_EQ(st->GetInt(2), 0);
    ASSERT_TRUE(st->NextRow());
    EXPECT_EQ(st->GetText(1), "it's");
    EXPECT_DOUBLE_EQ(st->GetDouble(2), 2.25);
    const std::string& first = st->GetText(0);
    const std::string& second = st->GetText(1);
    // GetText returns a reference into one buffer per statement, so each call overwrites the text
    // an earlier reference shows; copy a text to keep it.
    EXPECT_EQ(&first, &second) << "texts share the statement's buffer";
    // A text that reads like the word is a text, not a NULL.
    ASSERT_TRUE(st->NextRow());
    EXPECT_FALSE(st->IsNull(1));
    // Only the column's NULL type decides NULL, never its text.
    EXPECT_EQ(st->GetOptionalText(1), std::optional<std::string>("(null)"));
    EXPECT_FALSE(st->NextRow());
}

TEST_F(DbTest, BindValueOfCopiesTheStoredValueWithoutConversion) {
    ASSERT_TRUE(db_.Execute("CREATE TABLE src (v)"));
    // 9e999 and -9e999 overflow to positive and negative infinity; the values cover text, real,
    // integer, NULL and blob.
    ASSERT_TRUE(db_.Execute("INSERT INTO src VALUES ('abc'), (9e999), (-9e999), (12), (2.5), (NULL), (x'00ff')"));
    ASSERT_TRUE(db_.Execute("CREATE TABLE dst (k INTEGER, r REAL, i INTEGER)"));
    auto read = db_.CreateStatement("SELECT v FROM src ORDER BY rowid");
    // ?2 appears twice, so one bound value lands in both the REAL and the INTEGER column.
    auto write = db_.CreateStatement("INSERT INTO dst VALUES (?1, ?2, ?2)");
    for (int k = 1; read->NextRow(); ++k) {
        write->Reset();
        write->Bind(1, k);
        ASSERT_TRUE(write->BindValueOf(2, *read, 0));
        ASSERT_TRUE(write->Execute());
    }
    // A column index the source statement lacks is refused with false rather than bound.
    EXPECT_FALSE(write->BindValueOf(2, *read, 5)) << "no such column";
    // A text stays a text in a REAL or INTEGER column, an infinity stays
    // infinite in an INTEGER one.
    auto check = db_.CreateStatement("SELECT quote(r), quote(i) FROM dst ORDER BY k");
    // The integer 12 becomes 12.0 in the REAL column and stays 12 in the INTEGER one; every other
    // value keeps its stored type in both.
    const char* want[][2] = {{"'abc'", "'abc'"}, {"Inf", "Inf"}, {"-Inf", "-Inf"}, {"12.0", "12"},
                             {"2.5", "2.5"},     {"NULL", "NULL"}, {"X'00FF'", "X'00FF'"}};
    for (const auto& w : want) {
        ASSERT_TRUE(check->NextRow());
        EXPECT_EQ(check->GetText(0), w[0]);
        EXPECT_EQ(check->GetText(1), w[1]);
    }
}

TEST_F(DbTest, BoundTextRoundTripsQuotesAndColumnNames) {
    // A value equal to a column name must be stored as the text, and quotes
    // of either kind must survive: both break SQL pasted together by hand.
    const std::string values[] = {"name", "value", "he said \"5\"", "it's", "'; DROP TABLE t; --", "",
                                  "\xC3\xA9t\xC3\xA9"};
    auto ins = db_.CreateStatement("INSERT INTO t (id, name) VALUES (?, ?)");
    int id = 0;
    for (const auto& v : values) {
        ins->Bind(1, ++id);
        ins->Bind(2, v);
        ASSERT_TRUE(ins->Execute()) << v;
    }
    auto sel = db_.CreateStatement("SELECT name FROM t WHERE id = ?");
    id = 0;
    for (const auto& v : values) {
        sel->Bind(1, ++id);
        ASSERT_TRUE(sel->NextRow());
        EXPECT_EQ(sel->GetText(0), v);
        // Reset lets the same statement run again for the next id.
        sel->Reset();
    }
}

TEST_F(DbTest, AFailedStepThrowsItsReasonAndShowsNothing) {
    // A locked database fails at once; the caller decides what is told.
    CDbSQLite other;
    ASSERT_TRUE(other.Open(path_));
    // other holds an open write transaction, so db_ cannot write until it ends.
    ASSERT_TRUE(other.Begin());
    ASSERT_TRUE(other.Execute("INSERT INTO t VALUES (9, 'x', 0)"));
    try {
        db_.Execute("INSERT INTO t VALUES (10, 'y', 0)");
        ADD_FAILURE() << "no throw";
    } catch (const SqlStepError& e) {
        // The low byte of an extended result code is its primary code.
        EXPECT_EQ(e.code() & 0xFF, SQLITE_BUSY);
        EXPECT_STREQ(e.what(), "database is locked");
    }
    auto insert = db_.CreateStatement("INSERT INTO t VALUES (11, 'z', 0)");
    EXPECT_THROW(insert->Execute(), SqlStepError);
    EXPECT_EQ(insert->LastStepCode() & 0xFF, SQLITE_BUSY);
    // abs of the smallest 64-bit integer has no 64-bit result, so stepping this read fails.
    auto read = db_.CreateStatement("SELECT abs(-9223372036854775808)");
    EXPECT_THROW(read->NextRow(), SqlStepError);
    // Rolling back ends other's transaction and its lock.
    EXPECT_TRUE(other.Rollback());
    // The statement can run again once the lock is gone.
    EXPECT_TRUE(insert->Execute());
    EXPECT_TRUE(rec_.Requests().empty());
}

TEST_F(DbTest, FailedStepInsideATransactionCanBeRolledBack) {
    ASSERT_TRUE(db_.Execute("CREATE TABLE u (k INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(db_.Begin());
    EXPECT_TRUE(db_.InTransaction());
    ASSERT_TRUE(db_.Execute("INSERT INTO u VALUES (1)"));
    // The duplicate primary key fails at step and throws, leaving the transaction open for the
    // rollback.
    EXPECT_THROW(db_.Execute("INSERT INTO u VALUES (1)"), SqlStepError) << "constraint failure is reported";
    EXPECT_TRUE(db_.Rollback());
    EXPECT_FALSE(db_.InTransaction());
    auto st = db_.CreateStatement("SELECT count(*) FROM u");
    ASSERT_TRUE(st->NextRow());
    EXPECT_EQ(st->GetInt(0), 0);
}

TEST_F(DbTest, TransactionRollsBackUnlessCommitted) {
    ASSERT_TRUE(db_.Execute("CREATE TABLE u (k INTEGER PRIMARY KEY)"));
    // Counts rows of u, or gives -1 if the count yields no row.
    auto count = [this] {
        auto st = db_.CreateStatement("SELECT count(*) FROM u");
        return st->NextRow() ? st->GetInt(0) : -1;
    };
    {
        // An early exit: the change goes with the guard.
        Transaction update(db_);
        ASSERT_TRUE(update.Began());
        ASSERT_TRUE(db_.Execute("INSERT INTO u VALUES (1)"));
    }
    EXPECT_FALSE(db_.InTransaction());
    EXPECT_EQ(count(), 0);
    {
        Transaction update(db_);
        ASSERT_TRUE(db_.Execute("INSERT INTO u VALUES (2)"));
        // Commit ends the transaction, so a second Commit has nothing to commit.
        EXPECT_TRUE(update.Commit());
        EXPECT_FALSE(update.Commit()) << "a finished transaction commits nothing";
    }
    EXPECT_EQ(count(), 1);
    {
        // A second begin is refused and leaves the open one alone.
        Transaction outer(db_);
        ASSERT_TRUE(db_.Execute("INSERT INTO u VALUES (3)"));
        {
            Transaction inner(db_);
            // A Transaction begun while another is open does not begin, and its destructor leaves
            // the open one running.
            EXPECT_FALSE(inner.Began());
        }
        EXPECT_TRUE(db_.InTransaction());
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(count(), 2);
}

TEST_F(DbTest, CloseFinalisesStatementsThatAreStillOpen) {
    auto st = db_.CreateStatement("SELECT * FROM t");
    db_.Close();
    EXPECT_FALSE(db_.IsOpen());
    // Close finalises every statement still alive, but the statement object itself stays valid.
    EXPECT_TRUE(st->IsFinalized());
    try {
        st->NextRow();
        ADD_FAILURE() << "no throw";
    } catch (const SqlStepError& e) {
        // Stepping a finalised statement fails with SQLITE_MISUSE.
        EXPECT_EQ(e.code(), SQLITE_MISUSE);
    }
    EXPECT_TRUE(rec_.Requests().empty());
    // The file was really released: it can be removed and reopened.
    EXPECT_TRUE(db_.Open(path_));
}

TEST_F(DbTest, OnlyARegularFileIsOpenedAndAFifoIsNotWaitedOn) {
    const std::string fifo = path_ + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CDbSQLite other;
    // Opening a FIFO for reading would block until a writer appeared, so it is refused before any
    // open.
    EXPECT_FALSE(other.OpenReadOnly(fifo));
    EXPECT_FALSE(other.Open(fifo));
    EXPECT_FALSE(other.IsOpen());
    std::remove(fifo.c_str());
    // A read-only open of a missing file fails rather than creating it.
    EXPECT_FALSE(other.OpenReadOnly(path_ + ".missing"));
    EXPECT_TRUE(other.OpenReadOnly(path_));
}

TEST_F(DbTest, ReadOnlyOpenTakesOnlyADatabaseAndLeavesNothingBesideIt) {
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (1, 'a', 1.5)"));
    db_.Close();
    // Lists which of the three side files exist beside the document.
    auto files = [this] {
        std::vector<std::string> found;
        for (const char* side : {"-wal", "-shm", "-journal"})
            if (::access((path_ + side).c_str(), F_OK) == 0) found.push_back(side);
        return found;
    };
    auto readName = [](CDbSQLite& db) {
        auto st = db.CreateStatement("SELECT name FROM t WHERE id = 1");
        return st->NextRow() ? st->GetText(0) : std::string("(no row)");
    };
    // An empty file or one of other bytes is no database: the library would
    // take it as an empty one.
    for (const std::string& bytes : {std::string(), std::string("just text\n"), std::string(4096, '\0')}) {
        const std::string other = path_ + ".other";
        std::FILE* f = std::fopen(other.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        CDbSQLite db;
        EXPECT_FALSE(db.OpenReadOnly(other)) << bytes.size();
        std::remove(other.c_str());
    }

    // A file in WAL mode, read and closed: the folder is as it was. The
    // path may start with "//", which is no host name.
    {
        CDbSQLite writer;
        ASSERT_TRUE(writer.Open(path_));
        // The journal mode is kept in the file, so later connections open it in WAL mode.
        auto mode = writer.CreateStatement("PRAGMA journal_mode=WAL");
        ASSERT_TRUE(mode->NextRow());
        ASSERT_EQ(mode->GetText(0), "wal");
    }
    // Closing the last connection removes the -wal and -shm files.
    ASSERT_TRUE(files().empty());
    // The second name begins with "//", which must be read as a path.
    for (const std::string& name : {path_, "/" + path_}) {
        SCOPED_TRACE(name);
        CDbSQLite reader;
        ASSERT_TRUE(reader.OpenReadOnly(name));
        EXPECT_EQ(readName(reader), "a");
        EXPECT_TRUE(reader.CreateStatement("SELECT count(*) FROM t")->NextRow());
    }
    EXPECT_TRUE(files().empty()) << ::testing::PrintToString(files());

    // With a writer that holds changes in its log, the reader sees them and
    // leaves the writer's side files alone.
    CDbSQLite writer;
    ASSERT_TRUE(writer.Open(path_));
    ASSERT_TRUE(writer.Execute("UPDATE t SET name = 'b' WHERE id = 1"));
    // The open writer keeps its update in the log, so both side files exist.
    ASSERT_EQ(files(), (std::vector<std::string>{"-wal", "-shm"}));
    {
        CDbSQLite reader;
        ASSERT_TRUE(reader.OpenReadOnly(path_));
        EXPECT_EQ(readName(reader), "b");
    }
    // The reader leaves both of the writer's side files as they were.
    EXPECT_EQ(files(), (std::vector<std::string>{"-wal", "-shm"}));
    writer.Close();
    // Once the writer closes, its side files are gone.
    EXPECT_TRUE(files().empty());
}

TEST_F(DbTest, ReadOnlyOpenRefusesAFileBeyondTheBoundItsLogIncluded) {
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (1, 'a', 1.5)"));
    db_.Close();
    const std::string wal = path_ + "-wal";
    // Sparse: the sizes cost no disk.
    auto grow = [](const std::string& path, long long size) {
        std::FILE* f = std::fopen(path.c_str(), "ab");
        ASSERT_TRUE(f);
        std::fclose(f);
        ASSERT_EQ(::truncate(path.c_str(), size), 0);
    };
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    // The real size is kept so the file can be restored after growing it.
    const long long own = st.st_size;
    {
        CDbSQLite reader;
        EXPECT_TRUE(reader.OpenReadOnly(path_)) << "within the bound";
    }
    grow(path_, kMaxDatabaseBytes + 1);
    {
        CDbSQLite reader;
        EXPECT_FALSE(reader.OpenReadOnly(path_)) << "the file alone is larger";
        // The bound is named, not taken for a file of another kind.
        EXPECT_EQ(OpenFailureText(reader),
                  path_ + " cannot be opened: it is larger than 256 MiB, the most a document may have.");
    }
    ASSERT_EQ(::truncate(path_.c_str(), own), 0);

    // In WAL mode the log beside it is read too.
    {
        CDbSQLite writer;
        ASSERT_TRUE(writer.Open(path_));
        auto mode = writer.CreateStatement("PRAGMA journal_mode=WAL");
        ASSERT_TRUE(mode->NextRow());
    }
    // The log is grown so that file and log together exceed the bound by one byte: with a
    // 4096-byte file the log is kMaxDatabaseBytes - 4095.
    grow(wal, kMaxDatabaseBytes - own + 1);
    {
        CDbSQLite reader;
        EXPECT_FALSE(reader.OpenReadOnly(path_)) << "the file and its log together are larger";
        EXPECT_EQ(OpenFailureText(reader), path_ + " cannot be opened: it is larger than 256 MiB with its "
                                                   "write-ahead log, the most a document may have.");
    }
    // The grown log and its index are removed so that TearDown finds nothing large.
    std::remove(wal.c_str());
    std::remove((path_ + "-shm").c_str());
}

namespace {

// The files beside path that SQLite could open, with their bytes.
std::vector<std::pair<std::string, std::string>> SideFiles(const std::string& path) {
    // lstat does not follow links, so a link is recorded as itself; anything that is not a regular
    // file is recorded with empty bytes.
    std::vector<std::pair<std::string, std::string>> found;
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        struct stat st {};
        // A side file that does not exist is left out of the list.
        if (::lstat((path + side).c_str(), &st) != 0) continue;
        std::string bytes;
        if (S_ISREG(st.st_mode)) {
            std::FILE* f = std::fopen((path + side).c_str(), "rb");
            char buf[4096];
            for (size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
            if (f) std::fclose(f);
        }
        found.emplace_back(side, bytes);
    }
    return found;
}

std::string NameOfRow1(CDbSQLite& db) {
    auto st = db.CreateStatement("SELECT name FROM t WHERE id = 1");
    return st->NextRow() ? st->GetText(0) : std::string("(no row)");
}

// A writer that dies in the middle of its work, as a crash or a kill leaves
// it: sql runs in a child that ends without closing the connection.
void DieWhileWriting(const std::string& path, const std::string& sql) {
    // The child uses the SQLite API directly and leaves through _exit, which runs no destructors
    // and never closes the connection, so its files are left as at a crash.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ::_exit(1);
        ::_exit(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Exit 1 means the open failed and 2 that the SQL failed; only 0 counts.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A rollback journal that a crashed writer left: the file holds half of an
// update that the journal undoes.
void LeaveHotJournal(const std::string& path) {
    // cache_size=1 makes SQLite write changed pages into the file before commit, and the 399
    // inserted rows of 400 hex characters each fill enough pages that the uncommitted update
    // reaches the file.
    DieWhileWriting(path,
                    "PRAGMA cache_size=1; BEGIN; UPDATE t SET name = 'half written';"
                    "WITH RECURSIVE r(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM r WHERE x < 400) "
                    "INSERT INTO t SELECT x, hex(randomblob(200)), x FROM r;");
}

// A log of committed changes that a writer in WAL mode left when it died.
void LeaveCommittedLog(const std::string& path) {
    // With automatic checkpoints off the committed update stays in the log only, and the file
    // itself still holds 'a'.
    DieWhileWriting(path, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; UPDATE t SET name = 'from the log';");
}

}  // namespace

TEST_F(DbTest, ASideFileThatIsNoRegularFileIsRefusedAtOnceByName) {
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (1, 'a', 1.5)"));
    db_.Close();
    // A regular file for the symbolic link to lead to, so that even a link to a regular file is
    // refused.
    std::ofstream(path_ + ".own") << "not the journal";
    const struct {
        const char* kind;
        std::function<int(const std::string&)> make;
    } kinds[] = {
        {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600); }},
        {"a folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700); }},
        {"a symbolic link", [this](const std::string& p) { return ::symlink((path_ + ".own").c_str(), p.c_str()); }},
    };
    // Three names times three kinds: each combination must be refused with its own text.
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(side) + " " + k.kind);
            const std::string name = path_ + side;
            ASSERT_EQ(k.make(name), 0);
            CDbSQLite reader;
            EXPECT_FALSE(reader.OpenReadOnly(path_));
            EXPECT_EQ(reader.Refusal(), path_ + " cannot be opened: " + name + " beside it is " + k.kind +
                                            ", not a regular file.");
            EXPECT_EQ(OpenFailureText(reader), reader.Refusal());
            // Each special file is removed so the next combination starts with no side file.
            std::filesystem::remove(name);
        }
    }
    CDbSQLite reader;
    // With no side file left the same document opens and reads.
    ASSERT_TRUE(reader.OpenReadOnly(path_));
    EXPECT_EQ(NameOfRow1(reader), "a");
}

TEST_F(DbTest, AJournalOrLogIsAppliedOnlyWhenItIsTheFileOwnersAndStaysWhereItIs) {
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (1, 'a', 1.5)"));
    db_.Close();
    const std::string original = path_ + ".original";
    std::filesystem::copy_file(path_, original);
    const struct {
        const char* side;
        std::function<void(const std::string&)> leave;
        const char* read;
    } cases[] = {
        {"-journal", LeaveHotJournal, "a"},
        {"-wal", LeaveCommittedLog, "from the log"},
    };
    for (const auto& c : cases) {
        for (bool another : {false, true}) {
            SCOPED_TRACE(std::string(c.side) + (another ? ", another user's" : ", the owner's"));
            // Only root can give a file to another user, so without root these cases are skipped.
            if (another && ::geteuid() != 0) {
                std::printf("skipped: %s: %s\n", c.side, test::kNotRootReason);
                continue;
            }
            // Each round starts from the committed copy, without the previous round's changes.
            std::filesystem::copy_file(original, path_, std::filesystem::copy_options::overwrite_existing);
            c.leave(path_);
            const std::string name = path_ + c.side;
            ASSERT_TRUE(std::filesystem::exists(name));
            if (another) {
                // uid and gid 4242 only need to differ from the document's owner.
                ASSERT_EQ(::chown(name.c_str(), 4242, 4242), 0);
            }
            // The side files and their bytes before reading, compared after it to show that
            // reading undid and applied nothing in place.
            const auto beside = SideFiles(path_);
            {
                CDbSQLite reader;
                if (another) {
                    EXPECT_FALSE(reader.OpenReadOnly(path_));
                    EXPECT_EQ(reader.Refusal(), path_ + " cannot be opened: " + name +
                                                    " beside it belongs to another user than the file does, and "
                                                    "what it holds is not applied.");
                } else {
                    ASSERT_TRUE(reader.OpenReadOnly(path_)) << reader.Refusal();
                    EXPECT_NO_THROW(RequireIntactFile(reader));
                    // The journal case reads 'a', the undone state, and the log case reads the
                    // committed update.
                    EXPECT_EQ(NameOfRow1(reader), c.read);
                }
            }
            EXPECT_EQ(SideFiles(path_), beside) << "reading changes nothing beside the file";
            for (const char* side : {"-journal", "-wal", "-shm"}) std::filesystem::remove(path_ + side);
        }
    }
    std::filesystem::remove(original);
}

// A document opened through a symbolic link has its side files beside the
// file the link leads to, where SQLite looks for them: a crashed writer's
// half update is undone, and a change committed to the log is read.
TEST_F(DbTest, ADocumentReachedThroughALinkIsReadWithTheSideFilesOfItsFile) {
    db_.Close();
    const std::string elsewhere = folder_ + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const struct {
        const char* what;
        std::function<void(const std::string&)> leave;
        const char* expected;
    } cases[] = {
        {"a crashed writer's journal", LeaveHotJournal, "committed"},
        {"a log of committed changes", LeaveCommittedLog, "from the log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder_ + "/" + c.what + ".db";
        const std::string link = elsewhere + "/" + c.what + ".db";
        {
            CDbSQLite writer;
            ASSERT_TRUE(writer.Open(file));
            ASSERT_TRUE(writer.Execute("CREATE TABLE t (id INTEGER, name TEXT, value REAL)"));
            ASSERT_TRUE(writer.Execute("INSERT INTO t VALUES (1, 'committed', 1.5)"));
        }
        // The writer's files are left beside the real file, not beside the link.
        c.leave(file);
        ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
        CDbSQLite reader;
        ASSERT_TRUE(reader.OpenReadOnly(link)) << reader.Refusal();
        EXPECT_EQ(NameOfRow1(reader), c.expected);
    }
}

// A name of up to 255 bytes leaves no room for "-journal" after it: a side
// file that cannot exist is no side file, and the document is read again.
TEST_F(DbTest, ADocumentWithTheLongestNamesIsReadAgain) {
    for (const size_t length : {248u, 255u}) {
        SCOPED_TRACE(length);
        // length - 4 characters plus ".TW4" make a name of exactly length bytes; adding "-journal"
        // gives 256 or 263 bytes, past a 255-byte name limit.
        const std::string file = folder_ + "/" + std::string(length - 4, 'n') + ".TW4";
        // Written under a short name and renamed, as a save puts it there.
        {
            CDbSQLite writer;
            ASSERT_TRUE(writer.Open(folder_ + "/short.db"));
            ASSERT_TRUE(writer.Execute("CREATE TABLE t (id INTEGER, name TEXT, value REAL)"));
            ASSERT_TRUE(writer.Execute("INSERT INTO t VALUES (1, 'kept', 1.5)"));
        }
        // Only the final name is long; the file was written without side files under the short
        // one.
        ASSERT_EQ(std::rename((folder_ + "/short.db").c_str(), file.c_str()), 0);
        CDbSQLite reader;
        ASSERT_TRUE(reader.OpenReadOnly(file)) << reader.Refusal();
        EXPECT_EQ(NameOfRow1(reader), "kept");
    }
}

TEST_F(DbTest, ReadingNeverMakesOrRemovesASideFileAnotherProgramUses) {
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (1, 'a', 1.5)"));
    ASSERT_TRUE(db_.CreateStatement("PRAGMA journal_mode=WAL")->NextRow());
    db_.Close();
    // A log with nothing in it, left by a writer that kept its log, and no
    // index beside it.
    std::ofstream(path_ + "-wal").flush();
    ASSERT_EQ(SideFiles(path_).size(), 1u);
    CDbSQLite reader;
    ASSERT_TRUE(reader.OpenReadOnly(path_));
    EXPECT_EQ(NameOfRow1(reader), "a");
    // The reader must not create the -shm index that a WAL reader would normally make.
    EXPECT_EQ(SideFiles(path_).size(), 1u) << "the reader made a file beside the document";
    // Another program opens the file meanwhile and commits.
    CDbSQLite writer;
    ASSERT_TRUE(writer.Open(path_));
    // Automatic checkpoints are turned off so the writer's changes stay in the log.
    writer.Execute("PRAGMA wal_autocheckpoint=0");
    ASSERT_TRUE(writer.Execute("UPDATE t SET name = 'b' WHERE id = 1"));
    reader.Close();
    // Closing the reader must leave the writer's log and index in place.
    EXPECT_EQ(SideFiles(path_).size(), 2u) << "the reader removed the writer's index";
    EXPECT_TRUE(std::filesystem::exists(path_ + "-shm"));
    // A second commit after the reader has gone, which a new reader must also see.
    ASSERT_TRUE(writer.Execute("UPDATE t SET value = 2 WHERE id = 1"));
    {
        CDbSQLite later;
        ASSERT_TRUE(later.OpenReadOnly(path_));
        auto st = later.CreateStatement("SELECT name, value FROM t WHERE id = 1");
        ASSERT_TRUE(st->NextRow());
        EXPECT_EQ(st->GetText(0), "b");
        EXPECT_EQ(st->GetDouble(1), 2.0);
    }
    writer.Close();
}

TEST_F(DbTest, ANameStartingWithFileIsAFileNeverAnSqliteUri) {
    db_.Close();
    const std::string folder = path_ + ".folder";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    {
        CDbSQLite other;
        // A plain file named uri.TW4, holding 'uri'.
        ASSERT_TRUE(other.Open("uri.TW4"));
        ASSERT_TRUE(other.Execute("CREATE TABLE t (id INTEGER, name TEXT)"));
        ASSERT_TRUE(other.Execute("INSERT INTO t VALUES (1, 'uri')"));
    }
    {
        CDbSQLite named;
        // This name is created literally as a file with the colon in its name.
        ASSERT_TRUE(named.Open("file:uri.TW4"));
        ASSERT_TRUE(named.Execute("CREATE TABLE t (id INTEGER, name TEXT)"));
        ASSERT_TRUE(named.Execute("INSERT INTO t VALUES (1, 'literal')"));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/file:uri.TW4"));
    for (const char* name : {"file:uri.TW4", "./file:uri.TW4"}) {
        SCOPED_TRACE(name);
        CDbSQLite reader;
        // Both spellings must read the literal file, not uri.TW4 through a URI.
        ASSERT_TRUE(reader.OpenReadOnly(name));
        EXPECT_EQ(NameOfRow1(reader), "literal");
    }
    CDbSQLite missing;
    // The whole text, query included, is taken as a file name, and no such file exists.
    EXPECT_FALSE(missing.OpenReadOnly("file:uri.TW4?mode=ro"));
    // The working folder is restored before its folder is removed.
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(folder);
}

namespace {

// Ends a hot journal with the record a transaction across several files
// writes: the name of its super-journal, which SQLite opens during the
// rollback and deletes once no journal names it.
void NameSuperJournal(const std::string& journal, const std::string& super) {
    // The record has four zero bytes, the name, its length and its sum as 4-byte big-endian words,
    // then a fixed 8-byte ending, and is appended to the journal.
    std::string record(4, '\0');
    record += super;
    uint32_t sum = 0;
    // Each character is summed as a signed char, wrapping modulo 2^32: for "ab" the sum is 97 + 98
    // = 195, written as 00 00 00 C3, after the length 00 00 00 02.
    for (char c : super) sum += static_cast<uint32_t>(static_cast<signed char>(c));
    for (uint32_t word : {static_cast<uint32_t>(super.size()), sum})
        for (int shift = 24; shift >= 0; shift -= 8) record += static_cast<char>((word >> shift) & 0xFF);
    const unsigned char magic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    record.append(reinterpret_cast<const char*>(magic), sizeof magic);
    std::ofstream(journal, std::ios::binary | std::ios::app) << record;
}

// OpenReadOnly in a child, which is killed when it has not ended within
// the bound: the name row 1 read, or what went wrong.
std::string ReadRow1Within(const std::string& path, int seconds) {
    int ends[2];
    // The pipe carries the child's text to the parent.
    if (::pipe(ends) != 0) return "(no pipe)";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        CDbSQLite reader;
        // The child reads or records the refusal, writes the text to the pipe and exits without
        // running destructors.
        const std::string text = reader.OpenReadOnly(path) ? NameOfRow1(reader) : "(refused) " + reader.Refusal();
        (void)!::write(ends[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    bool ended = false;
    // Polls every 50 ms, twenty times a second, up to the given number of seconds.
    for (int waited = 0; waited < seconds * 20 && !ended; ++waited) {
        ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
        if (!ended) ::usleep(50 * 1000);
    }
    // A child still running is taken to be hung in the open; it is killed and reaped so that no
    // process is left behind.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        text = "(still reading)";
    } else {
        char buf[256];
        // The parent closed its write end and the child has exited, so read returns 0 at the end
        // of the text.
        for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    }
    ::close(ends[0]);
    return text;
}

}  // namespace

TEST_F(DbTest, AJournalNeverMakesTheReaderOpenOrRemoveAFileItNames) {
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (1, 'a', 1.5)"));
    db_.Close();
    const std::string original = path_ + ".original";
    std::filesystem::copy_file(path_, original);
    const std::string super = path_ + ".elsewhere";
    const struct {
        const char* what;
        std::function<int()> make;
        // make returns 0 on success for every case.
        bool rolledBack;  // a super-journal that is there: the transaction is rolled back
    } cases[] = {
        {"another file", [&] { return std::ofstream(super) << "precious", 0; }, true},
        {"a FIFO", [&] { return ::mkfifo(super.c_str(), 0600); }, true},
        {"nothing (the transaction committed)", [] { return 0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::copy_file(original, path_, std::filesystem::copy_options::overwrite_existing);
        LeaveHotJournal(path_);
        const std::string bare = path_ + ".bare";
        // A copy of the file without its journal shows what the crashed writer left in the file
        // itself.
        std::filesystem::copy_file(path_, bare, std::filesystem::copy_options::overwrite_existing);
        std::string asWritten;
        {
            CDbSQLite reader;
            ASSERT_TRUE(reader.OpenReadOnly(bare));
            asWritten = NameOfRow1(reader);
        }
        std::filesystem::remove(bare);
        // The record is added after the hot journal has been made, so the journal now names super.
        NameSuperJournal(path_ + "-journal", super);
        ASSERT_EQ(c.make(), 0);
        const bool there = std::filesystem::exists(super);
        // The bound turns a reader that blocks opening the FIFO into "(still reading)" rather than
        // a hung test; with the named file present the half update is undone, and without it the
        // file is read as written.
        EXPECT_EQ(ReadRow1Within(path_, 10), c.rolledBack ? "a" : asWritten);
        // The file the journal names must still exist after reading, or still be absent.
        EXPECT_EQ(std::filesystem::exists(super), there) << "the reader removed the file the journal names";
        // Reading never removes the journal itself.
        EXPECT_TRUE(std::filesystem::exists(path_ + "-journal"));
        std::filesystem::remove(super);
        std::filesystem::remove(path_ + "-journal");
    }
    std::filesystem::remove(original);
}
