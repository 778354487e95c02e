/*
 * Asks whether a modified document's changes should be saved, then acts on the answer. While a
 * SaveQuestionRound lives, a No is only noted in the innermost round, so a later Cancel can still
 * leave every document unchanged. Rounds nest through one file-level pointer, so they must end in
 * reverse order of creation.
 */
#include "base/ui/SaveQuestion.h"

#include <wx/docview.h>

#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "base/Messages.h"

namespace ferrolyn {

int AskSaveChanges(const wxDocument& document, const std::string& path) {
    // Only a document that has been saved and has a path is named by its file name; a new one is
    // named by its title.
    const std::string name =
        document.GetDocumentSaved() && !path.empty() ? FileNameOf(path) : ToUtf8(document.GetUserReadableName());
    return ShowMessage("Save changes to " + name + "?", MB_YESNOCANCEL | MB_ICONQUESTION);
}

bool SaveBeforeClosing(wxDocument& document, const std::string& path, const std::function<bool()>& save) {
    switch (AskSaveChanges(document, path)) {
    case IDYES:
        return save();
    case IDNO:
    // Silent mode answers every question with OK; a script's "-close" then
    // ends without saving, as for an answer that is neither Yes nor Cancel.
    case IDOK:
        if (SaveQuestionRound* round = SaveQuestionRound::Current()) round->Decline(document);
        else document.Modify(false);
        return true;
    default:
        return false;
    }
}

namespace {
SaveQuestionRound* currentRound = nullptr;
}

SaveQuestionRound::SaveQuestionRound() : outer_(currentRound) { currentRound = this; }

SaveQuestionRound::~SaveQuestionRound() { currentRound = outer_; }

SaveQuestionRound* SaveQuestionRound::Current() { return currentRound; }

// Clears the flag of each noted document and empties the list, so a second call does nothing.
void SaveQuestionRound::DropDeclinedChanges() {
    for (wxDocument* document : declined_) document->Modify(false);
    declined_.clear();
}

}  // namespace ferrolyn
