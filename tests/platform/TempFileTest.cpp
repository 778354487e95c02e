// The replacement every save, pulled file and option file goes through:
// links in shared folders, the replaced file's owner, group and mode, hard
// links, closed folders, other users' leftovers, and kills at every step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>

#include "OtherUser.h"
#include "Sandbox.h"
#include "platform/PrivateFolder.h"
#include "platform/TempFile.h"

namespace ferrolyn {
namespace {

using test::FileBytes;
using test::ScratchFolder;

// Opening with trunc makes shorter bytes replace longer old contents wholly. The stream is a
// temporary that closes at the end of the statement, so the bytes are in the file before the next
// line reads or changes it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Passes the string's own size, so the byte count never depends on a terminator. Callers reuse one
// error string across calls; only the result of the latest call is checked.
bool Replace(const std::string& path, const std::string& bytes, std::string& error) {
    return ReplaceFileWithBytes(path, bytes.data(), bytes.size(), error);
}

// Opens read-write, so SQLite creates the file if it is absent. The result is true only when both
// the open and every statement succeed. The handle is closed on every path, including a failed
// open.
bool Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Opens read-only, so reading a saved target neither creates it nor writes beside it. The first
// column of the first row comes back as text. If the open, the prepare or the step fails, the
// result is the empty string.
std::string SqlValue(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// A folder of the given mode (the umask aside) in scratch.
std::string MakeFolder(const ScratchFolder& scratch, const std::string& name, mode_t mode) {
    const std::string folder = scratch.File(name);
    EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
    return folder;
}

// lstat does not follow the last name, so a link is seen as a link. On failure the zeroed stat
// comes back: st_mode reads 0, and every type check on it fails.
struct stat Lstat(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// Names in the folder other than the ones given.
std::vector<std::string> Others(const ScratchFolder& folder, std::vector<std::string> expected) {
    std::vector<std::string> out;
    for (const std::string& name : folder.Names())
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) out.push_back(name);
    return out;
}

// The cases keep the kernel's rule for links in a sticky folder that everyone writes. Such a link
// is followed when the follower owns it or the folder's owner owns it. Without the sticky bit, or
// when only the owner can write the folder, any link is followed.
TEST(TempFile, LinksInAFolderEveryoneWritesAreFollowedOnlyAsTheKernelWould) {
    // With no second user the whole table is skipped, for the reason kNotRootReason gives.
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    struct Case {
        const char* name;
        mode_t folderMode;
        bool folderIsPeers;
        bool linkIsPeers;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky shared folder", 01777, false, true, false},
        {"the saver's own link there", 01777, false, false, true},
        {"the folder owner's link", 01777, true, true, true},
        {"another user's link in a shared folder without the sticky bit", 0777, false, true, true},
        {"another user's link in a sticky folder only its owner writes", 01755, false, true, true},
    };
    // Each case gets a fresh scratch folder, so what one case leaves cannot change the next case's
    // count of entries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const std::string shared = MakeFolder(scratch, "shared", c.folderMode);
        // Only in the third case does the folder's owner also own the link, which the chown here
        // arranges.
        if (c.folderIsPeers) {
            ASSERT_EQ(::chown(shared.c_str(), peer.uid, peer.gid), 0);
        }
        const std::string victim = scratch.File("victim.txt");
        WriteBytes(victim, "the saver's own text\n");
        const std::string link = shared + "/plant.TW4";
        // The link sits in the shared folder and points out of it, at a file only the saver wrote.
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        // lchown changes the owner of the link itself; chown would change the victim it points to.
        if (c.linkIsPeers) {
            ASSERT_EQ(::lchown(link.c_str(), peer.uid, peer.gid), 0);
        }

        std::string error;
        // The save succeeds exactly when the kernel would follow the link. When it is refused, the
        // error must name the link itself, as checked below.
        EXPECT_EQ(Replace(link, "NEW", error), c.followed) << error;
        EXPECT_EQ(FileBytes(victim), c.followed ? "NEW" : "the saver's own text\n");
        // Even a followed save writes through to the victim and leaves the link in place. A new
        // file is never renamed over the link's name.
        EXPECT_TRUE(S_ISLNK(Lstat(link).st_mode)) << "the link stays a link";
        if (!c.followed) {
            EXPECT_NE(error.find(link), std::string::npos) << error;
        }
        // Exactly one entry: whether the save went through or was refused, no temporary or private
        // folder stays in the shared folder.
        std::filesystem::directory_iterator entries(shared);
        EXPECT_EQ(std::distance(entries, std::filesystem::directory_iterator()), 1) << "nothing left beside the link";
    }
}

// The chain runs mine.TW4 (the saver's) to planted (another user's) to the victim. The relative
// target "planted" resolves inside the shared folder. The saver owning the first link does not
// carry over to the second: the save is refused, and the error names the second link.
TEST(TempFile, AChainOfLinksIsJudgedLinkByLink) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    ScratchFolder scratch;
    const std::string shared = MakeFolder(scratch, "shared", 01777);
    const std::string victim = scratch.File("victim.txt");
    WriteBytes(victim, "old");
    // The saver's own link leads to another user's link, which leads on.
    ASSERT_EQ(::symlink(victim.c_str(), (shared + "/planted").c_str()), 0);
    ASSERT_EQ(::lchown((shared + "/planted").c_str(), peer.uid, peer.gid), 0);
    ASSERT_EQ(::symlink("planted", (shared + "/mine.TW4").c_str()), 0);
    std::string error;
    EXPECT_FALSE(Replace(shared + "/mine.TW4", "NEW", error));
    EXPECT_NE(error.find(shared + "/planted"), std::string::npos) << error;
    EXPECT_EQ(FileBytes(victim), "old");
}

TEST(TempFile, TheReplacedFileKeepsItsOwnerGroupAndMode) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    // The three modes cover group-writable, group-less and other-readable files. The saver here is
    // root, a different user from the file's owner.
    for (mode_t mode : {0640, 0604, 0660}) {
        SCOPED_TRACE(mode);
        ScratchFolder scratch;
        const std::string file = scratch.File("site.TW4");
        WriteBytes(file, "old");
        ASSERT_EQ(::chown(file.c_str(), peer.uid, peer.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        std::string error;
        // A save as root still leaves owner, group and mode as they were, and leaves no other name
        // in the folder.
        ASSERT_TRUE(Replace(file, "new", error)) << error;
        const struct stat st = Lstat(file);
        EXPECT_EQ(st.st_uid, peer.uid);
        EXPECT_EQ(st.st_gid, peer.gid);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(FileBytes(file), "new");
        EXPECT_EQ(scratch.Names(), std::vector<std::string>{"site.TW4"});
    }
}

// A colleague's file in a folder of their group, saved by another member.
TEST(TempFile, AColleaguesFileStaysTheColleaguesWhenAnotherMemberSavesIt) {
    // Two distinct users. The second saves a file the first owns, in a 0770 folder of the first
    // user's group.
    const test::LocalUser owner = test::EnsureLocalUser("ferrolyn-peer");
    const test::LocalUser saver = test::EnsureLocalUser("ferrolyn-mate");
    if (!owner.ok || !saver.ok) GTEST_SKIP() << test::kNotRootReason;
    struct Case {
        mode_t mode;
        bool saved;
    } cases[] = {{0660, true}, {0640, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScratchFolder scratch;
        const std::string group = scratch.File("group");
        ASSERT_EQ(::mkdir(group.c_str(), 0770), 0);
        ASSERT_EQ(::chown(group.c_str(), owner.uid, owner.gid), 0);
        // Opened so the other user can pass through scratch into the group folder.
        ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
        const std::string file = group + "/site.TW4";
        WriteBytes(file, "colleague's");
        ASSERT_EQ(::chown(file.c_str(), owner.uid, owner.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const ino_t inode = Lstat(file).st_ino;

        // The extra argument gives the saver the owner's group, which both the 0770 folder and the
        // 0660 file need. rc carries the lambda's 0 or 1.
        const int rc = test::RunAs(
            saver,
            [&] {
                std::string error;
                return Replace(file, "member's", error) ? 0 : 1;
            },
            {owner.gid});
        EXPECT_EQ(rc, c.saved ? 0 : 1);
        const struct stat st = Lstat(file);
        EXPECT_EQ(st.st_uid, owner.uid);
        EXPECT_EQ(st.st_gid, owner.gid);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        // The same inode after a successful save shows the file was written in place. A new file
        // made by the saver would belong to the saver, not the owner.
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(FileBytes(file), c.saved ? "member's" : "colleague's");
        std::filesystem::directory_iterator entries(group);
        EXPECT_EQ(std::distance(entries, std::filesystem::directory_iterator()), 1) << "no copy or temp left";
    }
}

// Old contents of 38 bytes against 3 new ones. A write in place that did not truncate would leave
// "new contents, longer than the new ones" under both names.
TEST(TempFile, EveryNameOfAHardLinkedFileSeesTheNewContents) {
    ScratchFolder scratch;
    const std::string file = scratch.File("site.TW4");
    const std::string other = scratch.File("copy-for-the-plant.TW4");
    WriteBytes(file, "old contents, longer than the new ones");
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    std::string error;
    ASSERT_TRUE(Replace(file, "new", error)) << error;
    EXPECT_EQ(FileBytes(file), "new");
    EXPECT_EQ(FileBytes(other), "new");
    // One inode for both names: the file was written in place, not replaced by a new one under one
    // of the names.
    EXPECT_EQ(Lstat(file).st_ino, Lstat(other).st_ino);
    EXPECT_EQ(Others(scratch, {"site.TW4", "copy-for-the-plant.TW4"}), std::vector<std::string>{});
}

// The saver may write the file but not its folder.
TEST(TempFile, AWritableFileInAClosedFolderIsSavedInPlace) {
    // The saver stays default-built unless the test runs as root. In that case the save runs as
    // the current user, below.
    test::LocalUser saver;
    if (::geteuid() == 0) {
        // The superuser creates files anywhere: a plain user shows the case.
        saver = test::EnsureLocalUser("ferrolyn-mate");
        if (!saver.ok) GTEST_SKIP() << "no second user";
    }
    ScratchFolder scratch;
    // The second scratch folder serves as TMPDIR. The saver cannot make new names in the closed
    // folder.
    ScratchFolder temp;
    const std::string closed = scratch.File("closed");
    ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
    const std::string file = closed + "/site.TW4";
    WriteBytes(file, "old");
    if (saver.ok) {
        // Both scratch folders are opened to the other user, and the file and its folder are
        // handed to the saver. The saver then owns the file, yet cannot create names beside it
        // once the folder is 0555.
        ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(temp.Path().c_str(), 0777), 0);
        ASSERT_EQ(::chown(closed.c_str(), saver.uid, saver.gid), 0);
        ASSERT_EQ(::chown(file.c_str(), saver.uid, saver.gid), 0);
    }
    // 0555 takes write away even from the folder's owner. Root ignores this, so root alone would
    // not show the case.
    ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
    // What an earlier save staged there and never finished goes too.
    const std::string leftover = temp.File(".ferrolyn-save-Ab12Cd");
    ASSERT_EQ(::mkdir(leftover.c_str(), 0700), 0);
    WriteBytes(leftover + "/new", "staged copy");
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const std::string& f : {leftover + "/new", leftover}) ASSERT_EQ(::utimes(f.c_str(), hourAgo), 0);
    if (saver.ok) {
        // Given to the saver, so the leftover is the saver's own and may be removed.
        ASSERT_EQ(::chown((leftover + "/new").c_str(), saver.uid, saver.gid), 0);
        ASSERT_EQ(::chown(leftover.c_str(), saver.uid, saver.gid), 0);
    }
    // TMPDIR is set only around the call, so no other test sees it. The error is printed because,
    // under RunAs, only the exit code comes back.
    auto save = [&] {
        ::setenv("TMPDIR", temp.Path().c_str(), 1);
        std::string error;
        const bool ok = Replace(file, "new", error);
        ::unsetenv("TMPDIR");
        if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
        return ok ? 0 : 1;
    };
    // Zero means the file was saved although its folder is closed.
    EXPECT_EQ(saver.ok ? test::RunAs(saver, save) : save(), 0);
    EXPECT_EQ(FileBytes(file), "new");
    // Empty: the new file's staging folder and the old leftover are both gone from TMPDIR.
    EXPECT_EQ(temp.Names(), std::vector<std::string>{}) << "nothing left where the new file was built";
    ::chmod(closed.c_str(), 0755);
}

// Only the program's own private folders are leftovers: a user's files that
// merely look like temporary names stay, and so do other users' folders and
// a folder a running save may still be using.
TEST(TempFile, OnlyTheSaversOwnPrivateFoldersAreRemovedAsLeftovers) {
    // Without a second user the test still runs. "theirs" then belongs to the saver and is swept
    // like "mine", as the expected list allows.
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    ScratchFolder scratch;
    // mine and theirs are backdated below; fresh keeps its new times and so may belong to a save
    // still running.
    const std::string mine = scratch.File(".ferrolyn-save-Ab12Cd");
    const std::string theirs = scratch.File(".ferrolyn-save-Xy34Zw");
    const std::string fresh = scratch.File(".ferrolyn-save-Zz99Yy");
    for (const std::string& f : {mine, theirs, fresh}) ASSERT_EQ(::mkdir(f.c_str(), 0700), 0);
    // These user files share the temporary-name shape ".NAME.XXXXXX" and are backdated too. They
    // must stay, because they are not the program's private folders.
    const std::vector<std::string> usersFiles = {".site.TW4.backup", ".site.TW4.2024v1", ".site.TW4.Ab12Cd"};
    std::vector<std::string> old = {mine + "/new", mine + "/new-journal", theirs + "/new"};
    for (const std::string& name : usersFiles) old.push_back(scratch.File(name));
    for (const std::string& f : old) WriteBytes(f, "x");
    WriteBytes(fresh + "/new", "x");
    if (peer.ok) {
        ASSERT_EQ(::chown(theirs.c_str(), peer.uid, peer.gid), 0);
    }
    // The folders are added after their contents were written. Writing into a folder moves its
    // time forward, so the folders must be backdated last.
    old.insert(old.end(), {mine, theirs});
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const std::string& f : old) ASSERT_EQ(::utimes(f.c_str(), hourAgo), 0);

    std::string error;
    // Saving a file in scratch is what sweeps old leftovers from that folder.
    ASSERT_TRUE(Replace(scratch.File("site.TW4"), "new", error)) << error;
    // The list is in byte order, '.' before 's' and "Xy" before "Zz". Inserting theirs at the
    // front keeps that order.
    std::vector<std::string> expected = {".ferrolyn-save-Zz99Yy", ".site.TW4.2024v1", ".site.TW4.Ab12Cd",
                                         ".site.TW4.backup", "site.TW4"};
    if (peer.ok) expected.insert(expected.begin(), ".ferrolyn-save-Xy34Zw");
    EXPECT_EQ(scratch.Names(), expected);
}

// A read or a migration that was killed leaves its private copy in the
// temporary folder: the next such folder the user makes takes it away, not
// one of the same kind still in use, another user's, or another stem's.
TEST(TempFile, AKilledRunsPrivateReadFolderGoesWithTheNextOne) {
    // The same sweep is done by PrivateFolder::Make, for folders with the prefix it is given.
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    ScratchFolder temp;
    const std::string stale = temp.File("ferrolyn-read-Ab12Cd");
    const std::string fresh = temp.File("ferrolyn-read-Zz99Yy");
    const std::string theirs = temp.File("ferrolyn-read-Xy34Zw");
    const std::string otherStem = temp.File("ferrolyn-other-Qq11Rr");
    for (const std::string& f : {stale, fresh, theirs, otherStem}) {
        ASSERT_EQ(::mkdir(f.c_str(), 0700), 0);
        WriteBytes(f + "/document", "x");
    }
    if (peer.ok) {
        ASSERT_EQ(::chown(theirs.c_str(), peer.uid, peer.gid), 0);
    }
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    // As before, each folder's contents are backdated before the folder itself.
    for (const std::string& f : {stale + "/document", stale, theirs + "/document", theirs, otherStem + "/document", otherStem})
        ASSERT_EQ(::utimes(f.c_str(), hourAgo), 0);

    ::setenv("TMPDIR", temp.Path().c_str(), 1);
    // Made with the "ferrolyn-read-" stem. Only the old folder of that stem that the saver owns
    // goes: not fresh, not theirs, not ferrolyn-other-.
    PrivateFolder folder;
    std::string error;
    const bool made = folder.Make("ferrolyn-read-", error);
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(made) << error;
    // The +1 skips the separator after the temporary folder's path, leaving just the new folder's
    // name.
    const std::string madeName = folder.Path().substr(temp.Path().size() + 1);
    std::vector<std::string> expected = {"ferrolyn-other-Qq11Rr", "ferrolyn-read-Zz99Yy", madeName};
    if (peer.ok) expected.push_back("ferrolyn-read-Xy34Zw");
    // The made name's random part decides where it sorts, so the list is sorted before it is
    // compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(temp.Names(), expected);
}

// Another user watching a shared folder cannot put a file beside the new
// one: a journal planted at the new file's name plus "-journal" would be
// rolled back into it by SQLite.
TEST(TempFile, TheNewFileAndEveryFileSQLiteMakesForItLiveInAPrivateFolder) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    ScratchFolder scratch;
    const std::string shared = MakeFolder(scratch, "shared", 01777);
    const std::string source = scratch.File("template.dat");
    ASSERT_TRUE(Sql(source, "CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('template');"));
    const std::string target = shared + "/plant.TW4";
    // What the earlier temporary names looked like: nothing of the save reads them.
    WriteBytes(shared + "/.plant.TW4.Ab12Cd-journal", "planted");

    // The hook is built before temp exists, so it reaches the object through self. self is set
    // before CreateCopy can call the hook.
    TempFile* self = nullptr;
    std::string privateFolder;
    struct stat folderStat {};
    int planted = -1;
    // At the "temp" step the private folder is recorded and stat'ed. Another user then tries to
    // create the journal's name beside the new file.
    TempFile temp([&](const char* step) {
        if (std::string(step) != "temp") return;
        privateFolder = FolderOf(self->ShownPath());
        ::lstat(privateFolder.c_str(), &folderStat);
        if (!peer.ok) return;
        const std::string journal = self->ShownPath() + "-journal";
        planted = test::RunAs(peer, [&] {
            // O_EXCL fails if the name exists or the folder cannot be entered. 1 therefore means
            // the other user could not place a file there.
            const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            return fd >= 0 ? 0 : 1;
        });
    });
    self = &temp;
    ASSERT_TRUE(temp.CreateCopy(source, target)) << temp.Error();
    // The private folder sits directly in the shared folder, mode 0700, owned by the effective
    // user.
    EXPECT_EQ(FolderOf(privateFolder), shared);
    EXPECT_TRUE(S_ISDIR(folderStat.st_mode));
    EXPECT_EQ(folderStat.st_mode & 07777, 0700u);
    EXPECT_EQ(folderStat.st_uid, ::geteuid());
    if (peer.ok) {
        EXPECT_EQ(planted, 1) << "another user put a file beside the new one";
    }

    // SQLite's files for the copy, in both journal modes, are made beside it.
    for (const char* mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(temp.Path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, (std::string("PRAGMA journal_mode=") + mode).c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "BEGIN; UPDATE t SET a = 'saved';", nullptr, nullptr, nullptr), SQLITE_OK);
        const std::string side = temp.ShownPath() + (std::string(mode) == "WAL" ? "-wal" : "-journal");
        EXPECT_TRUE(std::filesystem::exists(side)) << side;
        EXPECT_EQ(FolderOf(side), privateFolder);
        EXPECT_EQ(std::filesystem::path(shared).filename(), std::filesystem::path(FolderOf(privateFolder)).filename());
        // Going back to DELETE folds the log into the database file before Commit moves it. The
        // update must be whole in the target.
        ASSERT_EQ(sqlite3_exec(db, "COMMIT; PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // After Commit the target holds the committed update.
    ASSERT_TRUE(temp.Commit()) << temp.Error();
    EXPECT_EQ(SqlValue(target, "SELECT a FROM t"), "saved");
    // A name like the old temporary ones is neither read nor removed by the save.
    EXPECT_EQ(FileBytes(shared + "/.plant.TW4.Ab12Cd-journal"), "planted") << "another's file is left alone";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(shared)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the planted file and the target remain: the private folder went with the save.
    EXPECT_EQ(names, (std::vector<std::string>{".plant.TW4.Ab12Cd-journal", "plant.TW4"}))
        << "the private folder went with the save";
}

// A journal, WAL or shared-memory file at the target would be taken as the
// saved file's by the next program that opens it.
TEST(TempFile, ASideFileAtTheTargetGoesWhenItIsTheSaversAndRefusesTheSaveWhenNot) {
    // The saver's own -journal, -wal and -shm are removed and the save goes on. Another user's
    // -journal or -wal stops the save, and both files stay.
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    struct Case {
        const char* suffix;
        bool peers;
    } cases[] = {{"-journal", false}, {"-wal", false}, {"-shm", false}, {"-journal", true}, {"-wal", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + (c.peers ? " of another user" : " of the saver"));
        // Without a second user those cases are passed over. The saver's cases still run before
        // the skip at the end.
        if (c.peers && !peer.ok) continue;
        ScratchFolder scratch;
        const std::string file = scratch.File("site.TW4");
        const std::string side = file + c.suffix;
        WriteBytes(file, "old");
        WriteBytes(side, "left by another database");
        if (c.peers) {
            ASSERT_EQ(::chown(side.c_str(), peer.uid, peer.gid), 0);
        }
        std::string error;
        // Success exactly when the side file is the saver's. A refusal names the side file.
        EXPECT_EQ(Replace(file, "new", error), !c.peers) << error;
        EXPECT_EQ(FileBytes(file), c.peers ? "old" : "new");
        if (c.peers) {
            EXPECT_NE(error.find(side), std::string::npos) << error;
            EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"site.TW4", "site.TW4" + std::string(c.suffix)}));
        } else {
            EXPECT_EQ(scratch.Names(), std::vector<std::string>{"site.TW4"});
        }
    }
    // The skip comes last, so the cases that need no second user have already been checked.
    if (!peer.ok) GTEST_SKIP() << "another user's side files: " << test::kNotRootReason;
}

