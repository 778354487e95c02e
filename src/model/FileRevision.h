#pragma once
// The revision every database file of the program records, and what an open
// does with a file of a given revision.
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

// The file's ferrolyn_revision (0 without a row). Throws FileDataError when
// core_revisions is not an ordinary table.
int ReadRevision(CDbSQLite& db);

}  // namespace ferrolyn
