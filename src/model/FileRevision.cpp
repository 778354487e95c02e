#include "model/FileRevision.h"

#include <cstdint>
#include <optional>

#include "model/CDbSQLite.h"
#include "model/FileBounds.h"
#include "model/ParamLoader.h"
#include "model/StoredValue.h"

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
    if (!st->NextRow()) return 0;
    // Read whole, whatever its storage class: cut to 32 bits or to its
    // integer part, another number would pass for a revision.
    // A NULL or a blob is named as such: a blob of digits shown as its text
    // would look like the revision it is not.
    const RowKey stored = ReadRowKey(*st, 0);
    const std::optional<int64_t>& revision = stored.whole;
    // A negative one is damage the revision gate refuses as too old.
    if (!revision || *revision < INT32_MIN || *revision > 0xFFFFFF)
        throw FileDataError("core_revisions holds no revision number (" + stored.text + ").");
    return static_cast<int>(*revision);
}

std::string RevisionText(int revision) {
    return std::to_string((revision >> 16) & 0xFF) + "." + std::to_string((revision >> 8) & 0xFF) + "." +
           std::to_string(revision & 0xFF);
}

}  // namespace ferrolyn
