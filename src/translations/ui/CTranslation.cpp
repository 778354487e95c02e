#include "translations/ui/CTranslation.h"

#include <wx/app.h>
#include <wx/utils.h>

#include "document/DocumentServices.h"
#include "document/ui/AuxDocumentUi.h"
#include "document/ui/AuxTransferUi.h"
#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "shell/BusyCounter.h"
#include "shell/Messages.h"
#include "shell/StatusText.h"
#include "shell/ui/CFerrolynApp.h"
#include "shell/ui/CFerrolynDocTemplate.h"
#include "translations/LgxImport.h"
#include "translations/TranslationFile.h"
#include "translations/ui/CTransOptions.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CTranslation, wxDocument);

namespace {

constexpr int kTranslationTransferKind = 9;

FileServices ServicesFor(const wxDocument& document, const std::string& templatePath,
                         std::function<bool(const std::string&)> failStep) {
    FileServices services;
    if (AppContext* context = ContextOf(&document)) services.progress = context->ProgressWindows();
    services.templatePath = templatePath;
    services.setStatus = [](int pane, const std::string& text) { SetStatusText(text, pane); };
    services.failStep = std::move(failStep);
    return services;
}

}  // namespace

CTranslation::CTranslation() {
    Bind(wxEVT_MENU, &CTranslation::OnCommand, this, ID_DOC_OPTIONS);
    Bind(wxEVT_MENU, &CTranslation::OnCommand, this, ID_READALL);
    Bind(wxEVT_MENU, &CTranslation::OnCommand, this, ID_DUMPALL);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(!BusyFlag()); }, ID_DOC_OPTIONS);
    Bind(wxEVT_UPDATE_UI, &CTranslation::OnUpdateTransfer, this, ID_READALL);
    Bind(wxEVT_UPDATE_UI, &CTranslation::OnUpdateTransfer, this, ID_DUMPALL);
}

// A new document has only the framework's made-up name, not a file.
std::string CTranslation::PathText() const { return GetDocumentSaved() ? ToUtf8(GetFilename()) : std::string(); }

std::string CTranslation::TemplatePath() const {
    return templatePath_.empty() ? DefaultTemplatePath() : templatePath_;
}

const std::string& CTranslation::Name(const std::string* text) {
    if (text) data_.name = *text;
    return data_.name;
}

int CTranslation::CharacterSet(int index) {
    if (index >= 0) data_.characterSet = index;
    return data_.characterSet;
}

int CTranslation::MakeAllUpper() {
    ferrolyn::MakeAllUpper(data_);
    UpdateAllViews();
    return 1;
}

bool CTranslation::LoadTemplate() {
    TranslationData loaded;
    const TranslationLoad result = LoadTranslationFile(loaded, TemplatePath(), ServicesFor(*this, TemplatePath(), {}));
    if (!result.loaded) return false;
    data_.entries = std::move(loaded.entries);
    return true;
}

bool CTranslation::OnNewDocument() {
    if (BusyFlag()) return false;
    if (!wxDocument::OnNewDocument()) return false;
    // The template is read, never adopted as this document's file.
    if (!LoadTemplate()) return false;
    Modify(true);
    UpdateAllViews();
    return true;
}

bool CTranslation::ImportLgxFile(const std::string& path) {
    if (BusyFlag()) return false;
    wxBusyCursor wait;
    std::string error;
    if (!ImportLgx(path, data_, error)) {
        ShowPlainMessage(error);
        return false;
    }
    SetStatusText("Translation Ready", 0);
    return true;
}

bool CTranslation::OnOpenDocument(const wxString& file) {
    if (BusyFlag()) return false;
    const std::string path = ToUtf8(file);
    if (!IsRegularFile(path)) {
        ShowMessage(path + " not found.");
        return false;
    }
    bool modified = false;
    if (HasLgxExtension(path)) {
        if (!LoadTemplate() || !ImportLgxFile(path)) return false;
        modified = true;
    } else {
        TranslationData loaded;
        const TranslationLoad result = LoadTranslationFile(loaded, path, ServicesFor(*this, TemplatePath(), failStep_));
        if (!result.migratedPath.empty()) {
            // The migrated file opens as a document of its own once the
            // framework has discarded this one.
            const wxString migrated = ToWx(result.migratedPath);
            if (wxTheApp)
                wxTheApp->CallAfter([migrated] {
                    if (auto* app = dynamic_cast<CFerrolynApp*>(wxTheApp))
                        app->OpenDocumentFile(ToUtf8(migrated));
                    else if (wxDocManager* docs = wxDocManager::GetDocumentManager())
                        docs->CreateDocument(migrated, wxDOC_SILENT);
                });
        }
        if (!result.loaded) return false;
        data_.entries = std::move(loaded.entries);
    }
    SetFilename(file, true);
    SetDocumentSaved(true);
    Modify(modified);
    UpdateAllViews();
    return true;
}

bool CTranslation::DoSaveDocument(const wxString& file) {
    if (BusyFlag()) return false;
    wxBusyCursor wait;
    return SaveTranslationFile(data_, ToUtf8(file), ServicesFor(*this, TemplatePath(), failStep_));
}

// This document's own view saves it, whichever view is active: an imported
// ".LGX" document is asked for a ".tw4lang" name.
bool CTranslation::OnSaveModified() { return AskSaveAuxDocument(*this, PathText()); }

void CTranslation::OnDocOptions() {
    if (BusyFlag()) return;
    CTransOptions dlg(nullptr, data_.name, data_.characterSet);
    const int answer = runOptionsDialog ? runOptionsDialog(dlg) : dlg.ShowModal();
    if (answer != wxID_OK) return;
    data_.name = dlg.TranslationName();
    if (dlg.CharacterSetIndex() != data_.characterSet) data_.characterSet = dlg.CharacterSetIndex();
    Modify(true);
}

void CTranslation::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
    case ID_DOC_OPTIONS: OnDocOptions(); break;
    case ID_READALL: OnReadAll(); break;
    default: OnDumpAll(); break;
    }
}

void CTranslation::OnReadAll() {
    AuxPull(MakeAuxTransfer(this), {kTranslationTransferKind, {}, false, false});
}

void CTranslation::OnDumpAll() {
    // The push names the configuration document: its link announces the
    // new translation file to the controller.
    AuxPush(MakeAuxTransfer(this), {kTranslationTransferKind, PathText(), IsModified(), true});
}

void CTranslation::OnUpdateTransfer(wxUpdateUIEvent& event) { event.Enable(AuxTransferCommandEnabled(this)); }

}  // namespace ferrolyn
