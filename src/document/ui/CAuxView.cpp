#include "document/ui/CAuxView.h"

#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/print.h>

#include <memory>

#include "document/ui/CAuxDocument.h"
#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "base/ui/CMDIChildFrame.h"

namespace ferrolyn {

namespace {

// What an extended pane reads when no window of its own fills it.
constexpr const char* kBlankPane = "   ";

}  // namespace

bool CAuxView::OnCreate(wxDocument* doc, long flags) {
    if (!CBasicView::OnCreate(doc, flags)) return false;
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFileSave(); }, ID_FILE_SAVE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFileSaveAs(); }, ID_FILE_SAVE_AS);
    // A view that does not print greys both print commands; the framework's
    // default printout would print one blank page.
    for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_DIRECT})
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!BusyFlag() && CanPrint()); }, id);
    // Quick Print: the whole document on the current printer, without asking.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (BusyFlag() || !CanPrint()) return;
        std::unique_ptr<wxPrintout> printout(OnCreatePrintout());
        if (!printout) return;
        wxPrinter printer;
        printer.Print(DialogParent(), printout.get(), false);
    }, ID_FILE_PRINT_DIRECT);
    // Every auxiliary document has one window.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, ID_WINDOW_NEW);
    return true;
}

CAuxDocument* CAuxView::AuxDocument() const { return dynamic_cast<CAuxDocument*>(GetDocument()); }

wxWindow* CAuxView::DialogParent() const { return panel_; }

std::optional<std::string> CAuxView::StatusPaneText(int pane) const {
    if (pane == 0) {
        CAuxDocument* doc = AuxDocument();
        return doc && doc->Type().readyText ? std::string(doc->Type().readyText) : std::string();
    }
    std::optional<std::string> own = OwnPaneText(pane);
    return own ? *own : std::string(kBlankPane);
}

bool CAuxView::SaveTo(bool askName) {
    CAuxDocument* doc = AuxDocument();
    if (!doc || BusyFlag()) return false;
    const DocumentType& type = doc->Type();
    std::string path = doc->PathText();
    // A converted file is never written over in the new format, and a file
    // that has gone is written only under a name the user confirms.
    if (path.empty() || !IsRegularFile(path) || doc->IsConverted() || IsLegacyPath(type, path)) askName = true;
    if (!askName && !doc->IsModified()) return true;
    if (askName) {
        const std::string proposed = path.empty() ? ToUtf8(doc->GetUserReadableName()) : ProposedSaveName(type, path);
        wxString chosen;
        if (chooseSavePath) {
            chosen = chooseSavePath(ToWx(proposed));
        } else {
            wxFileName name(ToWx(proposed));
            wxFileDialog dlg(DialogParent(), "Save As", name.GetPath(), name.GetFullName(), ToWx(SaveFilter(type)),
                             wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
            if (dlg.ShowModal() == wxID_OK) chosen = dlg.GetPath();
        }
        if (chosen.empty()) return false;
        path = CurrentFormatPath(type, ToUtf8(chosen));
    }
    // The document keeps its modified state and its file when the save fails:
    // a failed save cleared as if it had worked would lose the edits at close.
    if (!doc->OnSaveDocument(ToWx(path))) return false;
    if (askName) {
        const wxString file = ToWx(path);
        doc->SetTitle(wxFileName(file).GetFullName());
        // Tells the views, so that the window's title and its tab read the
        // new name at once.
        doc->SetFilename(file, true);
        if (wxDocManager* manager = doc->GetDocumentManager()) manager->AddFileToHistory(file);
    }
    return true;
}

void CAuxView::OnFileSave() { SaveTo(false); }

void CAuxView::OnFileSaveAs() { SaveTo(true); }

}  // namespace ferrolyn
