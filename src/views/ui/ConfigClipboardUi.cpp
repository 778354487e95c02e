#include "views/ui/ConfigClipboardUi.h"

#include "document/ConfigDocument.h"
#include "shell/Messages.h"
#include "shell/ui/CConfigDocBase.h"
#include "shell/ui/ClipboardBlock.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/ConfigDataOf.h"

namespace ferrolyn {

namespace {

ClipboardBlock& Block() {
    static ClipboardBlock* block = new ClipboardBlock(kConfigClipboardFormatName);  // lives as long as the program
    return *block;
}

uintptr_t DocumentIdentity(wxDocument* doc) { return reinterpret_cast<uintptr_t>(doc); }

}  // namespace

bool PutConfigData(const std::vector<uint8_t>& block) { return Block().Put(block); }
std::vector<uint8_t> GetConfigData() { return Block().Get(); }
bool ClipboardHasConfigData() { return Block().Has(); }
void RequestClipboardCheck() { Block().RequestCheck(); }
bool CheckClipboardNow() { return Block().CheckNow(); }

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
    if (!result.message.empty()) ShowMessage(result.message, MB_OK, 0);
}

}  // namespace ferrolyn
