// A file or folder the program checked is the one it uses: another user who
// may write a folder on the way races the program in a loop, renaming its
// private folders away for links to a folder of the victim's, or swapping a
// FIFO with the document being read. Nothing of the victim's is created,
// changed or removed, and no read waits for good.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "OtherUser.h"
#include "Sandbox.h"
#include "model/CDbSQLite.h"
#include "platform/TempFile.h"

namespace ferrolyn {
namespace {

using test::ScratchFolder;

bool Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Runs step in a loop in a child process as user until the object goes.
class Attacker {
public:
    Attacker(const test::LocalUser& user, std::function<void()> step) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const gid_t groups[] = {user.gid};
        if (::setgroups(1, groups) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(255);
        for (;;) step();
    }
    ~Attacker() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

// Each private folder that shows up in folder (a real folder with the
// prefix) is renamed away and a link of its name to victim put there.
void SwapPrivateFoldersForLinks(const std::string& folder, const std::string& prefix, const std::string& victim) {
    for (const std::string& name : NamesIn(folder)) {
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (::rename(path.c_str(), (folder + "/moved-" + name).c_str()) == 0) {
            [[maybe_unused]] const int linked = ::symlink(victim.c_str(), path.c_str());
        }
    }
}

int Moved(const std::string& folder) {
    int moved = 0;
    for (const std::string& name : NamesIn(folder)) moved += name.rfind("moved-", 0) == 0;
    return moved;
}

// A folder of root's that the attacker wants emptied or written: it must
// keep exactly its one file.
struct Victim {
    std::string folder;
    explicit Victim(const ScratchFolder& scratch) : folder(scratch.File("victim")) {
        EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
        std::ofstream(folder + "/keep") << "the victim's";
    }
    void ExpectUntouched() const {
        EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"keep"});
        EXPECT_EQ(test::FileBytes(folder + "/keep"), "the victim's");
    }
};

// A folder that the attacker's group may write (as a team's share is): not
// sticky, so a member may rename anything in it.
std::string GroupFolder(const ScratchFolder& scratch, const test::LocalUser& member) {
    EXPECT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
    const std::string shared = scratch.File("team");
    EXPECT_EQ(::mkdir(shared.c_str(), 0700), 0);
    EXPECT_EQ(::chown(shared.c_str(), 0, member.gid), 0);
    EXPECT_EQ(::chmod(shared.c_str(), 02775), 0);
    return shared;
}

constexpr auto kRaceTime = std::chrono::seconds(3);

TEST(HeldFile, ASaveIntoAGroupFolderNeverWritesOrEmptiesAFolderAMemberLinksInItsPlace) {
    const test::LocalUser member = test::EnsureLocalUser("ferrolyn-peer");
    if (!member.ok || ::geteuid() != 0) GTEST_SKIP() << test::kNotRootReason;
    ScratchFolder scratch;
    const Victim victim(scratch);
    const std::string shared = GroupFolder(scratch, member);
    const std::string source = scratch.File("template.dat");
    ASSERT_TRUE(Sql(source, "CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('template');"));
    const std::string target = shared + "/plant.TW4";
    // A leftover of root's own that the next save sweeps away: its name,
    // too, is swapped for a link while the sweep looks at it.
    const std::string stale = shared + "/.ferrolyn-save-Ab12Cd";
    ASSERT_EQ(::mkdir(stale.c_str(), 0700), 0);
    std::ofstream(stale + "/new") << "x";
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes((stale + "/new").c_str(), hourAgo), 0);
    ASSERT_EQ(::utimes(stale.c_str(), hourAgo), 0);

    int saves = 0;
    {
        const Attacker attacker(member, [&] { SwapPrivateFoldersForLinks(shared, ".ferrolyn-save-", victim.folder); });
        for (const auto end = std::chrono::steady_clock::now() + kRaceTime; std::chrono::steady_clock::now() < end;) {
            TempFile temp;
            if (!temp.CreateCopy(source, target)) continue;
            CDbSQLite db;
            // SQLite's journal is made beside the new file, wherever its folder now is.
            if (db.Open(temp.Path()) && db.Begin() &&
                db.Execute("UPDATE t SET a = 'save " + std::to_string(saves) + "'") && db.Commit()) {
                db.Close();
                saves += temp.Commit();
            }
        }
    }
    EXPECT_GT(Moved(shared), 0) << "the attacker never won the race: the test proves nothing";
    EXPECT_GT(saves, 0);
    victim.ExpectUntouched();
}

