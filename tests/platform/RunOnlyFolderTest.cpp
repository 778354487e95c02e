#include "platform/RunOnlyFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace ferrolyn {
namespace {

class RunOnlyFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "run-only-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
    }
    void TearDown() override { fs::remove_all(base_); }

    // As a run killed long ago leaves it: seeded, never removed, no lock.
    static void Abandon(RunOnlyFolder& folder) {
        std::ofstream(folder.path + "/DefaultTW4.dat") << "copy";
        folder.lock = HeldDescriptor();
        const timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, folder.path.c_str(), old, 0);
    }

    std::string base_;
};

TEST_F(RunOnlyFolderTest, ALaterRunSweepsWhatKilledRunsLeftButNotWhatLiveRunsHold) {
    RunOnlyFolder killed = MakeRunOnlyFolder({base_});
    ASSERT_FALSE(killed.path.empty());
    Abandon(killed);
    RunOnlyFolder live = MakeRunOnlyFolder({base_});
    const timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, live.path.c_str(), old, 0);
    // Another user's folder by the same pattern, and a file of this user's.
    const fs::path file = fs::path(base_) / "ferrolyn-run-zzzzzz";
    std::ofstream(file) << "not ours to judge";
    ::utimensat(AT_FDCWD, file.c_str(), old, 0);

    RunOnlyFolder next = MakeRunOnlyFolder({"", "relative", base_});
    ASSERT_FALSE(next.path.empty());
    EXPECT_EQ(fs::path(next.path).parent_path(), fs::path(base_));
    EXPECT_FALSE(fs::exists(killed.path)) << killed.path << " was left behind";
    EXPECT_TRUE(fs::is_directory(live.path)) << "a live run's folder was swept";
    EXPECT_TRUE(fs::is_regular_file(file));
    struct stat st {};
    ASSERT_EQ(::stat(next.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(RunOnlyFolderTest, AFolderJustMadeIsNotTakenForOneLeftBehind) {
    // Made but not yet locked by its run: young, so it stays.
    const std::string young = base_ + "/ferrolyn-run-abcdef";
    ASSERT_EQ(::mkdir(young.c_str(), 0700), 0);
    RunOnlyFolder next = MakeRunOnlyFolder({base_});
    ASSERT_FALSE(next.path.empty());
    EXPECT_TRUE(fs::is_directory(young));
}

// What a killed run's folder holds is removed through the folder held, never
// by a path again: a folder inside that is not this user's is not entered,
// and the removal of the run's own folder and of its leftovers says so.
TEST_F(RunOnlyFolderTest, ASweepEntersOnlyWhatIsThisUsersAndRemovesTheRest) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    RunOnlyFolder killed = MakeRunOnlyFolder({base_});
    ASSERT_FALSE(killed.path.empty());
    const fs::path foreign = fs::path(killed.path) / "theirs";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0755), 0);
    std::ofstream(foreign / "keep.txt") << "another user's";
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::mkdir((fs::path(killed.path) / "hlp").c_str(), 0700), 0);
    std::ofstream(fs::path(killed.path) / "hlp" / "page.html") << "ours";
    Abandon(killed);

    RunOnlyFolder next = MakeRunOnlyFolder({base_});
    ASSERT_FALSE(next.path.empty());
    EXPECT_TRUE(fs::is_regular_file(foreign / "keep.txt")) << "a folder of another user's was emptied";
    EXPECT_FALSE(fs::exists(fs::path(killed.path) / "hlp"));
    EXPECT_FALSE(fs::exists(fs::path(killed.path) / "DefaultTW4.dat"));

    std::ofstream(fs::path(next.path) / "DefaultTW4.dat") << "copy";
    const std::string made = next.path;
    RemoveRunOnlyFolder(next);
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(next.path.empty());
}

}  // namespace
}  // namespace ferrolyn
