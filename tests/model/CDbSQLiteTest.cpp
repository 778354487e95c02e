#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "model/CDbSQLite.h"
#include "model/Transaction.h"
#include "shell/Messages.h"

using namespace ferrolyn;

namespace {

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ferrolyn-db-XXXXXX";
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = tmpl;
        std::remove(path_.c_str());
        ASSERT_TRUE(db_.Open(path_));
        ASSERT_TRUE(db_.Execute("CREATE TABLE t (id INTEGER, name TEXT, value REAL)"));
    }
    void TearDown() override {
        db_.Close();
        std::remove(path_.c_str());
    }
    std::string path_;
    CDbSQLite db_{ShowStepFailure};
    RecordingMessageBackend rec_;
    ScopedMessageBackend scope_{&rec_};
};

}  // namespace

TEST_F(DbTest, PrepareFailureThrowsTheFixedTextWithTheResultCode) {
    for (const char* sql : {"SELECT * FROM missing_table", "SELEC nonsense", "INSERT INTO t VALUES ("}) {
        try {
            db_.CreateStatement(sql);
            FAIL() << sql;
        } catch (const SqlPrepareError& e) {
            EXPECT_STREQ(e.what(), "Failed to create statement object - error 1 returned from sqlite3_prepare().");
            EXPECT_EQ(e.code(), 1);
        }
    }
    EXPECT_THROW(db_.Execute("DROP TABLE nope"), SqlPrepareError);
    EXPECT_TRUE(rec_.Requests().empty());
}

TEST_F(DbTest, ExecuteOfASelectIsTrueOnlyWhenItFindsNothing) {
    EXPECT_TRUE(db_.Execute("SELECT * FROM t"));
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (1, 'a', 1.5)"));
    EXPECT_FALSE(db_.Execute("SELECT * FROM t"));
    EXPECT_TRUE(rec_.Requests().empty());
}

TEST_F(DbTest, TextReadsNullAsTheWordAndKeepsApostrophes) {
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (1, NULL, NULL)"));
    ASSERT_TRUE(db_.Execute("INSERT INTO t VALUES (2, 'it''s', 2.25)"));
    auto st = db_.CreateStatement("SELECT id, name, value FROM t ORDER BY id");
    ASSERT_TRUE(st->NextRow());
    EXPECT_EQ(st->GetText(1), "(null)");
    EXPECT_EQ(st->GetInt(2), 0);
    ASSERT_TRUE(st->NextRow());
    EXPECT_EQ(st->GetText(1), "it's");
    EXPECT_DOUBLE_EQ(st->GetDouble(2), 2.25);
    const std::string& first = st->GetText(0);
    const std::string& second = st->GetText(1);
    EXPECT_EQ(&first, &second) << "texts share the statement's buffer";
    EXPECT_FALSE(st->NextRow());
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
        sel->Reset();
    }
}

TEST_F(DbTest, LockedDatabaseFailsAtOnceWithOneBusyBox) {
    CDbSQLite other;
    ASSERT_TRUE(other.Open(path_));
    ASSERT_TRUE(other.Begin());
    ASSERT_TRUE(other.Execute("INSERT INTO t VALUES (9, 'x', 0)"));
    EXPECT_FALSE(db_.Execute("INSERT INTO t VALUES (10, 'y', 0)"));
    ASSERT_EQ(rec_.Requests().size(), 1u);
    EXPECT_EQ(rec_.Requests()[0].text, "SQLITE_BUSY");
    EXPECT_EQ(rec_.Requests()[0].caption, "CSqlStatement::Execute");
    EXPECT_TRUE(rec_.Requests()[0].plain);
    // A connection given nowhere to report fails quietly, with the code kept.
    CDbSQLite quiet;
    ASSERT_TRUE(quiet.Open(path_));
    auto insert = quiet.CreateStatement("INSERT INTO t VALUES (11, 'z', 0)");
    EXPECT_FALSE(insert->Execute());
    EXPECT_EQ(insert->LastStepCode(), SQLITE_BUSY);
    EXPECT_EQ(rec_.Requests().size(), 1u);
    EXPECT_TRUE(other.Rollback());
}

TEST_F(DbTest, FailedStepInsideATransactionCanBeRolledBack) {
    ASSERT_TRUE(db_.Execute("CREATE TABLE u (k INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(db_.Begin());
    EXPECT_TRUE(db_.InTransaction());
    ASSERT_TRUE(db_.Execute("INSERT INTO u VALUES (1)"));
    EXPECT_FALSE(db_.Execute("INSERT INTO u VALUES (1)")) << "constraint failure is reported";
    EXPECT_TRUE(db_.Rollback());
    EXPECT_FALSE(db_.InTransaction());
    auto st = db_.CreateStatement("SELECT count(*) FROM u");
    ASSERT_TRUE(st->NextRow());
    EXPECT_EQ(st->GetInt(0), 0);
}

TEST_F(DbTest, TransactionRollsBackUnlessCommitted) {
    ASSERT_TRUE(db_.Execute("CREATE TABLE u (k INTEGER PRIMARY KEY)"));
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
    EXPECT_TRUE(st->IsFinalized());
    EXPECT_FALSE(st->NextRow());
    ASSERT_EQ(rec_.Requests().size(), 1u);
    EXPECT_EQ(rec_.Requests()[0].text, "CSqlStatement::NextRow SQLITE_MISUSE");
    // The file was really released: it can be removed and reopened.
    EXPECT_TRUE(db_.Open(path_));
}

TEST_F(DbTest, OnlyARegularFileIsOpenedAndAFifoIsNotWaitedOn) {
    const std::string fifo = path_ + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CDbSQLite other;
    EXPECT_FALSE(other.OpenReadOnly(fifo));
    EXPECT_FALSE(other.Open(fifo));
    EXPECT_FALSE(other.IsOpen());
    std::remove(fifo.c_str());
    EXPECT_FALSE(other.OpenReadOnly(path_ + ".missing"));
    EXPECT_TRUE(other.OpenReadOnly(path_));
}
