#include "reports/ui/CReport.h"

#include <wx/utils.h>

#include "document/ui/AuxDocumentUi.h"
#include "document/ui/AuxTransferUi.h"
#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "reports/ReportFile.h"
#include "resources/CommandIds.h"
#include "shell/AppContext.h"
#include "shell/BusyCounter.h"
#include "shell/Messages.h"
#include "shell/ui/CFerrolynDocTemplate.h"
#include "transfer/ui/CReportDestDlg.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CReport, wxDocument);

namespace {

// Report slot s is transfer kind 3 + s.
constexpr int kFirstReportKind = 3;

// Asks for the slot once the configuration document is online, then hands
// the request on with the slot's kind; nothing goes on after Cancel.
class SlotRunner : public ITransferRunner {
public:
    SlotRunner(ITransferRunner& inner, const std::function<int()>& choose) : inner_(inner), choose_(choose) {}
    void RunTransfer(const TransferRequest& request) override {
        const int slot = choose_ ? choose_() : -1;
        if (slot < 0 || slot >= kReportSlotCount) return;
        TransferRequest forSlot = request;
        forSlot.kind = kFirstReportKind + slot;
        inner_.RunTransfer(forSlot);
    }

private:
    ITransferRunner& inner_;
    const std::function<int()>& choose_;
};

}  // namespace

CReport::CReport() {
    Bind(wxEVT_MENU, &CReport::OnCommand, this, ID_READALL);
    Bind(wxEVT_MENU, &CReport::OnCommand, this, ID_DUMPALL);
    Bind(wxEVT_UPDATE_UI, &CReport::OnUpdateTransfer, this, ID_READALL);
    Bind(wxEVT_UPDATE_UI, &CReport::OnUpdateTransfer, this, ID_DUMPALL);
}

std::string CReport::PathText() const { return ToUtf8(GetFilename()); }

const Dictionary* CReport::GetDictionary() const {
    AppContext* context = ContextOf(this);
    return context ? &context->Data().GetDictionary() : nullptr;
}

CacheItem* CReport::InsertItemSorted(std::unique_ptr<CacheItem> item) {
    if (BusyFlag() || !item) return nullptr;
    CacheItem* raw = item.get();
    layout_.InsertItemSorted(std::move(item));
    return raw;
}

std::unique_ptr<CacheItem> CReport::RemoveItem(const CacheItem* item) { return layout_.RemoveItem(item); }

CacheItem* CReport::FindItem(int line, int column) const {
    if (BusyFlag()) return nullptr;
    return layout_.FindItem(line, column);
}

bool CReport::Contains(const CacheItem* item) const {
    for (const auto& i : layout_.Items())
        if (i.get() == item) return true;
    return false;
}

bool CReport::OnNewDocument() {
    if (BusyFlag()) return false;
    if (!wxDocument::OnNewDocument()) return false;
    layout_ = ReportLayout();
    layout_.SetTitle(ToUtf8(GetUserReadableName()));
    layout_.CharacterSet(0);
    layout_.SetFormFeed(true);
    layout_.UpdateExtent();
    converted_ = false;
    UpdateAllViews();
    return true;
}

bool CReport::OnOpenDocument(const wxString& file) {
    if (BusyFlag()) return false;
    const std::string path = ToUtf8(file);
    const Dictionary* dictionary = GetDictionary();
    if (!dictionary) return false;
    ReportFileLayout loaded = OpenReportFile(path, *dictionary);
    if (!loaded.ok()) {
        ShowMessage("Unable to open " + path + ": " + loaded.error);
        return false;
    }
    layout_ = std::move(*loaded.layout);
    layout_.UpdateExtent();
    converted_ = loaded.converted;
    SetFilename(file, true);
    SetDocumentSaved(true);
    // A converted file is offered for saving, in the current format.
    Modify(converted_);
    UpdateAllViews();
    return true;
}

bool CReport::DoSaveDocument(const wxString& file) {
    if (BusyFlag()) return false;
    wxBusyCursor wait;
    std::string error;
    if (!SaveReportFile(layout_, ToUtf8(file), &error)) {
        ShowMessage("Unable to save " + ToUtf8(file) + ": " + error);
        return false;
    }
    converted_ = false;
    return true;
}

bool CReport::OnSaveModified() { return AskSaveAuxDocument(*this, PathText()); }

void CReport::OnCommand(wxCommandEvent& event) { Transfer(event.GetId() == ID_DUMPALL); }

void CReport::Transfer(bool push) {
    AuxTransfer transfer = MakeAuxTransfer(this);
    // The program asks with the report destination dialog.
    const std::function<int()> ask = chooseSlot ? chooseSlot : [this]() {
        wxWindow* parent = GetFirstView() ? GetFirstView()->GetFrame() : nullptr;
        CReportDestDlg dlg(parent, 1);
        return dlg.ShowModal() == wxID_OK ? dlg.Slot() : -1;
    };
    std::unique_ptr<SlotRunner> slots;
    if (transfer.runner) {
        slots = std::make_unique<SlotRunner>(*transfer.runner, ask);
        transfer.runner = slots.get();
    }
    if (push)
        AuxPush(transfer, {kFirstReportKind, PathText(), IsModified(), false});
    else
        AuxPull(transfer, {kFirstReportKind, {}, false, false});
}

void CReport::OnReadAll() { Transfer(false); }
void CReport::OnDumpAll() { Transfer(true); }

void CReport::OnUpdateTransfer(wxUpdateUIEvent& event) { event.Enable(AuxTransferCommandEnabled(this)); }

}  // namespace ferrolyn