// A link used as a folder is judged as the kernel judges a link at the last name.
TEST(TempFile, LinksAreJudgedAtEveryFolderOfThePath) {
    // drop is a link in a sticky shared folder that leads to the saver's private docs folder. It
    // is judged like a link at the last name: followed only when it is the saver's.
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    for (bool peersLink : {true, false}) {
        SCOPED_TRACE(peersLink ? "another user's link" : "the saver's own link");
        ScratchFolder scratch;
        const std::string shared = MakeFolder(scratch, "shared", 01777);
        const std::string docs = scratch.File("docs");
        ASSERT_EQ(::mkdir(docs.c_str(), 0700), 0);
        WriteBytes(docs + "/plant.TW4", "the saver's");
        const std::string drop = shared + "/drop";
        ASSERT_EQ(::symlink(docs.c_str(), drop.c_str()), 0);
        if (peersLink) {
            ASSERT_EQ(::lchown(drop.c_str(), peer.uid, peer.gid), 0);
        }
        std::string error;
        EXPECT_EQ(Replace(drop + "/plant.TW4", "NEW", error), !peersLink) << error;
        EXPECT_EQ(FileBytes(docs + "/plant.TW4"), peersLink ? "the saver's" : "NEW");
        if (peersLink) {
            EXPECT_NE(error.find(drop), std::string::npos) << error;
            // A name that does not exist yet is no different.
            EXPECT_FALSE(Replace(drop + "/new.TW4", "NEW", error));
            EXPECT_FALSE(std::filesystem::exists(docs + "/new.TW4"));
        }
        std::filesystem::directory_iterator entries(docs);
        // One entry in docs: a refused save made nothing there, and a followed one left nothing
        // beside the file.
        EXPECT_EQ(std::distance(entries, std::filesystem::directory_iterator()), 1) << "nothing left in the folder";
    }
}

