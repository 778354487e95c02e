#include "document/ui/AuxTransferUi.h"

#include <memory>

#include "document/ui/CFerrolynDoc.h"
#include "shell/BusyCounter.h"
#include "shell/ui/CMainFrame.h"

namespace ferrolyn {

namespace {

class ConfigDocLink : public IAuxLinkDocument {
public:
    CConfigDocument* doc = nullptr;

    std::string Title() const override { return doc->GetTitleText(); }
    bool EnsureOnline(bool quiet) override {
        if (auto* ferrolyn = dynamic_cast<CFerrolynDoc*>(doc)) return ferrolyn->EnsureOnline(quiet);
        return true;
    }
    bool IsOnline() const override { return doc->IsOnline(); }
    std::string GetIPAddressText() const override { return doc->GetIPAddressText(); }
    CFerrolynDoc* RequestDocument() override { return dynamic_cast<CFerrolynDoc*>(doc); }
};

}  // namespace

AuxTransfer MakeAuxTransfer(ITransferRunner* runner) {
    AuxTransfer transfer;
    transfer.busy = BusyFlag();
    transfer.runner = runner;
    auto link = std::make_shared<ConfigDocLink>();
    transfer.selectConfigDocument = [link]() -> IAuxLinkDocument* {
        CMainFrame* main = CMainFrame::Get();
        link->doc = main ? main->SelectConfigDocument(false, true) : nullptr;
        return link->doc ? link.get() : nullptr;
    };
    return transfer;
}

bool AuxTransferCommandEnabled() {
    CMainFrame* main = CMainFrame::Get();
    return main && AuxTransferEnabled(BusyFlag(), main->ConfigDocumentLinks());
}

}  // namespace ferrolyn
