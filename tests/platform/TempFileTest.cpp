// The replacement every save, pulled file and option file goes through:
// links in shared folders, the replaced file's owner, group and mode, hard
// links, closed folders, other users' leftovers, and kills at every step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>

#include "OtherUser.h"
#include "Sandbox.h"
#include "platform/TempFile.h"

namespace ferrolyn {
namespace {

using test::FileBytes;
using test::ScratchFolder;

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool Replace(const std::string& path, const std::string& bytes, std::string& error) {
    return ReplaceFileWithBytes(path, bytes.data(), bytes.size(), error);
}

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

TEST(TempFile, LinksInAFolderEveryoneWritesAreFollowedOnlyAsTheKernelWould) {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const std::string shared = scratch.File("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        if (c.folderIsPeers) {
            ASSERT_EQ(::chown(shared.c_str(), peer.uid, peer.gid), 0);
        }
        const std::string victim = scratch.File("victim.txt");
        WriteBytes(victim, "the saver's own text\n");
        const std::string link = shared + "/plant.TW4";
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        if (c.linkIsPeers) {
            ASSERT_EQ(::lchown(link.c_str(), peer.uid, peer.gid), 0);
        }

        std::string error;
        EXPECT_EQ(Replace(link, "NEW", error), c.followed) << error;
        EXPECT_EQ(FileBytes(victim), c.followed ? "NEW" : "the saver's own text\n");
        EXPECT_TRUE(S_ISLNK(Lstat(link).st_mode)) << "the link stays a link";
        if (!c.followed) {
            EXPECT_NE(error.find(link), std::string::npos) << error;
        }
        std::filesystem::directory_iterator entries(shared);
        EXPECT_EQ(std::distance(entries, std::filesystem::directory_iterator()), 1) << "nothing left beside the link";
    }
}

TEST(TempFile, AChainOfLinksIsJudgedLinkByLink) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    ScratchFolder scratch;
    const std::string shared = scratch.File("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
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
    for (mode_t mode : {0640, 0604, 0660}) {
        SCOPED_TRACE(mode);
        ScratchFolder scratch;
        const std::string file = scratch.File("site.TW4");
        WriteBytes(file, "old");
        ASSERT_EQ(::chown(file.c_str(), peer.uid, peer.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        std::string error;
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
        ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
        const std::string file = group + "/site.TW4";
        WriteBytes(file, "colleague's");
        ASSERT_EQ(::chown(file.c_str(), owner.uid, owner.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const ino_t inode = Lstat(file).st_ino;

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
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(FileBytes(file), c.saved ? "member's" : "colleague's");
        std::filesystem::directory_iterator entries(group);
        EXPECT_EQ(std::distance(entries, std::filesystem::directory_iterator()), 1) << "no copy or temp left";
    }
}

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
    EXPECT_EQ(Lstat(file).st_ino, Lstat(other).st_ino);
    EXPECT_EQ(Others(scratch, {"site.TW4", "copy-for-the-plant.TW4"}), std::vector<std::string>{});
}

// The saver may write the file but not its folder.
TEST(TempFile, AWritableFileInAClosedFolderIsSavedInPlace) {
    test::LocalUser saver;
    if (::geteuid() == 0) {
        // The superuser creates files anywhere: a plain user shows the case.
        saver = test::EnsureLocalUser("ferrolyn-mate");
        if (!saver.ok) GTEST_SKIP() << "no second user";
    }
    ScratchFolder scratch;
    ScratchFolder temp;
    const std::string closed = scratch.File("closed");
    ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
    const std::string file = closed + "/site.TW4";
    WriteBytes(file, "old");
    if (saver.ok) {
        ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(temp.Path().c_str(), 0777), 0);
        ASSERT_EQ(::chown(closed.c_str(), saver.uid, saver.gid), 0);
        ASSERT_EQ(::chown(file.c_str(), saver.uid, saver.gid), 0);
    }
    ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
    auto save = [&] {
        ::setenv("TMPDIR", temp.Path().c_str(), 1);
        std::string error;
        const bool ok = Replace(file, "new", error);
        ::unsetenv("TMPDIR");
        if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
        return ok ? 0 : 1;
    };
    EXPECT_EQ(saver.ok ? test::RunAs(saver, save) : save(), 0);
    EXPECT_EQ(FileBytes(file), "new");
    EXPECT_EQ(temp.Names(), std::vector<std::string>{}) << "nothing left where the new file was built";
    ::chmod(closed.c_str(), 0755);
}

TEST(TempFile, OnlyTheSaversOwnLeftoversAreRemoved) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    ScratchFolder scratch;
    const std::string mine = scratch.File(".site.TW4.Ab12Cd");
    const std::string theirs = scratch.File(".site.TW4.Xy34Zw");
    for (const std::string& f : {mine, theirs}) WriteBytes(f, "x");
    ASSERT_EQ(::chown(theirs.c_str(), peer.uid, peer.gid), 0);
    const timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const std::string& f : {mine, theirs}) ASSERT_EQ(::utimes(f.c_str(), old), 0);
    std::string error;
    ASSERT_TRUE(Replace(scratch.File("site.TW4"), "new", error)) << error;
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{".site.TW4.Xy34Zw", "site.TW4"}));
}

// --- kills ---------------------------------------------------------------------------

int g_stepsLeft = 0;
void KillAtStep(const char*) {
    if (--g_stepsLeft == 0) ::raise(SIGKILL);
}

// Kills a save at its first, second, ... step until one runs to its end;
// after each kill the file holds the old or the new contents whole, or a
// copy "NAME.old-XXXXXX" beside it holds the old ones.
void ExpectEveryKillLeavesAWholeFile(const std::string& label, const std::function<void(const std::string&)>& arrange,
                                     bool expectMidWrite) {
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
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_stepsLeft = step;
            std::string error;
            ::_exit(ReplaceFileWithBytes(file, newBytes.data(), newBytes.size(), error, KillAtStep) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(FileBytes(file), newBytes);
            finished = true;
            continue;
        }
        const std::string now = FileBytes(file);
        if (now == oldBytes || now == newBytes) continue;
        sawMidWrite = true;
        std::string kept;
        for (const std::string& name : scratch.Names())
            if (name.rfind("site.TW4.old-", 0) == 0) kept = scratch.File(name);
        ASSERT_FALSE(kept.empty()) << "the file is neither old nor new and no copy is beside it";
        EXPECT_EQ(FileBytes(kept), oldBytes);
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(sawMidWrite, expectMidWrite);
}

TEST(TempFile, AKillAtAnyStepLeavesTheOldOrTheNewFileWhole) {
    ExpectEveryKillLeavesAWholeFile("renamed into place", [](const std::string&) {}, false);
    ExpectEveryKillLeavesAWholeFile(
        "written in place behind a copy",
        [](const std::string& file) { ASSERT_EQ(::link(file.c_str(), (file + "-second-name").c_str()), 0); }, true);
}

}  // namespace
}  // namespace ferrolyn
