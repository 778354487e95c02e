/*
 * Saves a document by copying the template to a temporary file, writing the document's data into
 * that copy inside one transaction, and renaming the copy over the target only after the commit
 * and the database close have both succeeded. When services.Fails answers true for a step's name
 * ("copy", "statement", "commit", "rename"), that step is handled as if it had failed. Most
 * failures go through ReportSaveFailure, which shows the message, resets the status text and
 * returns false.
 */
#include "model/TemplateSave.h"

#include "model/CDbSQLite.h"
#include "model/Transaction.h"
#include "platform/TempFile.h"

namespace ferrolyn {

namespace {

// An empty show member keeps this failure quiet instead of calling an empty std::function.
void Show(const SaveMessages& messages, const std::string& text) {
    if (messages.show) messages.show(text);
}

}  // namespace

// Only SqlStepError is caught here, so a statement that failed to prepare still throws to
// SaveIntoTemplateCopy, which turns its full text into the save's reason.
bool RunSaveStatement(CSqlStatement& statement, const FileServices* services) {
    if (services && services->Fails("statement")) return false;
    try {
        return statement.Execute();
    } catch (const SqlStepError&) {
        return false;
    }
}

bool ReportSaveFailure(const std::string& what, const std::string& path, const FileServices& services,
                       const SaveMessages& messages, const std::string& reason) {
    Show(messages,
         what + " was not saved to " + path + ".\n\n" + reason + "\n\nThe file on disk has not been changed.");
    // Returns false so that a caller can end its own failure path with a single return of this
    // call.
    services.Status(0, "Ferrolyn Ready");
    return false;
}

bool SaveIntoTemplateCopy(const std::string& what, const std::string& path, const FileServices& services,
                          const SaveMessages& messages, const TemplateWriter& write) {
    auto fail = [&](const std::string& reason) { return ReportSaveFailure(what, path, services, messages, reason); };
    // temp lives outside the inner block, so the database is closed before temp.Commit renames the
    // file.
    TempFile temp;
    if (services.Fails("copy")) return fail("Could not create a file in " + FolderOf(path) + ".");
    std::string target;
    std::string refused;
    if (!ResolveWriteTarget(path, target, refused)) return fail(refused);
    if (!temp.CreateCopy(services.templatePath, path)) return fail("Could not copy the template: " + temp.Error());
    {
        CDbSQLite db;
        if (!db.Open(temp.Path())) {
            Show(messages, "Could not open " + path);
            return false;
        }
        services.Status(0, "Saving document...");
        std::string error;
        // If the transaction is never committed, it rolls back when it goes out of scope, so an
        // exception or an early return leaves no half-written data.
        Transaction update(db);
        if (!update.Began()) return fail("Could not begin the update: " + db.LastErrorText());
        bool ok = false;
        try {
            ok = write(db, error);
        } catch (const SqlPrepareError& e) {
            error = e.FullText();
        } catch (const SqlStepError& e) {
            error = e.what();
        }
        // A commit is tried only after the writer succeeded; a true Fails("commit") skips the real
        // Commit entirely.
        if (ok && (services.Fails("commit") || !update.Commit())) {
            error = "Could not commit the update: " + db.LastErrorText();
            ok = false;
        }
        if (!ok) {
            // The rollback runs before Close, so the Transaction's destructor finds it finished
            // and never touches a closed database.
            update.Rollback();
            db.Close();
            return fail(error);
        }
        db.Close();
    }
    // The rename happens only after the copy is complete, committed and closed.
    if (services.Fails("rename")) return fail("Could not replace " + path + ".");
    if (!temp.Commit()) return fail(temp.Error());
    services.Status(0, "Ferrolyn Ready");
    return true;
}

}  // namespace ferrolyn