// As the kernel refuses to open another user's file in a sticky shared folder
// for writing, whether it was there before the save or came during it.
TEST(TempFile, AnotherUsersFileInASharedFolderIsNotWritten) {
    // The cases follow the kernel's rule for writing another user's file in a sticky folder that
    // everyone writes. Such a file is written only when the folder's owner owns it, or when the
    // folder has no sticky bit.
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    struct Case {
        const char* name;
        mode_t folderMode;
        bool folderIsPeers;
        bool madeDuringTheSave;
        bool written;
    } cases[] = {
        {"another user's file in a sticky shared folder", 01777, false, false, false},
        {"the same, made while the save ran", 01777, false, true, false},
        {"the folder owner's file there", 01777, true, false, true},
        {"another user's file in a shared folder without the sticky bit", 0777, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const std::string shared = MakeFolder(scratch, "shared", c.folderMode);
        if (c.folderIsPeers) {
            ASSERT_EQ(::chown(shared.c_str(), peer.uid, peer.gid), 0);
        }
        const std::string file = shared + "/plant.TW4";
        // The planted file is made 0666, so its mode alone would allow the write. Any refusal
        // comes from who owns it and where it lies.
        auto plant = [&] {
            WriteBytes(file, "theirs");
            ASSERT_EQ(::chown(file.c_str(), peer.uid, peer.gid), 0);
            ::chmod(file.c_str(), 0666);
        };
        if (!c.madeDuringTheSave) plant();
        std::string error;
        // 4 is the length of "mine". At the "temp" step the save has begun, and the file is
        // planted only in the second case.
        const bool saved = ReplaceFileWithBytes(file, "mine", 4, error, [&](const char* step) {
            if (c.madeDuringTheSave && std::string(step) == "temp") plant();
        });
        EXPECT_EQ(saved, c.written) << error;
        EXPECT_EQ(FileBytes(file), c.written ? "mine" : "theirs");
        // The owner stays the other user in every case. Even a save that goes through writes in
        // place and never puts the saver's own file there.
        EXPECT_EQ(Lstat(file).st_uid, peer.uid);
        if (!c.written) {
            // A refused save names the reason in its error.
            EXPECT_NE(error.find("another user"), std::string::npos) << error;
        }
        std::filesystem::directory_iterator entries(shared);
        EXPECT_EQ(std::distance(entries, std::filesystem::directory_iterator()), 1) << "nothing left beside it";
    }
}

// Names the program makes itself (a migration copy, a backup, a seeded
// template) are replaced whatever stands there, never written through.
TEST(TempFile, ANameOfTheProgramsOwnIsReplacedNeverFollowed) {
    ScratchFolder scratch;
    const std::string source = scratch.File("template.dat");
    const std::string victim = scratch.File("victim.dat");
    WriteBytes(source, "template");
    WriteBytes(victim, "the victim's");
    // A copy (a migration's new file) and bytes (a controller's report file).
    for (const bool bytes : {false, true}) {
        SCOPED_TRACE(bytes ? "bytes" : "copy");
        const std::string name = scratch.File(bytes ? "BAT_RPT1.CFG" : "plant-1_11.TW4");
        // The name is a link to the victim. With TargetName::Own the link itself is replaced by a
        // regular file, and the victim is never written.
        ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0);
        TempFile file({}, TargetName::Own);
        // 8 is the length of "template".
        ASSERT_TRUE(bytes ? file.CreateWithBytes("template", 8, name) : file.CreateCopy(source, name)) << file.Error();
        ASSERT_TRUE(file.Commit()) << file.Error();
        EXPECT_EQ(FileBytes(victim), "the victim's");
        EXPECT_TRUE(S_ISREG(Lstat(name).st_mode));
        EXPECT_EQ(FileBytes(name), "template");
    }
    std::string error;

    // A folder at the name is no file to replace: the step is refused with its reason.
    const std::string folder = scratch.File("backup.tw4lang");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // A folder standing at the name is not replaced; the call fails and its error names the
    // folder.
    EXPECT_FALSE(ReplaceFileWithCopy(source, folder, error, TargetName::Own));
    EXPECT_NE(error.find(folder), std::string::npos) << error;
}

