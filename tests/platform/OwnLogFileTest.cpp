// Logs are opened only as regular files of the user's own, and what they
// hold is safe to cat in a terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "OtherUser.h"
#include "Sandbox.h"
#include "platform/ControlBytes.h"
#include "platform/OwnLogFile.h"

namespace ferrolyn {
namespace {

// Reads a whole file as raw bytes, to check it still holds what the test put there.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each case prepares the log path; OpenOwnLogFile must then report the expected LogOpen and return
// a descriptor exactly when that is kOk. When peer.ok is false, the case marked needsRoot and the
// other-user block are skipped with kNotRootReason.
TEST(OwnLogFile, OnlyTheUsersOwnRegularFileIsOpened) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const std::string& folder)> arrange;
        LogOpen why;
        bool needsRoot;
    } cases[] = {
        {"missing", [](const std::string&, const std::string&) {}, LogOpen::kOk, false},
        {"a link to the user's own file",
         [](const std::string& path, const std::string& folder) {
             std::ofstream(folder + "/victim") << "keep";
             // A symbolic link is refused even when it points to the user's own file.
             ASSERT_EQ(::symlink((folder + "/victim").c_str(), path.c_str()), 0);
         },
         LogOpen::kLink, false},
        {"a dangling link",
         [](const std::string& path, const std::string& folder) {
             // A link whose target does not exist is refused as well, so nothing is created at
             // that target.
             ASSERT_EQ(::symlink((folder + "/elsewhere").c_str(), path.c_str()), 0);
         },
         LogOpen::kLink, false},
        {"a FIFO nobody reads",
         [](const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         LogOpen::kNotRegular, false},
        {"a folder", [](const std::string& path, const std::string&) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
         LogOpen::kNotRegular, false},
        // What another user can make of the user's own file in a shared folder.
        {"a second name of the user's own file",
         [](const std::string& path, const std::string& folder) {
             std::ofstream(folder + "/victim") << "keep";
             // A hard link makes the log path a second name of another file; it is refused as
             // kHardLink, and the file named victim keeps its text.
             ASSERT_EQ(::link((folder + "/victim").c_str(), path.c_str()), 0);
         },
         LogOpen::kHardLink, false},
        {"another user's file anyone may write",
         [&](const std::string& path, const std::string&) {
             std::ofstream(path) << "keep";
             // chown to another uid needs root, hence needsRoot. The mode lets anyone write, yet a
             // file owned by someone else is still refused.
             ASSERT_EQ(::chown(path.c_str(), peer.uid, peer.gid), 0);
             ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
         },
         LogOpen::kOtherOwner, true},
    };
    // The same as a user who may not write the other user's file.
    if (peer.ok) {
        // The folder is open to all, and the file, owned by the running user, is 0644, so the peer
        // can reach it but not write it. Run as the peer, the call must report kOtherOwner in both
        // modes.
        const std::string folder = test::MakeTempFolder("log");
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        const std::string path = folder + "/f.log";
        std::ofstream(path) << "keep";
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        for (bool append : {true, false}) {
            const int why = test::RunAs(peer, [&] {
                // Starts at kOk, so the expected kOtherOwner can only come from the call.
                LogOpen seen = LogOpen::kOk;
                const int fd = OpenOwnLogFile(path, append, seen);
                if (fd >= 0) ::close(fd);
                return static_cast<int>(seen);
            });
            EXPECT_EQ(why, static_cast<int>(LogOpen::kOtherOwner)) << "appending " << append;
        }
        EXPECT_EQ(LogRefusalText(path, LogOpen::kOtherOwner),
                  "The log file " + path + " belongs to another user and is not written. Remove it or choose another "
                  "name.");
        // Neither mode changed the file, so the refusal came before any emptying.
        EXPECT_EQ(Bytes(path), "keep");
        std::filesystem::remove_all(folder);
    } else {
        std::printf("skipped: another user's 0644 log: %s\n", test::kNotRootReason);
    }
    for (const Case& c : cases) {
        for (bool append : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (append ? ", appending" : ", emptying"));
            if (c.needsRoot && !peer.ok) {
                std::printf("skipped: %s: %s\n", c.name, test::kNotRootReason);
                continue;
            }
            // Each case and mode gets a new folder, so one arrangement never meets another.
            const std::string folder = test::MakeTempFolder("log");
            const std::string path = folder + "/f.log";
            c.arrange(path, folder);
            // Starts at kCannotOpen, so a kOk result must have been set by the call.
            LogOpen why = LogOpen::kCannotOpen;
            const int fd = OpenOwnLogFile(path, append, why);
            EXPECT_EQ(why, c.why);
            EXPECT_EQ(fd >= 0, c.why == LogOpen::kOk);
            if (fd >= 0) ::close(fd);
            if (c.why != LogOpen::kOk) {
                EXPECT_NE(LogRefusalText(path, why).find(path), std::string::npos);
                // A file named victim is reachable only through the arranged link, and it must
                // keep its text after either mode.
                if (std::filesystem::exists(folder + "/victim")) {
                    EXPECT_EQ(Bytes(folder + "/victim"), "keep");
                }
                if (c.needsRoot) {
                    EXPECT_EQ(Bytes(path), "keep") << "refused, so never emptied";
                }
            }
            std::filesystem::remove_all(folder);
        }
    }
}

// With a reader present, opening the FIFO for writing would not wait, yet it must still be refused
// as not a regular file.
TEST(OwnLogFile, AFifoWithAReaderIsRefusedToo) {
    const std::string folder = test::MakeTempFolder("log");
    const std::string path = folder + "/f.log";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open at once without a writer.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    LogOpen why = LogOpen::kOk;
    EXPECT_LT(OpenOwnLogFile(path, true, why), 0);
    EXPECT_EQ(why, LogOpen::kNotRegular);
    ::close(reader);
    std::filesystem::remove_all(folder);
}

TEST(OwnLogFile, AppendingKeepsAndOpeningAfreshEmptiesTheUsersFile) {
    const std::string folder = test::MakeTempFolder("log");
    const std::string path = folder + "/f.log";
    for (bool append : {true, false}) {
        // Each round first puts "earlier" in the file; appending must keep it before "next", and
        // opening afresh must drop it.
        std::ofstream(path, std::ios::trunc) << "earlier\n";
        LogOpen why = LogOpen::kCannotOpen;
        const int fd = OpenOwnLogFile(path, append, why);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "next\n", 5), 5);
        ::close(fd);
        EXPECT_EQ(Bytes(path), append ? "earlier\nnext\n" : "next\n");
    }
    std::filesystem::remove_all(folder);
}

// Control bytes become their name in angle brackets, except tab, newline and a carriage return
// directly before a newline; bytes from 0x80 up are left as they are.
TEST(ControlBytes, ALogShowsControlBytesByName) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"RCVD: \x1b]0;owned\x07 OK\r\n", "RCVD: <ESC>]0;owned<BEL> OK\r\n"},
        {"\x1b[2J\x1b[6n", "<ESC>[2J<ESC>[6n"},
        {std::string("a\0b", 3), "a<NUL>b"},
        {"over\rwrite\r\n", "over<CR>write\r\n"},
        {"tab\tand\nline", "tab\tand\nline"},
        {"del\x7f", "del<DEL>"},
        // Text of the code page stays as it is.
        {"caf\xe9 \x80 \x9b", "caf\xe9 \x80 \x9b"},
    };
    // The expected text is printed on failure, so a wrong name shows.
    for (const Case& c : cases) EXPECT_EQ(VisibleControlBytes(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace ferrolyn
