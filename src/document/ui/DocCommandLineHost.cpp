#include "document/ui/DocCommandLineHost.h"

#include <wx/app.h>
#include <wx/utils.h>

#include "document/ui/DocumentLinkUi.h"
#include "shell/ui/CConfigDocument.h"
#include "shell/ui/CFerrolynApp.h"
#include "shell/ui/CFerrolynDocManager.h"
#include "shell/ui/CMainFrame.h"

namespace ferrolyn {

bool DocCommandLineHost::OpenDocument(const std::string& path) {
    CFerrolynDocManager* docs = app_.DocManager();
    if (!docs) return false;
    const size_t before = docs->GetDocumentsVector().size();
    if (docs->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT)) return true;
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
    CConfigDocument* doc = frame ? frame->SelectConfigDocument(true, false) : nullptr;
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
    return link_->ReopenLink() && link_->Document().IsOnline();
}

bool DocCommandLineHost::SaveAs(const std::string& path) {
    return document_->OnSaveDocument(wxString::FromUTF8(path));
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
