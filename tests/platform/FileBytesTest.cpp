// Whole-file reads: only regular files, never waiting on one that is not,
// and never beyond the bound.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileBytes.h"

namespace ferrolyn {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder from mkdtemp and removes the folder with its contents afterwards.
class FileBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ferrolyn-bytes-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Writes the bytes to a file of that name in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path folder_;
};

TEST_F(FileBytesTest, WholeFileWithinTheBoundOrNothing) {
    const std::string path = Write("ten", "0123456789");
    struct Case {
        size_t bound;
        FileRead whole;
        std::string head;
    };
    // The bound is the largest size ReadFileBytes accepts: a 10-byte file passes with bound 10 or
    // 11 and is refused with 9 or 0. ReadFileHead returns the first bound bytes and still reports
    // kOk.
    const Case cases[] = {
        {10, FileRead::kOk, "0123456789"},
        {11, FileRead::kOk, "0123456789"},
        {9, FileRead::kTooLarge, "012345678"},
        {0, FileRead::kTooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        // out starts non-empty, so the test shows that a refusal clears it and a success replaces
        // it.
        std::vector<uint8_t> out{1, 2, 3};
        std::string reason;
        EXPECT_EQ(ReadFileBytes(path, c.bound, out, &reason), c.whole);
        if (c.whole == FileRead::kOk) {
            EXPECT_EQ(std::string(out.begin(), out.end()), "0123456789");
        } else {
            EXPECT_TRUE(out.empty());
            // The reason is the path followed by the system's text for a file that is too large.
            EXPECT_EQ(reason, path + ": File too large");
        }
        EXPECT_EQ(ReadFileHead(path, c.bound, out), FileRead::kOk);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.head);
    }
    std::vector<uint8_t> out;
    // An empty file is read whole, with no bytes.
    EXPECT_EQ(ReadFileBytes(Write("empty", ""), 4, out), FileRead::kOk);
    EXPECT_TRUE(out.empty());
}

TEST_F(FileBytesTest, OnlyRegularFilesAndNoWaitOnAFifo) {
    const std::string fifo = (folder_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = (folder_ / "sparse").string();
    std::ofstream(sparse).close();
    // Gives the file a size of 50 << 30 bytes without writing any data, so only a size check can
    // refuse it against a 1 MiB bound.
    fs::resize_file(sparse, std::uintmax_t{50} << 30);
    struct Case {
        std::string path;
        FileRead result;
        std::string reason;
    };
    // A plain open for reading of a FIFO with no writer blocks, so the FIFO case only passes if no
    // such open happens. A folder and /dev/null fail on their type. The missing file's reason is
    // the system's own error text.
    const Case cases[] = {
        {fifo, FileRead::kNotRegular, fifo + ": not a regular file"},
        {folder_.string(), FileRead::kNotRegular, folder_.string() + ": not a regular file"},
        {"/dev/null", FileRead::kNotRegular, "/dev/null: not a regular file"},
        {(folder_ / "missing").string(), FileRead::kCannotOpen, (folder_ / "missing").string() + ": No such file or directory"},
        {sparse, FileRead::kTooLarge, sparse + ": File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> out;
        std::string reason;
        EXPECT_EQ(ReadFileBytes(c.path, 1 << 20, out, &reason), c.result);
        EXPECT_EQ(reason, c.reason);
        // CheckRegularFile looks only at the type, so the oversized file passes it.
        EXPECT_EQ(CheckRegularFile(c.path), c.result == FileRead::kTooLarge ? FileRead::kOk : c.result);
    }
    // The head of a huge sparse file is read, and only the head.
    std::vector<uint8_t> out;
    // Only 4096 zero bytes are read from the 50 GiB file.
    EXPECT_EQ(ReadFileHead(sparse, 4096, out), FileRead::kOk);
    EXPECT_EQ(out, std::vector<uint8_t>(4096, 0));
    EXPECT_EQ(CheckRegularFile(sparse), FileRead::kOk);
}

}  // namespace
}  // namespace ferrolyn
