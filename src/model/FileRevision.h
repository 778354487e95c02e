#pragma once
// The revision every database file of the program records, and what an open
// does with a file of a given revision.
#include <string>

namespace ferrolyn {

class CDbSQLite;

// Revisions as stored in core_revisions: 0xMMmmpp.
constexpr int kOldestReadableRevision = 0x000300;  // 0.3.0
constexpr int kCurrentRevision = 0x010B00;         // 1.11.0
constexpr int kCurrentMajor = 1;
constexpr int kCurrentMinor = 11;

enum class RevisionAction { Refuse, Migrate, Load };
// Only the major and minor numbers count.
RevisionAction ClassifyRevision(int revision);

// The file's ferrolyn_revision (0 without a row), read as the whole number
// it holds in any storage class. Throws FileDataError when core_revisions is
// not an ordinary table or holds no whole number up to 0xFFFFFF.
int ReadRevision(CDbSQLite& db);

// "major.minor.patch" of a revision.
std::string RevisionText(int revision);

}  // namespace ferrolyn
