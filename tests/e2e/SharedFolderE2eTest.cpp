// Saves and logs of the real program among other users' files: a link
// planted in a shared folder, a user's file saved by the superuser, and a
// FIFO where the communication log goes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "E2eSandbox.h"
#include "OtherUser.h"

namespace fs = std::filesystem;

using e2e::NamespaceAllowed;
using e2e::ReadFile;
using e2e::Sandbox;

namespace {

// Each test gets a new Sandbox, because gtest builds the fixture anew per test, and every test is
// skipped where network namespaces are not allowed.
class SharedFolderE2e : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP only returns from this SetUp, so a derived SetUp must check IsSkipped itself
        // before doing more.
        if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    }
    Sandbox box;
    // Declared after box, so box.root is already set when this is initialized, since members
    // initialize in declaration order.
    const fs::path work = box.root / "work";
};

// A second user's files and links, with a configuration to save.
class OtherUsersE2e : public SharedFolderE2e {
protected:
    void SetUp() override {
        SharedFolderE2e::SetUp();
        // Without this return, a skipped base would still go on to the peer check and the copy.
        if (IsSkipped()) return;
        if (!peer.ok) GTEST_SKIP() << ferrolyn::test::kNotRootReason;
        fs::copy_file(work / "DefaultTW4.dat", work / "site.TW4");
    }
    // Made when the fixture is constructed, before SetUp runs; when ok is false, SetUp skips with
    // the not-root reason.
    const ferrolyn::test::LocalUser peer = ferrolyn::test::EnsureLocalUser("ferrolyn-peer");
};

TEST_F(OtherUsersE2e, ASaveThroughAnotherUsersLinkInASharedFolderLeavesItsTargetAlone) {
    const fs::path shared = work / "shared";
    fs::create_directory(shared);
    // 01777 makes the folder writable by anyone, with the sticky bit, as /tmp is.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    std::ofstream(work / "victim.txt") << "the superuser's own text\n";
    ASSERT_EQ(::symlink((work / "victim.txt").c_str(), (shared / "plant.TW4").c_str()), 0);
    // lchown changes the owner of the link itself, not of victim.txt, so the link belongs to the
    // other user.
    ASSERT_EQ(::lchown((shared / "plant.TW4").c_str(), peer.uid, peer.gid), 0);

    const int rc = box.Run("-silent -load site.TW4 -save shared/plant.TW4 -close", "");
    const std::string out = ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(rc, 4) << out;
    EXPECT_NE(out.find("plant.TW4 is a symbolic link"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(work / "victim.txt"), "the superuser's own text\n");
    EXPECT_TRUE(fs::is_symlink(shared / "plant.TW4"));
    // Exactly one entry, the link itself, so no temporary or replacement file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
    EXPECT_EQ(box.Stderr(), "");
}

TEST_F(OtherUsersE2e, TheSuperusersSaveOfAUsersFileLeavesItTheUsers) {
    // Renaming recipe 7 in the source is what later proves that the save reached users.TW4.
    box.Query("site.TW4", "UPDATE recipe_config SET recipe_name = 'Seven' WHERE recipe_config_id = 7;");
    fs::copy_file(work / "DefaultTW4.dat", work / "users.TW4");
    ASSERT_EQ(::chown((work / "users.TW4").c_str(), peer.uid, peer.gid), 0);
    ASSERT_EQ(::chmod((work / "users.TW4").c_str(), 0640), 0);

    const int rc = box.Run("-silent -load site.TW4 -save users.TW4 -close", "");
    EXPECT_EQ(rc, 0) << ReadFile(box.root / "stdout.txt");
    struct stat st {};
    ASSERT_EQ(::stat((work / "users.TW4").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, peer.uid);
    EXPECT_EQ(st.st_gid, peer.gid);
    // Masking with 07777 drops the file-type bits and keeps permissions plus the setuid, setgid
    // and sticky bits, so 0640 must come back exactly.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(box.Query("users.TW4", "SELECT recipe_name FROM recipe_config WHERE recipe_config_id = 7"), "Seven");
    EXPECT_EQ(box.Stderr(), "");
}

TEST_F(SharedFolderE2e, DebugLoggingWithAFifoAtTheLogNameStartsAndEndsNormally) {
    // Opening a FIFO for writing with no reader blocks; the 30-second bound below catches a run
    // that waits on it.
    ASSERT_EQ(::mkfifo((box.root / "work" / "ferrolyn4.log").c_str(), 0600), 0);
    box.limits = "export DEBUG=YES";
    const auto started = std::chrono::steady_clock::now();
    const int rc = box.Run("-silent -close", "");
    const std::string out = ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("ferrolyn4.log is not a regular file"), std::string::npos) << out;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    // The run must neither remove nor replace the FIFO.
    EXPECT_TRUE(fs::is_fifo(box.root / "work" / "ferrolyn4.log"));
    EXPECT_EQ(box.Stderr(), "");
}

}  // namespace
