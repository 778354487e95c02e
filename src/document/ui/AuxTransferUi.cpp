/*
 * Gives an auxiliary document's Pull All and Push All the busy state, the application context's
 * runner and a callback that picks a configuration document, and decides when those commands are
 * enabled.
 */
#include "document/ui/AuxTransferUi.h"

#include <memory>

#include "document/ui/CFerrolynDoc.h"
#include "shell/AppContext.h"
#include "shell/BusyCounter.h"
#include "shell/ui/CFerrolynDocTemplate.h"
#include "shell/ui/CMainFrame.h"

namespace ferrolyn {

namespace {

// Adapts the chosen configuration document; doc is set by the selection callback before any call
// and is not checked here. Only a CFerrolynDoc can be brought online or lend a session; any other
// counts as ready and has none.
class ConfigDocLink : public IAuxLinkDocument {
public:
    CConfigDocBase* doc = nullptr;

    std::string Title() const override { return doc->GetTitleText(); }
    bool EnsureOnline(bool quiet) override {
        if (auto* ferrolyn = dynamic_cast<CFerrolynDoc*>(doc)) return ferrolyn->EnsureOnline(quiet);
        return true;
    }
    bool IsOnline() const override { return doc->IsOnline(); }
    std::string GetIPAddressText() const override { return doc->GetIPAddressText(); }
    ConfigSession* Session() override {
        auto* ferrolyn = dynamic_cast<CFerrolynDoc*>(doc);
        return ferrolyn ? &ferrolyn->Session() : nullptr;
    }
};

}  // namespace

AuxTransfer MakeAuxTransfer(const wxDocument* document) {
    AuxTransfer transfer;
    transfer.busy = BusyFlag();
    AppContext* context = ContextOf(document);
    transfer.runner = context ? context->TransferRunner() : nullptr;
    // Shared with the callback, so the pointer the callback returns stays valid as long as the
    // callback exists; each call points it at the frame's current choice.
    auto link = std::make_shared<ConfigDocLink>();
    CMainFrame* main = FrameOf(document);
    transfer.selectConfigDocument = [link, main]() -> IAuxLinkDocument* {
        link->doc = main ? main->SelectConfigDocument(false, true) : nullptr;
        return link->doc ? link.get() : nullptr;
    };
    return transfer;
}

bool AuxTransferCommandEnabled(const wxDocument* document) {
    CMainFrame* main = FrameOf(document);
    return main && AuxTransferEnabled(BusyFlag(), main->ConfigDocumentLinks());
}

}  // namespace ferrolyn
