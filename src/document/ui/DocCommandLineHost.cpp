/*
 * Carries the program's command-line switches out through the running application. OpenDocument
 * and NewDocument go through the document manager. SelectTarget fixes the document and link that
 * the later switches act on. GetIPAddress, SetIPAddress, EnsureOnline, DropLink and ReopenLink use
 * link_ without a check, so SelectTarget must have succeeded first. SaveAs and PlayMacro re-find
 * the chosen document through Target, so they do nothing once it has closed.
 */
#include "document/ui/DocCommandLineHost.h"

#include <wx/app.h>
#include <wx/utils.h>

#include "document/ui/CFerrolynDoc.h"
#include "document/ui/DocumentLinkUi.h"
#include "platform/ui/WxText.h"
#include "base/ui/CConfigDocBase.h"
#include "frame/ui/CFerrolynApp.h"
#include "frame/ui/CFerrolynDocManager.h"
#include "frame/ui/CMainFrame.h"

namespace ferrolyn {

bool DocCommandLineHost::OpenDocument(const std::string& path) {
    // A missing document manager fails the open at once.
    CFerrolynDocManager* docs = app_.DocManager();
    if (!docs) return false;
    // The count taken before the attempt lets the check below tell whether a deferred open added a
    // document.
    const size_t before = docs->GetDocumentsVector().size();
    if (wxDocument* doc = docs->CreateDocument(ToWx(path), wxDOC_SILENT)) {
        // This stays null when the opened document is not a CConfigDocBase.
        loaded_ = dynamic_cast<CConfigDocBase*>(doc);
        return true;
    }
    // An older file opens as its converted copy once the failed open has
    // been discarded: let that open run now, so the later switches act on it.
    app_.ProcessPendingEvents();
    return docs->GetDocumentsVector().size() > before;
}

bool DocCommandLineHost::NewDocument() {
    CFerrolynDocManager* docs = app_.DocManager();
    return docs && docs->CreateDocument(wxEmptyString, wxDOC_NEW) != nullptr;
}

bool DocCommandLineHost::SelectTarget() {
    CMainFrame* frame = app_.Frame();
    // The frame's chooser decides first; the document "-load" opened stands in when there is no
    // frame or no choice.
    CConfigDocBase* doc = frame ? frame->SelectConfigDocument(true, false) : nullptr;
    if (!doc) doc = loaded_;
    // SessionOf is null for a missing document or one that is not a SessionDocument; the open then
    // fails and leaves any earlier target and link as they were.
    ConfigSession* session = SessionOf(doc);
    if (!session) return false;
    document_ = doc;
    link_ = &session->Link();
    return true;
}

uint32_t DocCommandLineHost::GetIPAddress() { return link_->Document().GetIPAddress(); }

void DocCommandLineHost::SetIPAddress(uint32_t address) { link_->Document().SetIPAddress(address); }

bool DocCommandLineHost::EnsureOnline() {
    wxBusyCursor wait;
    return link_->EnsureOnline(true);
}

void DocCommandLineHost::DropLink() { link_->Drop(); }

bool DocCommandLineHost::ReopenLink() {
    wxBusyCursor wait;
    // True only when the reopen succeeds and the document reports itself online afterwards.
    return link_->ReopenLink() && link_->Document().IsOnline();
}

wxDocument* DocCommandLineHost::Target() const {
    // A played macro runs from the event loop: the document may have gone.
    CFerrolynDocManager* docs = app_.DocManager();
    if (!docs || !document_) return nullptr;
    // Only pointers are compared, so a closed document's stale pointer is never dereferenced.
    for (wxDocument* d : docs->GetDocumentsVector())
        if (d == document_) return d;
    return nullptr;
}

bool DocCommandLineHost::SaveAs(const std::string& path) {
    wxDocument* doc = Target();
    // Writes straight to path through OnSaveDocument, so no save dialog appears; false once the
    // target has gone.
    return doc && doc->OnSaveDocument(ToWx(path));
}

bool DocCommandLineHost::PlayMacro(const std::string& argument, std::function<void(CommandLineHost&, bool ok)> then) {
    CommandLineMacroPlayer* player = nullptr;
    // OnEmulator opens or activates the terminal window; the macro runs through whichever of its
    // views can play macros. False when the target has gone, is not a CFerrolynDoc, or has no such
    // view.
    if (auto* doc = dynamic_cast<CFerrolynDoc*>(Target())) {
        doc->OnEmulator();
        for (wxView* view : doc->GetViewsVector())
            if ((player = dynamic_cast<CommandLineMacroPlayer*>(view))) break;
    }
    if (!player) return false;
    // This host is a local of the start-up; the rest runs on a copy.
    return player->PlayCommandLineMacro(argument, [later = *this, then](bool ok, const std::string& why) mutable {
        later.playFailure_ = why;
        then(later, ok);
    });
}

void DocCommandLineHost::ReportLateStatus(int status) { app_.SetCommandLineStatus(status); }

// A port index above zero gives the serial name, so port 3 gives "COM3"; otherwise the IP text is
// used, formatted first when empty. Empty when no target was selected.
std::string DocCommandLineHost::LinkName() {
    if (!link_) return {};
    ConfigDocument& doc = link_->Document();
    const int port = doc.GetPortIndex();
    if (port > 0) return "COM" + std::to_string(port);
    if (doc.GetIPAddressText().empty()) doc.FormatIPAddress();
    return doc.GetIPAddressText();
}

void DocCommandLineHost::CloseMainWindow() {
    // As the user's Exit: the framework asks its save questions.
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) top->Close();
}

int RunDocumentCommandLine(CFerrolynApp& app, const CommandLineOptions& options) {
    DocCommandLineHost host(app);
    return RunCommandLineActions(options, host);
}

}  // namespace ferrolyn
