#include "equations/ui/CEquationDoc.h"

#include <wx/utils.h>

#include "document/AuxTransfer.h"
#include "document/ui/AuxDocumentUi.h"
#include "document/ui/AuxTransferUi.h"
#include "model/Dictionary.h"
#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "shell/AppContext.h"
#include "shell/BusyCounter.h"
#include "shell/Messages.h"
#include "shell/StatusText.h"
#include "shell/ui/CFerrolynDocTemplate.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CEquationDoc, wxDocument);

namespace {

constexpr int kEquationTransferKind = 8;

}  // namespace

CEquationDoc::CEquationDoc() {
    Bind(wxEVT_MENU, &CEquationDoc::OnCommand, this, ID_READALL);
    Bind(wxEVT_MENU, &CEquationDoc::OnCommand, this, ID_DUMPALL);
    Bind(wxEVT_UPDATE_UI, &CEquationDoc::OnUpdateTransfer, this, ID_READALL);
    Bind(wxEVT_UPDATE_UI, &CEquationDoc::OnUpdateTransfer, this, ID_DUMPALL);
}

const Dictionary& CEquationDoc::Dict() const {
    if (AppContext* context = ContextOf(this)) return context->Data().GetDictionary();
    static const Dictionary empty;  // a document no template made knows no parameters
    return empty;
}

std::string CEquationDoc::PathText() const { return ToUtf8(GetFilename()); }

bool CEquationDoc::OnNewDocument() {
    if (BusyFlag()) return false;
    if (!wxDocument::OnNewDocument()) return false;
    Modify(true);
    return true;
}

bool CEquationDoc::OnOpenDocument(const wxString& file) {
    if (BusyFlag()) return false;
    const std::string path = ToUtf8(file);
    if (!IsRegularFile(path)) {
        ShowMessage(path + " not found.");
        return false;
    }
    EquationSet loaded;
    EquationLoadResult result;
    {
        wxBusyCursor wait;
        result = LoadEquationSetFile(path, Dict(), loaded);
    }
    if (!result.ok) {
        ShowMessage(result.error);
        return false;
    }
    set_ = std::move(loaded);
    SetFilename(file, true);
    SetDocumentSaved(true);
    // A converted file is saved only in the current format, under a new name.
    Modify(result.converted);
    UpdateAllViews();
    SetStatusText("Equations Ready", 0);
    return true;
}

bool CEquationDoc::DoSaveDocument(const wxString& file) {
    if (BusyFlag()) return false;
    wxBusyCursor wait;
    std::string error;
    if (!SaveEquationSetFile(ToUtf8(file), set_, &error)) {
        ShowMessage(error);
        return false;
    }
    return true;
}

// An ".EQX" document is asked for a ".tw4equ" name by the view's Save.
bool CEquationDoc::OnSaveModified() { return AskSaveAuxDocument(*this, PathText()); }

void CEquationDoc::OnCommand(wxCommandEvent& event) {
    if (event.GetId() == ID_READALL) OnReadAll();
    else OnDumpAll();
}

void CEquationDoc::OnReadAll() { AuxPull(MakeAuxTransfer(this), {kEquationTransferKind, {}, false, false}); }

void CEquationDoc::OnDumpAll() {
    // The controller file is built from the saved file, so a modified set is
    // refused until it is saved.
    AuxPush(MakeAuxTransfer(this), {kEquationTransferKind, PathText(), IsModified(), false});
}

void CEquationDoc::OnUpdateTransfer(wxUpdateUIEvent& event) { event.Enable(AuxTransferCommandEnabled(this)); }

}  // namespace ferrolyn
