/*
 * Connects a configuration document's tree selection to one process-wide clipboard block. Copy
 * turns the branch into bytes, puts them on the clipboard and records the source node and
 * document. Paste reads the block back and applies it to the selected branch.
 * CanPasteOnTreeSelection needs both a recorded source and the cached clipboard flag. The recorded
 * source changes only after a put succeeds.
 */
#include "views/ui/ConfigClipboardUi.h"

#include "document/ConfigDocument.h"
#include "base/Messages.h"
#include "base/ui/CConfigDocBase.h"
#include "base/ui/ClipboardBlock.h"
#include "views/ui/ConfigDataOf.h"

namespace ferrolyn {

namespace {

ClipboardBlock& Block() {
    static ClipboardBlock* block = new ClipboardBlock(kConfigClipboardFormatName);  // lives as long as the program
    return *block;
}

// The document's address, as an integer, serves as its identity in the recorded source.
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

bool CanPasteOnTreeSelection(const CDirBase* node) {
    // With no recorded copy from this program, pasting is refused even when the clipboard holds
    // the format.
    if (!LastConfigClipSource().valid) return false;
    return ClipboardHasConfigData() && CanPasteOn(LastConfigClipSource(), node);
}

void CopyTreeSelection(wxDocument* doc, const TreeBranch& branch) {
    ConfigDocument* data = ConfigDataOf(doc);
    if (!data || !CanCopy(branch.node)) return;
    ClipCopyResult copy = CopyConfigData(*data, branch);
    if (!copy.error.empty()) {
        ShowMessage(copy.error, MB_OK, 0);
        return;
    }
    // An error message, an empty block or a failed put each return before the recorded source is
    // replaced, so the previous source stays.
    if (copy.block.empty()) return;  // nothing written: clipboard and source stay
    if (!PutConfigData(copy.block)) return;
    LastConfigClipSource() = MakeClipSource(branch.node, DocumentIdentity(doc));
}

void PasteOnTreeSelection(wxDocument* doc, const TreeBranch& branch) {
    ConfigDocument* data = ConfigDataOf(doc);
    if (!data) return;
    const std::vector<uint8_t> block = GetConfigData();
    if (block.empty()) return;
    ClipPasteResult result = PasteConfigBlock(*data, branch, block.data(), block.size());
    // A refused paste still shows its message when it has one, but it leaves the views and the
    // modified flag alone.
    if (!result.applied) {
        if (!result.message.empty()) ShowMessage(result.message, MB_OK, 0);
        return;
    }
    // The views are refreshed and the document is marked modified before any message from the
    // paste is shown.
    doc->UpdateAllViews();
    doc->Modify(true);
    if (!result.message.empty()) ShowMessage(result.message, MB_OK, 0);
}

}  // namespace ferrolyn
