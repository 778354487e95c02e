#pragma once
// What a read of a database document works on. A file with a rollback
// journal and nothing beside it is read where it is, under SQLite's own shared lock, which keeps every
// writer out while it is held, with SQLite told to look at no side file.
// A file in WAL mode, or with side files, is read from a private copy of the file and of the
// log SQLite would apply to it (a hot rollback journal, or the write-ahead
// log), taken under the same lock. Either way reading never creates,
// changes or removes a file beside the document, so another program that
// has the file open keeps every side file it uses, and nothing put beside
// the file can hold the read (a FIFO) or steer it (another user's journal).
#include <string>

#include "platform/PrivateFolder.h"

namespace ferrolyn {

// The most bytes a file opened read-only may have, its write-ahead log
// included: far beyond any document (the template has well under a
// megabyte, a full driver database a few), yet a bound on how long the
// whole-file check and the reads of one file can hold the program.
constexpr long long kMaxDatabaseBytes = 256LL << 20;

class ReadSnapshot {
public:
    enum class Outcome {
        // Nothing is beside the file: read it in place while LockHolder()
        // stays open.
        kInPlace,
        // Read CopyPath().
        kTaken,
        // The file is no SQLite database (or cannot be opened at all).
        kNotADatabase,
        // Refused: Refusal() says why, naming the file.
        kRefused,
    };

    ReadSnapshot() = default;
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    // Checks the side files ("-journal", "-wal", "-shm") beside path: each
    // that exists must be a regular file of the document's owner. Then
    // takes the shared lock and, when any side file exists, copies the
    // document and the log SQLite would apply to it into a private folder.
    // With always, a file with nothing beside it is copied too (for a
    // reader that cannot be told to look at no side file, such as ATTACH).
    Outcome Take(const std::string& path, bool always = false);

    // The descriptor that holds the shared lock of a file read in place,
    // handed to the caller, who closes it when the read is done; -1 after.
    int ReleaseLockHolder();

    // The copy; empty unless taken.
    const std::string& CopyPath() const { return copy_; }
    // Whether a log was copied beside the copy: SQLite applies it only on a
    // connection that may write.
    bool HasLog() const { return hasLog_; }
    const std::string& Refusal() const { return refusal_; }
    // Removes the copy and its folder (a connection that has the copy open
    // keeps reading it).
    void Discard();

private:
    Outcome Refuse(std::string text);

    PrivateFolder folder_;
    std::string copy_;
    std::string refusal_;
    bool hasLog_ = false;
    int lockHolder_ = -1;
};

}  // namespace ferrolyn
