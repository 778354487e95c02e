/*
 * Ties the report document to its ReportLayout. The list operations go to the layout but give
 * nothing while BusyFlag is set, except RemoveItem and Contains, which always act. A new or loaded
 * layout replaces the whole layout and has its extent recomputed, and saving hands the layout to
 * the report file writer. A pull or push asks for a slot, through chooseSlot when it is set or the
 * report destination dialog otherwise, and turns it into a transfer kind.
 */
#include "reports/ui/CReport.h"

#include "platform/ui/WxText.h"
#include "reports/ReportFile.h"
#include "frame/AppContext.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "transfer/ui/CReportDestDlg.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CReport, wxDocument);

CReport::CReport() : CAuxDocument(DocumentKind::Report) {}

const Dictionary* CReport::GetDictionary() const {
    AppContext* context = ContextOf(this);
    return context ? &context->Data().GetDictionary() : nullptr;
}

// The address is taken before the move, since item is empty afterwards; the layout's returned
// position is dropped, and the address stays valid while the layout owns the item.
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

bool CReport::MakeNew() {
    // Assigning a fresh layout drops every item of the old one before the title and options are
    // set.
    layout_ = ReportLayout();
    layout_.SetTitle(ToUtf8(GetUserReadableName()));
    layout_.CharacterSet(0);
    layout_.SetFormFeed(true);
    layout_.UpdateExtent();
    return true;
}

bool CReport::ReadFile(const std::string& path, bool& converted) {
    const Dictionary* dictionary = GetDictionary();
    if (!dictionary) return false;
    ReportFileLayout loaded = OpenReportFile(path, *dictionary);
    if (!loaded.ok()) {
        ShowMessage("Unable to open " + path + ": " + loaded.error);
        return false;
    }
    // The loaded layout replaces the current one whole, items included, and its extent is
    // recomputed from its page size and pages.
    layout_ = std::move(*loaded.layout);
    layout_.UpdateExtent();
    converted = loaded.converted;
    return true;
}

bool CReport::WriteFile(const std::string& path) {
    std::string error;
    if (!SaveReportFile(layout_, path, &error)) {
        ShowMessage("Unable to save " + path + ": " + error);
        return false;
    }
    return true;
}

bool CReport::ChooseTransferKind(bool, TransferKind& kind) {
    // Asked once the configuration document is online; the program asks
    // with the report destination dialog.
    int slot = -1;
    if (chooseSlot) {
        slot = chooseSlot();
    } else {
        wxWindow* parent = GetFirstView() ? GetFirstView()->GetFrame() : nullptr;
        CReportDestDlg dlg(parent, 1);
        if (dlg.ShowModal() == wxID_OK) slot = dlg.Slot();
    }
    // Cancel (-1) and any slot outside 0 to kReportSlotCount - 1 return false and leave kind
    // unchanged.
    if (slot < 0 || slot >= kReportSlotCount) return false;
    kind = ReportSlotKind(slot);
    return true;
}

}  // namespace ferrolyn
