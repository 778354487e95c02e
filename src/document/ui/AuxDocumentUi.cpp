/*
 * Shared Save and Close steps of the auxiliary documents: a save question whose Yes is carried out
 * by the first view's Save handler, and a save-name picker that a test hook can answer in place of
 * the dialog.
 */
#include "document/ui/AuxDocumentUi.h"

#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "shell/Messages.h"

namespace ferrolyn {

bool AskSaveAuxDocument(wxDocument& doc, const std::string& path) {
    if (!doc.IsModified()) return true;
    const std::string name =
        doc.GetDocumentSaved() && !path.empty() ? FileNameOf(path) : ToUtf8(doc.GetUserReadableName());
    switch (ShowMessage("Save changes to " + name + "?", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: {
        wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
        if (wxView* view = doc.GetFirstView()) view->ProcessEventLocally(save);
        // Success is judged by the modified flag after the view's save: a cancelled name or a
        // failed write leaves it set, so the close stops.
        return !doc.IsModified();
    }
    case IDNO:
    case IDOK:
        doc.Modify(false);
        return true;
    // Cancel, or any other answer, stops the close.
    default:
        return false;
    }
}

wxString ChooseSaveName(wxWindow* owner, const wxString& proposed, const char* filter,
                        const std::function<wxString(const wxString&)>& chooser) {
    if (chooser) return chooser(proposed);
    wxFileName name(proposed);
    wxFileDialog dlg(owner, "Save As", name.GetPath(), name.GetFullName(), filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    return dlg.ShowModal() == wxID_OK ? dlg.GetPath() : wxString();
}

}  // namespace ferrolyn
