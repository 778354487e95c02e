/*
 * Asks whether to save a modified document. It names the document by the file name of path when
 * the document was saved and path is non-empty, else by its readable title.
 */
#include "shell/ui/SaveQuestion.h"

#include <wx/docview.h>

#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "shell/Messages.h"

namespace ferrolyn {

int AskSaveChanges(const wxDocument& document, const std::string& path) {
    const std::string name =
        document.GetDocumentSaved() && !path.empty() ? FileNameOf(path) : ToUtf8(document.GetUserReadableName());
    return ShowMessage("Save changes to " + name + "?", MB_YESNOCANCEL | MB_ICONQUESTION);
}

}  // namespace ferrolyn
