/*
 * Checks the shared comm log against a file that another descriptor holds under an flock lock. The
 * open fails with one message, and logging stays switched on yet nothing is written. Once the lock
 * is released, a second open appends after the file's earlier content.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "shell/CommLog.h"
#include "shell/Messages.h"

using namespace ferrolyn;

TEST(CommLogTest, AppendsAndRefusesASecondWriter) {
    char dir[] = "/tmp/ferrolyn-log-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/ferrolyn4.log";
    {
        // The earlier content shows that the later open appends rather than truncates.
        std::ofstream(path) << "earlier\r\n";
    }
    RecordingMessageBackend rec;
    ScopedMessageBackend scope(&rec);
    // Another writer holds the file: the open reports it and logging is on
    // but nothing is written.
    int other = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    // Instance returns one shared log, so its state outlives this test.
    CommLog& log = CommLog::Instance();
    EXPECT_FALSE(log.Open(path));
    EXPECT_TRUE(log.LoggingOn());
    EXPECT_FALSE(log.IsOpen());
    // The file is not open, so this text is dropped, as the final read confirms.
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
