#include "base/ui/ClipboardBlock.h"

#include <wx/clipbrd.h>
#include <wx/event.h>

namespace ferrolyn {

namespace {

// How old the cached flag may grow before an update handler asks again.
constexpr auto kFlagAge = std::chrono::seconds(2);

}  // namespace

ClipboardBlock::ClipboardBlock(const char* formatName) : format_(formatName), watcher_(new wxEvtHandler) {
    watcher_->Bind(wxEVT_CLIPBOARD_CHANGED, [this](wxClipboardEvent& e) { Store(e.SupportsFormat(format_)); });
}

void ClipboardBlock::Store(bool has) {
    hasData_ = has;
    checked_ = std::chrono::steady_clock::now();
}

bool ClipboardBlock::Put(const std::vector<uint8_t>& block) {
    wxClipboardLocker lock;
    if (!lock) return false;
    auto* object = new wxCustomDataObject(format_);
    object->SetData(block.size(), block.data());
    const bool ok = wxTheClipboard->SetData(object);  // the clipboard owns the object
    if (ok) Store(true);
    return ok;
}

bool ClipboardBlock::PutWith(const std::vector<uint8_t>& block, ClipboardBlock& other,
                             const std::vector<uint8_t>& otherBlock) {
    wxClipboardLocker lock;
    if (!lock) return false;
    auto* both = new wxDataObjectComposite;
    auto* preferred = new wxCustomDataObject(other.format_);
    preferred->SetData(otherBlock.size(), otherBlock.data());
    both->Add(preferred, true);
    auto* plain = new wxCustomDataObject(format_);
    plain->SetData(block.size(), block.data());
    both->Add(plain);
    const bool ok = wxTheClipboard->SetData(both);  // the clipboard owns the objects
    if (ok) {
        Store(true);
        other.Store(true);
    }
    return ok;
}

std::vector<uint8_t> ClipboardBlock::Get() {
    std::vector<uint8_t> block;
    wxClipboardLocker lock;
    if (!lock) return block;
    const bool supported = wxTheClipboard->IsSupported(format_);
    Store(supported);
    if (!supported) return block;
    wxCustomDataObject object(format_);
    if (!wxTheClipboard->GetData(object)) return block;
    const auto* data = static_cast<const uint8_t*>(object.GetData());
    if (data) block.assign(data, data + object.GetSize());
    return block;
}

bool ClipboardBlock::Has() {
    if (std::chrono::steady_clock::now() - checked_ > kFlagAge) RequestCheck();
    return hasData_;
}

void ClipboardBlock::RequestCheck() {
    // Marked as checked now so that idle updates do not pile up requests.
    checked_ = std::chrono::steady_clock::now();
    // False while an earlier request is unanswered; its answer will do.
    wxTheClipboard->IsSupportedAsync(watcher_);
}

bool ClipboardBlock::CheckNow() {
    bool has = false;
    if (wxTheClipboard->Open()) {
        has = wxTheClipboard->IsSupported(format_);
        wxTheClipboard->Close();
    }
    Store(has);
    return has;
}

}  // namespace ferrolyn
