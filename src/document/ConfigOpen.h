#pragma once
// Opening a configuration file: the checks, the revision gate, the parameter
// tree built from the file's own dictionary and values, doc_config with its
// defaults, and the link set-up.
#include <string>

#include "document/DocumentServices.h"
#include "model/FileRevision.h"

namespace ferrolyn {

class CDbSQLite;
class ConfigDocument;
class Dictionary;
class LoadNotes;

struct OpenResult {
    bool loaded = false;
    // Set when the file was migrated: the new file, to be opened as a
    // document of its own once this open has returned.
    std::string migratedPath;
    // Set when a previous-generation file was imported: the document is
    // modified, has no file of its own yet and takes this title.
    bool imported = false;
    std::string title;
};

// File New: the template loaded as a new, modified document without a path.
bool NewConfigDocument(ConfigDocument& document, const DocumentServices& services);

// File Open. Every refusal has been told to the user when this returns.
OpenResult OpenConfigFile(ConfigDocument& document, const std::string& path, const DocumentServices& services);

// doc_config holds eleven keys; far more is no file the program wrote.
constexpr long long kMaxDocConfigRows = 1000;

// Throws FileDataError when a dictionary table the open reads is not an
// ordinary table, or when a row of core_tables or core_columns has no name:
// the open's queries would leave that row out without a word.
void RequireReadableDictionary(CDbSQLite& db);

// The open's steps on an open database, for callers that have one already.
// Throw SqlPrepareError when a statement cannot be prepared, SqlStepError
// when one fails, FileDataError for a file the document cannot hold. What
// the file holds that the document leaves out goes to notes when given.
void LoadConfigTree(ConfigDocument& document, CDbSQLite& db, const Dictionary& dictionary,
                    LoadNotes* notes = nullptr);
// Reads doc_config and applies the defaults; a value that is no number the
// setting can take keeps the default and is noted.
void ReadDocConfig(ConfigDocument& document, CDbSQLite& db, LoadNotes* notes = nullptr);

// The link set-up that ends an open: controller model, address text, the
// serial port's reference and, when asked for, the connection.
void SetUpLink(ConfigDocument& document, const DocumentServices& services);

// ".k3x" in any case at or after the fourth-last character.
bool IsK3XPath(const std::string& path);

}  // namespace ferrolyn
