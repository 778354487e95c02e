// A save over a file that another program wrote since the document read or
// wrote it: which changes count, and the question that decides.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "Sandbox.h"
#include "document/ExternalChangeCheck.h"
#include "base/Messages.h"

using namespace ferrolyn;

namespace {

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The file's time put back to what it was, to the nanosecond: only the
// identity's other parts can then tell the write.
void KeepTime(const std::string& path, const std::function<void()>& write) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    write();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

TEST(ExternalChangeCheck, TellsEveryWriteOrReplacementOfTheWatchedFile) {
    struct Case {
        const char* what;
        std::function<void(const test::ScratchFolder&)> otherProgram;
        bool changed;
    } cases[] = {
        {"nothing happened", [](const test::ScratchFolder&) {}, false},
        // Same size, within the same second as the read: the nanoseconds
        // tell (the file system's clock moves in steps of a few milliseconds).
        {"rewritten in place, same size",
         [](const test::ScratchFolder& f) {
             ::usleep(20000);
             Write(f.File("shared.TW4"), "2|1");
         },
         true},
        // As "touch -r" leaves it: only the status-change time, which no
        // program can set, tells.
        {"rewritten in place, size and time put back",
         [](const test::ScratchFolder& f) { KeepTime(f.File("shared.TW4"), [&] { Write(f.File("shared.TW4"), "9|9"); }); },
         true},
        {"grown, time put back",
         [](const test::ScratchFolder& f) { KeepTime(f.File("shared.TW4"), [&] { Write(f.File("shared.TW4"), "1|1|4"); }); },
         true},
        {"replaced by another file, size and time alike",
         [](const test::ScratchFolder& f) {
             Write(f.File("new"), "1|3");
             KeepTime(f.File("shared.TW4"),
                      [&] { std::rename(f.File("new").c_str(), f.File("shared.TW4").c_str()); });
         },
         true},
        // Nothing there to lose.
        {"deleted", [](const test::ScratchFolder& f) { std::remove(f.File("shared.TW4").c_str()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchFolder folder;
        const std::string file = folder.File("shared.TW4");
        Write(file, "1|1");
        ExternalChangeCheck check;
        check.Remember(file);
        c.otherProgram(folder);
        EXPECT_EQ(check.ChangedSince(file), c.changed);
        // The watched file under another name of its own is the same file;
        // another file, the one put in its place included, is no conflict
        // under another name.
        if (c.changed && ::link(file.c_str(), folder.File("alias.TW4").c_str()) == 0) {
            EXPECT_EQ(check.ChangedSince(folder.File("alias.TW4")), std::string(c.what).find("replaced") != 0);
        }
        Write(folder.File("other.TW4"), "x");
        EXPECT_FALSE(check.ChangedSince(folder.File("other.TW4")));
    }
}

TEST(ExternalChangeCheck, TheFileAsLastSavedIsTheOneWatched) {
    test::ScratchFolder folder;
    const std::string file = folder.File("shared.TW4");
    Write(file, "1|1");
    ExternalChangeCheck check;
    // Taken before a read during which the file changed.
    const auto before = FileIdentityOf(file);
    ::usleep(20000);
    Write(file, "2|1");
    check.Remember(file, before);
    EXPECT_TRUE(check.ChangedSince(file));
    // This program's own save is no change.
    check.Remember(file);
    EXPECT_FALSE(check.ChangedSince(file));
    // Nor is a relative spelling of the name another file.
    ::usleep(20000);
    Write(file, "2|3");
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    EXPECT_TRUE(check.ChangedSince("./shared.TW4"));
    // A name that reads like the watched one but reaches another file as
    // the kernel resolves it ("link/.." is the link target's folder) is
    // another file.
    check.Remember(file);
    ASSERT_EQ(::mkdir(folder.File("deeper").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.File("deeper/inner").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("deeper/inner", folder.File("link").c_str()), 0);
    Write(folder.File("deeper/shared.TW4"), "another file");
    EXPECT_FALSE(check.ChangedSince(folder.File("link/../shared.TW4")));
    check.Forget();
    EXPECT_FALSE(check.ChangedSince(file));
}

// Another program that commits to a document in WAL mode and keeps it open
// changes only the log: what it committed there is a change all the same.
TEST(ExternalChangeCheck, AChangeCommittedToTheWriteAheadLogIsAChange) {
    test::ScratchFolder folder;
    const std::string file = folder.File("shared.TW4");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t (a TEXT); "
                           "INSERT INTO t VALUES ('first'); PRAGMA wal_checkpoint(TRUNCATE);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ExternalChangeCheck check;
    check.Remember(file);
    EXPECT_FALSE(check.ChangedSince(file));
    ASSERT_EQ(sqlite3_exec(other, "UPDATE t SET a = 'second'", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(check.ChangedSince(file));
    sqlite3_close(other);
}

TEST(ExternalChangeCheck, OnlyYesOverwrites) {
    test::ScratchFolder folder;
    const std::string file = folder.File("shared.TW4");
    Write(file, "1|1");
    ExternalChangeCheck check;
    check.Remember(file);
    Write(file, "2|1|1");
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    // Silent mode's answer is OK: refused, with the question as the reason.
    for (int answer : {IDNO, IDOK, IDYES}) {
        messages.Clear();
        messages.Answer(answer);
        EXPECT_EQ(check.MayOverwrite(file), answer == IDYES);
        ASSERT_EQ(messages.Texts().size(), 1u);
        EXPECT_EQ(messages.Texts()[0], "shared.TW4 has been changed by another program since it was opened. Overwrite it?");
        EXPECT_EQ(messages.Requests()[0].type & MB_TYPEMASK, unsigned{MB_YESNO});
    }
    // Nothing to ask about an unchanged file.
    check.Remember(file);
    messages.Clear();
    EXPECT_TRUE(check.MayOverwrite(file));
    EXPECT_TRUE(messages.Texts().empty());
}
