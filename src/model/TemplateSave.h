#pragma once
// The save of every database document: a copy of the template beside the
// target receives the document's data in one transaction and replaces the
// target in one rename only when complete. On any failure the user has been
// told, the target is as it was and nothing is left beside it.
#include <functional>
#include <string>

#include "model/FileServices.h"

namespace ferrolyn {

class CDbSQLite;

// Writes the document's data into the open copy, inside the transaction;
// false with the reason in error.
using TemplateWriter = std::function<bool(CDbSQLite& db, std::string& error)>;

// what: the document's name in the failure message ("The configuration").
bool SaveIntoTemplateCopy(const std::string& what, const std::string& path, const FileServices& services,
                          const TemplateWriter& write);

// The failure message of a save, for failures found before the copy.
bool ReportSaveFailure(const std::string& what, const std::string& path, const FileServices& services,
                       const std::string& reason);

}  // namespace ferrolyn
