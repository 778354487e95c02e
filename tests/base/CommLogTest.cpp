#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "base/CommLog.h"
#include "base/Messages.h"

using namespace ferrolyn;

TEST(CommLogTest, AppendsAndRefusesASecondWriter) {
    char dir[] = "/tmp/ferrolyn-log-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/ferrolyn4.log";
    {
        std::ofstream(path) << "earlier\r\n";
    }
    RecordingMessageBackend rec;
    ScopedMessageBackend scope(&rec);
    // Another writer holds the file: the open reports it and logging is on
    // but nothing is written.
    int other = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    CommLog& log = CommLog::Instance();
    EXPECT_FALSE(log.Open(path));
    EXPECT_TRUE(log.LoggingOn());
    EXPECT_FALSE(log.IsOpen());
    log.Write("lost");
    EXPECT_EQ(rec.Texts(), std::vector<std::string>{"Log file already in use and can't be reopened."});
    ::close(other);

    EXPECT_TRUE(log.Open(path));
    log.Write("SEND: HI\r\n");
    log.Close();
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all, "earlier\r\nSEND: HI\r\n");
    std::remove(path.c_str());
    rmdir(dir);
}

TEST(CommLogTest, OwnerOnlyNeverThroughALinkAndRotated) {
    char dir[] = "/tmp/ferrolyn-log-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/ferrolyn4.log";
    const std::string victim = std::string(dir) + "/victim";
    {
        std::ofstream(victim) << "keep";
    }
    RecordingMessageBackend rec;
    ScopedMessageBackend scope(&rec);
    CommLog& log = CommLog::Instance();
    log.Close();

    // A link planted in the log's place is not written through.
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    EXPECT_FALSE(log.Open(path));
    ASSERT_EQ(rec.Texts().size(), 1u);
    EXPECT_NE(rec.Texts()[0].find("is a symbolic link"), std::string::npos) << rec.Texts()[0];
    log.Write("SEND: DC x\r\n");
    std::ifstream keep(victim);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(keep)), {}), "keep");
    ::unlink(path.c_str());

    // Created for its owner only.
    ASSERT_TRUE(log.Open(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Past the limit the file becomes ".1" and a new one starts; one old copy.
    log.SetRotateBytes(100);
    const std::string line(40, 'a');
    for (int i = 0; i < 7; ++i) log.Write(line + std::to_string(i));
    log.Close();
    log.SetRotateBytes(CommLog::kRotateBytes);
    auto read = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    EXPECT_EQ(read(path), line + "6");
    EXPECT_EQ(read(path + ".1"), line + "4" + line + "5");
    EXPECT_FALSE(std::ifstream(path + ".2").good());
    ASSERT_EQ(::stat((path + ".1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const std::string& f : {path, path + ".1", victim}) std::remove(f.c_str());
    rmdir(dir);
}

TEST(CommLogTest, LinesReachTheFileInBlocksAndWithinASecond) {
    char dir[] = "/tmp/ferrolyn-log-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/ferrolyn4.log";
    auto read = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    CommLog& log = CommLog::Instance();
    log.Close();
    ASSERT_TRUE(log.Open(path));

    // A full block goes out at once, whole lines and all.
    const std::string line = "SEND: DC meter_config k_factor 2 123.400\r\n";
    std::string expected;
    while (expected.size() < CommLog::kBlockBytes) {
        log.Write(line);
        expected += line;
    }
    EXPECT_EQ(read(), expected);

    // A last line with nothing after it is not left in memory: the log's own
    // thread writes it without another Write, Flush or Close.
    log.Write("RCVD: OK\r\n");
    expected += "RCVD: OK\r\n";
    for (int i = 0; i < 1000 && read() != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read(), expected);

    log.Write("SEND: LO\r\n");
    log.Flush();
    EXPECT_EQ(read(), expected + "SEND: LO\r\n");
    log.Write("RCVD: OK\r\n");
    log.Close();
    EXPECT_EQ(read(), expected + "SEND: LO\r\nRCVD: OK\r\n");
    std::remove(path.c_str());
    rmdir(dir);
}

// A FIFO at the log's name neither holds the start nor takes the log; a
// reply holding a terminal's escape sequences reaches the file by name.
TEST(CommLogTest, AFifoIsRefusedAndControlBytesAreWrittenVisibly) {
    char dir[] = "/tmp/ferrolyn-log-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/ferrolyn4.log";
    RecordingMessageBackend rec;
    ScopedMessageBackend scope(&rec);
    CommLog& log = CommLog::Instance();
    log.Close();

    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(log.Open(path));
    ASSERT_EQ(rec.Texts().size(), 1u);
    EXPECT_NE(rec.Texts()[0].find("not a regular file"), std::string::npos) << rec.Texts()[0];
    ::unlink(path.c_str());

    ASSERT_TRUE(log.Open(path));
    log.Write("RCVD: \x1b]0;title\x07\x1b[2J\x1b[6n\r\n");
    log.Close();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "RCVD: <ESC>]0;title<BEL><ESC>[2J<ESC>[6n\r\n");
    std::remove(path.c_str());
    rmdir(dir);
}