TEST(HeldFile, AReadWithTheTemporaryFolderInAGroupFolderNeverTouchesAFolderLinkedInItsPlace) {
    const test::LocalUser member = test::EnsureLocalUser("ferrolyn-peer");
    if (!member.ok || ::geteuid() != 0) GTEST_SKIP() << test::kNotRootReason;
    ScratchFolder scratch;
    const Victim victim(scratch);
    const std::string shared = GroupFolder(scratch, member);
    // A file in WAL mode is always read from a private copy.
    const std::string document = scratch.File("plant.TW4");
    ASSERT_TRUE(Sql(document, "PRAGMA journal_mode=WAL; CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('read');"));

    int reads = 0;
    ::setenv("TMPDIR", shared.c_str(), 1);
    {
        const Attacker attacker(member, [&] { SwapPrivateFoldersForLinks(shared, "ferrolyn-read-", victim.folder); });
        for (const auto end = std::chrono::steady_clock::now() + kRaceTime; std::chrono::steady_clock::now() < end;) {
            CDbSQLite db;
            if (!db.OpenReadOnly(document)) continue;
            try {
                auto st = db.CreateStatement("SELECT a FROM t");
                reads += st->NextRow() && st->GetText(0) == "read";
            } catch (const std::exception&) {
            }
        }
    }
    ::unsetenv("TMPDIR");
    EXPECT_GT(Moved(shared), 0) << "the attacker never won the race: the test proves nothing";
    EXPECT_GT(reads, 0);
    victim.ExpectUntouched();
}

// The folder's owner swaps a FIFO with the document (both names stay) while
// root reads it: every read reads the document or refuses, and none waits.
TEST(HeldFile, ADocumentSwappedWithAFifoIsReadOrRefusedNeverWaitedOn) {
    const test::LocalUser owner = test::EnsureLocalUser("ferrolyn-peer");
    if (!owner.ok || ::geteuid() != 0) GTEST_SKIP() << test::kNotRootReason;
    ScratchFolder scratch;
    ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
    const std::string folder = scratch.File("owners");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string document = folder + "/plant.TW4";
    const std::string fifo = folder + "/pipe";
    ASSERT_TRUE(Sql(document, "CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('read');"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& f : {folder, document, fifo}) ASSERT_EQ(::chown(f.c_str(), owner.uid, owner.gid), 0);

    const Attacker attacker(owner, [&] {
        ::renameat2(AT_FDCWD, document.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    });
    // The reads run in a child, so a read that waits for good fails the test
    // instead of holding it.
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        int wrong = 0;
        for (int i = 0; i < 400; ++i) {
            CDbSQLite db;
            if (!db.OpenReadOnly(document)) continue;
            try {
                auto st = db.CreateStatement("SELECT a FROM t");
                wrong += !(st->NextRow() && st->GetText(0) == "read");
            } catch (const std::exception&) {
                ++wrong;
            }
        }
        ::_exit(wrong == 0 ? 0 : 1);
    }
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited < 600 && (done = ::waitpid(reader, &status, WNOHANG)) == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done == 0) {
        ::kill(reader, SIGKILL);
        ::waitpid(reader, &status, 0);
        FAIL() << "a read waited on the FIFO";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a read returned something other than the document";
}

TEST(HeldFile, ADocumentReachedThroughAnotherUsersLinkInASharedFolderIsRefusedForThatReason) {
    const test::LocalUser member = test::EnsureLocalUser("ferrolyn-peer");
    if (!member.ok || ::geteuid() != 0) GTEST_SKIP() << test::kNotRootReason;
    ScratchFolder scratch;
    ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
    const std::string shared = scratch.File("public");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string document = scratch.File("mine.TW4");
    ASSERT_TRUE(Sql(document, "CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('mine');"));
    const struct {
        const char* what;
        std::string link, to, read;
    } cases[] = {
        {"at the name", shared + "/plant.TW4", document, shared + "/plant.TW4"},
        {"on the way", shared + "/way", scratch.Path(), shared + "/way/mine.TW4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::symlink(c.to.c_str(), c.link.c_str()), 0);
        ASSERT_EQ(::lchown(c.link.c_str(), member.uid, member.gid), 0);
        CDbSQLite reader;
        EXPECT_FALSE(reader.OpenReadOnly(c.read));
        EXPECT_EQ(reader.Refusal(), c.read + " cannot be opened: " + c.link +
                                        " is a symbolic link that another user made in a folder shared by everyone; "
                                        "it is not followed.");
    }
}

// The read's copies are reopened for writing (a log is applied to them): a
// umask that takes the owner's own write bit must not refuse the read.
TEST(HeldFile, ADocumentWithACommittedLogIsReadWhateverTheReadersUmask) {
    const test::LocalUser member = test::EnsureLocalUser("ferrolyn-peer");
    if (!member.ok || ::geteuid() != 0) GTEST_SKIP() << test::kNotRootReason;
    ScratchFolder scratch;
    ASSERT_EQ(::chmod(scratch.Path().c_str(), 0777), 0);
    const std::string document = scratch.File("logged.TW4");
    const int status = test::RunAs(member, [&] {
        sqlite3* writer = nullptr;
        if (sqlite3_open(document.c_str(), &writer) != SQLITE_OK ||
            sqlite3_exec(writer,
                         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t (a TEXT); "
                         "INSERT INTO t VALUES ('from the log');",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            return 10;
        ::umask(0277);
        CDbSQLite reader;
        int result = 0;
        if (!reader.OpenReadOnly(document)) {
            result = 1;
        } else {
            auto row = reader.CreateStatement("SELECT a FROM t");
            if (!row->NextRow() || row->GetText(0) != "from the log") result = 2;
        }
        reader.Close();
        sqlite3_close(writer);
        return result;
    });
    EXPECT_EQ(status, 0) << "1: the read was refused; 2: the log's row was not read";
}

}  // namespace
}  // namespace ferrolyn
