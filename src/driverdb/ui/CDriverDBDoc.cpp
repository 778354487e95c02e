#include "driverdb/ui/CDriverDBDoc.h"

#include <wx/utils.h>

#include "document/ui/AuxDocumentUi.h"
#include "document/ui/AuxTransferUi.h"
#include "driverdb/DriverDbFile.h"
#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "shell/BusyCounter.h"
#include "shell/Messages.h"
#include "shell/StatusText.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CDriverDBDoc, wxDocument);

namespace {

constexpr int kDriverDbTransferKind = 1;

}  // namespace

CDriverDBDoc::CDriverDBDoc() {
    Bind(wxEVT_MENU, &CDriverDBDoc::OnCommand, this, ID_READALL);
    Bind(wxEVT_MENU, &CDriverDBDoc::OnCommand, this, ID_DUMPALL);
    Bind(wxEVT_UPDATE_UI, &CDriverDBDoc::OnUpdateTransfer, this, ID_READALL);
    Bind(wxEVT_UPDATE_UI, &CDriverDBDoc::OnUpdateTransfer, this, ID_DUMPALL);
}

std::string CDriverDBDoc::PathText() const { return ToUtf8(GetFilename()); }

bool CDriverDBDoc::LoadTemplate() {
    std::string error;
    const std::string path = templatePath_.empty() ? DriverDbTemplatePath() : templatePath_;
    cards_.clear();
    if (!LoadDriverDb(path, cards_, error)) {
        ShowMessage(error);
        return false;
    }
    return true;
}

bool CDriverDBDoc::OnNewDocument() {
    if (BusyFlag()) return false;
    if (!wxDocument::OnNewDocument()) return false;
    // The template is read, never adopted as this document's file.
    if (!LoadTemplate()) return false;
    SetStatusText("Driver Database is Ready", 0);
    Modify(true);
    UpdateAllViews();
    return true;
}

bool CDriverDBDoc::ImportCsv(const std::string& path) {
    std::string error;
    if (!Import3dbFile(path, cards_, error)) {
        ShowMessage(error);
        return false;
    }
    SetStatusText("Driver Database is Ready", 0);
    return true;
}

bool CDriverDBDoc::OnOpenDocument(const wxString& file) {
    if (BusyFlag()) return false;
    const std::string path = ToUtf8(file);
    if (!IsRegularFile(path)) {
        ShowMessage(path + " not found.");
        return false;
    }
    bool modified = false;
    if (Has3dbExtension(path)) {
        if (!LoadTemplate() || !ImportCsv(path)) return false;
        modified = true;
    } else {
        std::vector<CardRecord> cards;
        std::string error;
        if (!LoadDriverDb(path, cards, error)) {
            ShowMessage(error);
            return false;
        }
        cards_ = std::move(cards);
        SetStatusText("Driver Database is Ready", 0);
    }
    SetFilename(file, true);
    SetDocumentSaved(true);
    Modify(modified);
    UpdateAllViews();
    return true;
}

bool CDriverDBDoc::DoSaveDocument(const wxString& file) {
    if (BusyFlag()) return false;
    wxBusyCursor wait;
    FileServices services;
    services.templatePath = templatePath_.empty() ? DriverDbTemplatePath() : templatePath_;
    services.setStatus = [](int pane, const std::string& text) { SetStatusText(text, pane); };
    services.failStep = failStep_;
    return SaveDriverDb(cards_, ToUtf8(file), services);
}

// A ".3DB" document is asked for a ".tw4ddb" name by the view's Save.
bool CDriverDBDoc::OnSaveModified() { return AskSaveAuxDocument(*this, PathText()); }

void CDriverDBDoc::OnCommand(wxCommandEvent& event) {
    if (event.GetId() == ID_READALL) OnReadAll();
    else OnDumpAll();
}

void CDriverDBDoc::OnReadAll() { AuxPull(MakeAuxTransfer(this), {kDriverDbTransferKind, {}, false, false}); }

void CDriverDBDoc::OnDumpAll() {
    AuxPush(MakeAuxTransfer(this), {kDriverDbTransferKind, PathText(), IsModified(), false});
}

void CDriverDBDoc::OnUpdateTransfer(wxUpdateUIEvent& event) { event.Enable(AuxTransferCommandEnabled(this)); }

}  // namespace ferrolyn