TEST(TempFile, AReadOnlyFileKeepsItsModeAndTheLongestNamesCanBeSaved) {
    ScratchFolder scratch;
    const std::string readOnly = scratch.File("site.TW4");
    WriteBytes(readOnly, "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    std::string error;
    // The owner's 0444 file is saved, and its mode stays 0444 afterwards.
    ASSERT_TRUE(Replace(readOnly, "new", error)) << error;
    EXPECT_EQ(Lstat(readOnly).st_mode & 07777, 0444u);
    EXPECT_EQ(FileBytes(readOnly), "new");

    // A umask that takes the owner's own write bit shapes the saved file,
    // never the private folder the save works in.
    {
        // Under umask 0277, a file asked for as 0666 gets 0666 & ~0277 = 0400. A folder asked for
        // as 0700 would get 0500, with no owner write bit. The save must still be able to work in
        // its private folder.
        const mode_t mask = ::umask(0277);
        const std::string fresh = scratch.File("fresh.TW4");
        const bool saved = Replace(fresh, "new", error);
        ::umask(mask);
        ASSERT_TRUE(saved) << error;
        EXPECT_EQ(Lstat(fresh).st_mode & 07777, 0400u);
        EXPECT_EQ(FileBytes(fresh), "new");
        EXPECT_EQ(Others(scratch, {"site.TW4", "fresh.TW4"}), std::vector<std::string>{});
        ::unlink(fresh.c_str());
    }

    // 255 is the longest name common Linux filesystems allow, and 248 is close to it. A name with
    // ".old-XXXXXX" added, 11 more characters, would reach 259 or 266 unless cut.
    for (size_t length : {248u, 255u}) {
        SCOPED_TRACE(length);
        // 4 is subtracted for ".TW4", so the whole name is exactly length characters.
        const std::string file = scratch.File(std::string(length - 4, 'a') + ".TW4");
        ASSERT_TRUE(Replace(file, "first", error)) << error;
        // The second save replaces a file that already exists under the longest name.
        ASSERT_TRUE(Replace(file, "second", error)) << error;
        EXPECT_EQ(FileBytes(file), "second");
        // Written in place behind a copy, whose name is cut to fit.
        const std::string second = scratch.File(std::string(length - 4, 'b') + ".TW4");
        // The hard link makes the save write in place behind a kept copy. The hook catches the
        // copy's name at the "kept" step, while it still exists.
        ASSERT_EQ(::link(file.c_str(), second.c_str()), 0);
        std::string kept;
        ASSERT_TRUE(ReplaceFileWithBytes(file, "third", 5, error,
                                         [&](const char* step) {
                                             if (std::string(step) != "kept") return;
                                             for (const std::string& n : scratch.Names())
                                                 if (n.find(".old-") != std::string::npos) kept = n;
                                         }))
            << error;
        // The other name sees the new bytes, so the file was written in place.
        EXPECT_EQ(FileBytes(second), "third");
        EXPECT_FALSE(kept.empty()) << "the old contents were kept beside the file while it was written";
        // The kept copy's name was cut to fit the 255 limit.
        EXPECT_LE(kept.size(), 255u);
        ::unlink(second.c_str());
        ::unlink(file.c_str());
    }
}

// The copy that keeps the old contents while the file is written in place
// holds the owner's data: it is the owner's, not the saver's.
TEST(TempFile, TheCopyKeptWhileWritingInPlaceIsTheFilesOwners) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    ScratchFolder scratch;
    const std::string file = scratch.File("site.TW4");
    WriteBytes(file, "old");
    ASSERT_EQ(::chown(file.c_str(), peer.uid, peer.gid), 0);
    // A second name forces the write in place, and with it the kept copy.
    ASSERT_EQ(::link(file.c_str(), scratch.File("second-name.TW4").c_str()), 0);
    struct stat kept {};
    std::string error;
    // The copy is stat'ed at the "kept" step, before the save removes it.
    ASSERT_TRUE(ReplaceFileWithBytes(file, "new", 3, error, [&](const char* step) {
        if (std::string(step) != "kept") return;
        for (const std::string& n : scratch.Names())
            if (n.rfind("site.TW4.old-", 0) == 0) kept = Lstat(scratch.File(n));
    })) << error;
    EXPECT_EQ(kept.st_uid, peer.uid);
    EXPECT_EQ(kept.st_gid, peer.gid);
    // The copy is the file owner's and readable only by that owner, though root made it.
    EXPECT_EQ(kept.st_mode & 07777, 0600u);
    EXPECT_EQ(FileBytes(file), "new");
}

