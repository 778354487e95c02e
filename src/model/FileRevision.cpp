#include "model/FileRevision.h"

#include "model/CDbSQLite.h"
#include "model/FileBounds.h"

namespace ferrolyn {

RevisionAction ClassifyRevision(int revision) {
    // Only the three low bytes hold a version; a negative number is damage.
    if (revision < 0) return RevisionAction::Refuse;
    const int version = revision & 0xFFFF00;
    if (version < kOldestReadableRevision) return RevisionAction::Refuse;
    if (version < kCurrentRevision) return RevisionAction::Migrate;
    return RevisionAction::Load;
}

int ReadRevision(CDbSQLite& db) {
    RequireOrdinaryTable(db, "core_revisions");
    auto st = db.CreateStatement("SELECT ferrolyn_revision from core_revisions");
    return st->NextRow() ? st->GetInt(0) : 0;
}

}  // namespace ferrolyn
