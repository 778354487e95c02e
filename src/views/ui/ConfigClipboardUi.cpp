#include "views/ui/ConfigClipboardUi.h"

#include <chrono>

#include <wx/app.h>
#include <wx/clipbrd.h>

#include "document/ConfigDocument.h"
#include "shell/Messages.h"
#include "shell/ui/CConfigDocument.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/ConfigDataOf.h"

namespace ferrolyn {

namespace {

struct ClipboardFlag {
    bool hasData = false;
    std::chrono::steady_clock::time_point checked{};
};

ClipboardFlag& Flag() {
    static ClipboardFlag flag;
    return flag;
}

void StoreFlag(bool has) {
    Flag().hasData = has;
    Flag().checked = std::chrono::steady_clock::now();
}

// Receives the answers of the asynchronous format checks.
class ClipboardWatcher : public wxEvtHandler {
public:
    ClipboardWatcher() {
        Bind(wxEVT_CLIPBOARD_CHANGED,
             [](wxClipboardEvent& e) { StoreFlag(e.SupportsFormat(ConfigClipboardFormat())); });
    }
};

ClipboardWatcher& Watcher() {
    static ClipboardWatcher* watcher = new ClipboardWatcher;  // lives as long as the program
    return *watcher;
}

// How old the cached flag may grow before an update handler asks again.
constexpr auto kFlagAge = std::chrono::seconds(2);

uintptr_t DocumentIdentity(wxDocument* doc) { return reinterpret_cast<uintptr_t>(doc); }

}  // namespace

bool PutConfigData(const std::vector<uint8_t>& block) {
    wxClipboardLocker lock;
    if (!lock) return false;
    auto* object = new wxCustomDataObject(ConfigClipboardFormat());
    object->SetData(block.size(), block.data());
    const bool ok = wxTheClipboard->SetData(object);  // the clipboard owns the object
    if (ok) StoreFlag(true);
    return ok;
}

std::vector<uint8_t> GetConfigData() {
    std::vector<uint8_t> block;
    wxClipboardLocker lock;
    if (!lock) return block;
    const bool supported = wxTheClipboard->IsSupported(ConfigClipboardFormat());
    StoreFlag(supported);
    if (!supported) return block;
    wxCustomDataObject object(ConfigClipboardFormat());
    if (!wxTheClipboard->GetData(object)) return block;
    const auto* data = static_cast<const uint8_t*>(object.GetData());
    if (data) block.assign(data, data + object.GetSize());
    return block;
}

bool ClipboardHasConfigData() {
    if (std::chrono::steady_clock::now() - Flag().checked > kFlagAge) RequestClipboardCheck();
    return Flag().hasData;
}

void RequestClipboardCheck() {
    // Marked as checked now so that idle updates do not pile up requests.
    Flag().checked = std::chrono::steady_clock::now();
    // False while an earlier request is unanswered; its answer will do.
    wxTheClipboard->IsSupportedAsync(&Watcher());
}

bool CheckClipboardNow() {
    bool has = false;
    if (wxTheClipboard->Open()) {
        has = wxTheClipboard->IsSupported(ConfigClipboardFormat());
        wxTheClipboard->Close();
    }
    StoreFlag(has);
    return has;
}

ConfigClipSource& LastConfigClipSource() {
    static ConfigClipSource source;
    return source;
}

bool CanCopyTreeSelection(CDirectoryView& view) {
    if (!view.Tree()) return false;
    const wxTreeItemId item = view.Tree()->GetSelection();
    return item.IsOk() && CanCopy(view.NodeOf(item));
}

bool CanPasteOnTreeSelection(CDirectoryView& view) {
    if (!view.Tree() || !LastConfigClipSource().valid) return false;
    const wxTreeItemId item = view.Tree()->GetSelection();
    return item.IsOk() && ClipboardHasConfigData() && CanPasteOn(LastConfigClipSource(), view.NodeOf(item));
}

void CopyTreeSelection(CDirectoryView& view) {
    ConfigDocument* data = ConfigDataOf(view.GetDocument());
    if (!data || !view.Tree()) return;
    const wxTreeItemId item = view.Tree()->GetSelection();
    if (!item.IsOk() || !CanCopy(view.NodeOf(item))) return;
    const TreeBranch branch = view.BranchAt(item);
    ClipCopyResult copy = CopyConfigData(*data, branch);
    if (!copy.error.empty()) {
        ShowMessage(copy.error, MB_OK, 0);
        return;
    }
    if (copy.block.empty()) return;  // nothing written: clipboard and source stay
    if (!PutConfigData(copy.block)) return;
    LastConfigClipSource() = MakeClipSource(branch.node, DocumentIdentity(view.GetDocument()));
}

void PasteOnTreeSelection(CDirectoryView& view) {
    ConfigDocument* data = ConfigDataOf(view.GetDocument());
    if (!data || !view.Tree()) return;
    const wxTreeItemId item = view.Tree()->GetSelection();
    if (!item.IsOk()) return;
    const std::vector<uint8_t> block = GetConfigData();
    if (block.empty()) return;
    ClipPasteResult result = PasteConfigBlock(*data, view.BranchAt(item), block.data(), block.size());
    if (!result.applied) {
        if (!result.message.empty()) ShowMessage(result.message, MB_OK, 0);
        return;
    }
    view.GetDocument()->UpdateAllViews();
    view.GetDocument()->Modify(true);
}

}  // namespace ferrolyn