// --- kills ---------------------------------------------------------------------------

int g_stepsLeft = 0;
// Each step counts down. When the count reaches zero, SIGKILL ends the process, which cannot catch
// it, so nothing tidies up, as after a real kill.
void KillAtStep(const char*) {
    if (--g_stepsLeft == 0) ::raise(SIGKILL);
}

// Kills a save at its first, second, ... step until one runs to its end;
// after each kill the file holds the old or the new contents whole, or a
// copy "NAME.old-XXXXXX" beside it holds the old ones.
void ExpectEveryKillLeavesAWholeFile(const std::string& label, const std::function<void(const std::string&)>& arrange,
                                     bool expectMidWrite) {
    // If a save has five steps, runs 1 to 5 are killed at each step in turn and run 6 finishes.
    // The loop gives up at 99.
    SCOPED_TRACE(label);
    // Larger than one block of the copy, so a kill can fall between blocks.
    const std::string oldBytes(200000, 'o');
    const std::string newBytes(150000, 'n');
    bool finished = false;
    bool sawMidWrite = false;
    for (int step = 1; step < 100 && !finished; ++step) {
        SCOPED_TRACE(step);
        ScratchFolder scratch;
        const std::string file = scratch.File("site.TW4");
        WriteBytes(file, oldBytes);
        arrange(file);
        // Forked so the kill ends only the child. _exit keeps the child from running the test
        // framework's exit handlers.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_stepsLeft = step;
            std::string error;
            ::_exit(ReplaceFileWithBytes(file, newBytes.data(), newBytes.size(), error, KillAtStep) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A normal exit means the count outran the save's steps; it must have succeeded with the
        // new bytes.
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(FileBytes(file), newBytes);
            finished = true;
            continue;
        }
        const std::string now = FileBytes(file);
        // Whole old or whole new contents are enough. Anything else needs a kept copy beside the
        // file holding all the old bytes.
        if (now == oldBytes || now == newBytes) continue;
        sawMidWrite = true;
        std::string kept;
        for (const std::string& name : scratch.Names())
            if (name.rfind("site.TW4.old-", 0) == 0) kept = scratch.File(name);
        ASSERT_FALSE(kept.empty()) << "the file is neither old nor new and no copy is beside it";
        EXPECT_EQ(FileBytes(kept), oldBytes);
    }
    EXPECT_TRUE(finished);
    // A rename into place never shows mixed contents. A write in place must show them at some
    // step, or the copy was never tested.
    EXPECT_EQ(sawMidWrite, expectMidWrite);
}

