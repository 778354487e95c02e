/*
 * Carries what auxiliary documents share whatever their type: open, new and save refused while
 * busy and checked against outside changes, the closing question, and pull and push of the whole
 * document. Subclasses supply MakeNew, ReadFile, WriteFile and optionally ChooseTransferKind,
 * which this code calls from the framework's open, new and save paths. converted_ and onDisk_
 * change only after a read or write succeeds, so a failure leaves both as they were.
 */
#include "document/ui/CAuxDocument.h"

#include <wx/utils.h>

#include <filesystem>
#include <memory>

#include "document/ui/CFerrolynDoc.h"
#include "platform/FileIdentity.h"
#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "frame/AppContext.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "base/StatusText.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "frame/ui/CMainFrame.h"
#include "base/ui/SaveQuestion.h"

namespace ferrolyn {

namespace {

// Same adapter as for the other auxiliary documents: doc is set by the selection callback before
// any call, and only a CFerrolynDoc is brought online or lends a session.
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

// Lets the document choose the kind (a report's slot) once the
// configuration document is online, then hands the request on; nothing
// goes on after Cancel.
class KindChoosingRunner : public ITransferRunner {
public:
    KindChoosingRunner(ITransferRunner& inner, std::function<bool(TransferKind&)> choose)
        : inner_(inner), choose_(std::move(choose)) {}
    void RunTransfer(const TransferRequest& request) override {
        TransferRequest chosen = request;
        // The kind is chosen on a copy, so the caller's request stays untouched; a false answer
        // (Cancel) drops the transfer.
        if (!choose_(chosen.kind)) return;
        inner_.RunTransfer(chosen);
    }

private:
    ITransferRunner& inner_;
    std::function<bool(TransferKind&)> choose_;
};

}  // namespace

AuxTransfer MakeAuxTransfer(const wxDocument* document) {
    AuxTransfer transfer;
    transfer.busy = BusyFlag();
    AppContext* context = ContextOf(document);
    transfer.runner = context ? context->TransferRunner() : nullptr;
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

CAuxDocument::CAuxDocument(DocumentKind kind) : type_(DocumentTypeOf(kind)) {
    // Both commands are bound on the document itself and are enabled only while
    // AuxTransferCommandEnabled holds.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnReadAll(); }, ID_READALL);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnDumpAll(); }, ID_DUMPALL);
    for (int id : {ID_READALL, ID_DUMPALL})
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(AuxTransferCommandEnabled(this)); }, id);
}

// A new document has only the framework's made-up name, not a file.
std::string CAuxDocument::PathText() const { return GetDocumentSaved() ? ToUtf8(GetFilename()) : std::string(); }

bool CAuxDocument::OnNewDocument() {
    if (BusyFlag()) return false;
    if (!wxDocument::OnNewDocument()) return false;
    converted_ = false;
    if (!MakeNew()) return false;
    UpdateAllViews();
    return true;
}

bool CAuxDocument::OnOpenDocument(const wxString& file) {
    if (BusyFlag()) return false;
    const std::string path = ToUtf8(file);
    // The error_code form of exists never throws; a path that exists but is not a regular file,
    // such as a directory, gets its own message.
    if (!IsRegularFile(path)) {
        std::error_code error;
        ShowMessage(path + (std::filesystem::exists(path, error) ? " is not a regular file." : " not found."));
        return false;
    }
    bool converted = false;
    // Taken before the read: a write while it reads counts as a change.
    const std::optional<FileIdentity> identity = FileIdentityOf(path);
    {
        wxBusyCursor wait;
        if (!ReadFile(path, converted)) return false;
    }
    // Set only after a successful read, so a failed open leaves the document's state as it was.
    converted_ = converted;
    onDisk_.Remember(path, identity);
    SetFilename(file, true);
    SetDocumentSaved(true);
    // A converted file is offered for saving, in the current format.
    Modify(converted);
    UpdateAllViews();
    if (type_.readyText) SetStatusText(type_.readyText, 0);
    return true;
}

bool CAuxDocument::DoSaveDocument(const wxString& file) {
    if (BusyFlag()) return false;
    const std::string path = ToUtf8(file);
    // A file another program changed since the last read or write is refused unless the user
    // agrees; after the write the new identity is remembered and converted_ is cleared, so the
    // next Save goes to this file without asking for a name.
    if (!onDisk_.MayOverwrite(path)) return false;
    wxBusyCursor wait;
    if (!WriteFile(path)) return false;
    onDisk_.Remember(path);
    converted_ = false;
    return true;
}

bool CAuxDocument::OnSaveModified() {
    if (!IsModified()) return true;
    // The callback saves through the first view's Save handler, so a converted file is asked for a
    // new name, and it reports success only if the document ended unmodified.
    return SaveBeforeClosing(*this, PathText(), [this] {
        wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
        if (wxView* view = GetFirstView()) view->ProcessEventLocally(save);
        return !IsModified();
    });
}

void CAuxDocument::Transfer(bool push) {
    AuxTransfer transfer = MakeAuxTransfer(this);
    // The wrapper lives only until Transfer returns, so AuxPush and AuxPull must be done with the
    // runner by then; with no runner nothing is wrapped.
    std::unique_ptr<KindChoosingRunner> chooser;
    if (transfer.runner) {
        chooser = std::make_unique<KindChoosingRunner>(*transfer.runner,
                                                       [this, push](TransferKind& kind) { return ChooseTransferKind(push, kind); });
        transfer.runner = chooser.get();
    }
    const TransferKind kind = type_.transferKind;
    // A push is given the file and whether there are unsaved edits; a pull starts with no path and
    // both flags false.
    if (push)
        AuxPush(transfer, {kind, PathText(), IsModified(), type_.pushAnnounced});
    else
        AuxPull(transfer, {kind, {}, false, false});
}

void CAuxDocument::OnReadAll() { Transfer(false); }
void CAuxDocument::OnDumpAll() { Transfer(true); }

}  // namespace ferrolyn
