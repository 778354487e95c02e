#pragma once
// The save of every database document: a copy of the template beside the
// target receives the document's data in one transaction and replaces the
// target in one rename only when complete. On any failure the caller's
// messages have told the user, the target is as it was and nothing is left
// beside it.
#include <functional>
#include <string>

#include "model/CSqlStatement.h"
#include "model/FileServices.h"

namespace ferrolyn {

class CDbSQLite;

// How a save tells the user of its failures. The code that saves a document
// fills it with the program's boxes; an empty member keeps that failure quiet.
struct SaveMessages {
    // The failure message of the save.
    std::function<void(const std::string& text)> show;
};

// Writes the document's data into the open copy, inside the transaction;
// false with the reason in error. A statement that fails to prepare or to
// run may throw: SQLite's reason is then the save's.
using TemplateWriter = std::function<bool(CDbSQLite& db, std::string& error)>;

// what: the document's name in the failure message ("The configuration").
bool SaveIntoTemplateCopy(const std::string& what, const std::string& path, const FileServices& services,
                          const SaveMessages& messages, const TemplateWriter& write);

// Runs one statement of a writer: false when it fails (the database's
// LastErrorText says why) or services, when given, fail "statement".
bool RunSaveStatement(CSqlStatement& statement, const FileServices* services);

// The failure message of a save, for failures found before the copy.
bool ReportSaveFailure(const std::string& what, const std::string& path, const FileServices& services,
                       const SaveMessages& messages, const std::string& reason);

}  // namespace ferrolyn
