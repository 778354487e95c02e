#pragma once
// Saving a configuration: a copy of the template beside the target receives
// every value the document holds, each column's security level and the link
// settings in one transaction, and replaces the target only when complete.
#include <string>

#include "document/DocumentServices.h"

namespace ferrolyn {

class CDbSQLite;
class ConfigDocument;
class Dictionary;

// The file name ends in ".tw4", in any case.
bool HasTw4Extension(const std::string& path);

// Save and Save As. On success the document is no longer modified. On any
// failure the user has been told, the file at the path is as it was and the
// document keeps its modified state.
bool SaveConfigFile(ConfigDocument& document, const std::string& path, const DocumentServices& services);

// The updates of a save on an open database (inside the caller's
// transaction). False at the first statement that fails, with its text in
// error.
bool WriteDocumentValues(const ConfigDocument& document, CDbSQLite& db, const Dictionary& dictionary,
                         std::string& error, const DocumentServices* services = nullptr);
bool WriteDocConfig(const ConfigDocument& document, CDbSQLite& db, std::string& error);

}  // namespace ferrolyn
