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

// The open's steps on an open database, for callers that have one already.
// Throw SqlPrepareError when a statement cannot be prepared.
void LoadConfigTree(ConfigDocument& document, CDbSQLite& db, const Dictionary& dictionary);
// Reads doc_config and applies the defaults.
void ReadDocConfig(ConfigDocument& document, CDbSQLite& db);

// The link set-up that ends an open: controller model, address text, the
// serial port's reference and, when asked for, the connection.
void SetUpLink(ConfigDocument& document, const DocumentServices& services);

// ".k3x" in any case at or after the fourth-last character.
bool IsK3XPath(const std::string& path);

}  // namespace ferrolyn
