#pragma once
// Moving a configuration saved by an older version (0.3.0 up to 1.11.0) into
// a fresh copy of the current template beside it: every value, each column's
// security level and the link settings. The old file is only read.
#include <string>

#include "document/DocumentServices.h"

namespace ferrolyn {

class CDbSQLite;

struct MigrationResult {
    // The new file exists and should be opened as a document of its own.
    bool created = false;
    bool cancelled = false;
    // The file's name holds no ".tw4" (a configuration under another name):
    // there is nothing to name the copy after, so the file is loaded as it is.
    bool declined = false;
    std::string newPath;
};

// "<path without the file name's extension>-1_11.TW4".
std::string MigratedPath(const std::string& oldPath);

// oldDb is the old file, open; it is left open for the caller to close.
// Messages, the progress window and its Cancel are handled here.
MigrationResult MigrateConfigFile(const std::string& oldPath, CDbSQLite& oldDb, const DocumentServices& services);

}  // namespace ferrolyn
