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

}  // namespace
}  // namespace ferrolyn