TEST(TempFile, AKillAtAnyStepLeavesTheOldOrTheNewFileWhole) {
    // Nothing arranged: a single name, so the new file is renamed into place.
    ExpectEveryKillLeavesAWholeFile("renamed into place", [](const std::string&) {}, false);
    // A second hard name forces the write in place behind a copy.
    ExpectEveryKillLeavesAWholeFile(
        "written in place behind a copy",
        [](const std::string& file) { ASSERT_EQ(::link(file.c_str(), (file + "-second-name").c_str()), 0); }, true);
}

}  // namespace
}  // namespace ferrolyn

namespace ferrolyn {
namespace {

// Another program that committed to a document in WAL mode and keeps its
// connection open owns the log and shared memory beside it: a save neither
// removes them (losing that commit) nor goes on. Once that program is gone,
// its leftovers are the saver's to clear.
TEST(TempFile, ASideFileAnotherConnectionHoldsIsNeverRemoved) {
    ScratchFolder scratch;
    const std::string file = scratch.File("site.TW4");
    // The file starts as a database with one committed row.
    ASSERT_TRUE(Sql(file, "CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('first');"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child commits in WAL mode, with automatic checkpoints off, so the commit stays only in
    // the -wal. It reports y or n over the pipe and waits forever, keeping its connection open.
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        sqlite3* db = nullptr;
        const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                         "UPDATE t SET a = 'committed by the other program';",
                                     nullptr, nullptr, nullptr) == SQLITE_OK;
        // The pipe write's result is not needed. The parent's read fails if nothing arrives.
        [[maybe_unused]] const ssize_t n = ::write(ready[1], ok ? "y" : "n", 1);
        for (;;) ::pause();
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    // The log's bytes are kept, to show later that the refused save left them unchanged.
    const std::string wal = FileBytes(file + "-wal");
    ASSERT_FALSE(wal.empty());

    std::string error;
    // While the other connection lives, the save is refused, and both the -wal and -shm stay.
    EXPECT_FALSE(Replace(file, "new", error));
    EXPECT_NE(error.find("another program has it open"), std::string::npos) << error;
    EXPECT_EQ(FileBytes(file + "-wal"), wal);
    EXPECT_TRUE(std::filesystem::exists(file + "-shm"));

    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Once the child is killed and reaped, its -wal and -shm are leftovers. The save clears them,
    // and only the file remains.
    EXPECT_TRUE(Replace(file, "new", error)) << error;
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"site.TW4"});
}

}  // namespace
}  // namespace ferrolyn
