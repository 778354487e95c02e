/*
 * Runs Push Selected and Pull Selected against the transfer host of a document's session, holding
 * the session's link for the whole run. RunWithHost finds the session, does nothing for a document
 * without one, and passes the host and selection to the action. For a push whose host is a
 * DocumentTransferHost, the host's progress factory is swapped for one that wraps each progress
 * window in BusyProgress, so the wait cursor lasts exactly as long as the window. The old factory
 * is put back when the push returns.
 */
#include "views/ui/SelectionTransferUi.h"

#include <wx/docview.h>
#include <wx/utils.h>

#include "document/DocumentTransferHost.h"
#include "base/Progress.h"
#include "document/ui/DocumentLinkUi.h"
#include "base/ui/CConfigDocBase.h"
#include "views/SelectionTransfer.h"

namespace ferrolyn {

namespace {

// The progress window with the wait cursor for as long as it lives.
class BusyProgress : public IProgress {
public:
    explicit BusyProgress(std::unique_ptr<IProgress> inner) : inner_(std::move(inner)) {}
    void SetRange(int lower, int upper) override { inner_->SetRange(lower, upper); }
    void SetPos(int pos) override { inner_->SetPos(pos); }
    void OffsetPos(int delta) override { inner_->OffsetPos(delta); }
    void SetStep(int step) override { inner_->SetStep(step); }
    void StepIt() override { inner_->StepIt(); }
    void SetText(const std::string& text) override { inner_->SetText(text); }
    void PumpMessages() override { inner_->PumpMessages(); }
    bool IsCancelled() override { return inner_->IsCancelled(); }
    int GetUpper() const override { return inner_->GetUpper(); }
    int GetPos() const override { return inner_->GetPos(); }

private:
    // Declared before inner_, so the cursor turns busy first and is released last. Members are
    // destroyed in reverse order, so the inner window goes away before the cursor.
    wxBusyCursor cursor_;
    std::unique_ptr<IProgress> inner_;
};

template <typename Run>
void RunWithHost(wxDocument* doc, const SelectionContext& selection, Run run) {
    ConfigSession* session = SessionOf(doc);
    if (!session) return;
    // Held as a local, so it spans the whole call to run.
    const DocumentLink::Use use(session->Link());
    run(session->TransferHost(), selection);
}

}  // namespace

void PushTreeSelection(wxDocument* doc, const SelectionContext& selection) {
    RunWithHost(doc, selection, [](TransferAllHost& host, const SelectionContext& s) {
        // The wait cursor stays for as long as the progress window does.
        auto* document = dynamic_cast<DocumentTransferHost*>(&host);
        // Any other kind of host pushes with its own progress, without the wait cursor.
        if (!document) {
            PushSelection(host, s);
            return;
        }
        // Restore's destructor puts the saved factory back when this lambda leaves, also on
        // unwinding, so the busy wrapper never stays installed after the push.
        struct Restore {
            DocumentTransferHost& host;
            std::function<std::unique_ptr<IProgress>(const std::string&)> previous;
            ~Restore() { host.createProgress = std::move(previous); }
        } restore{*document, document->createProgress};
        // The replacement captures restore by reference and builds each window with the saved
        // previous factory, so windows are not wrapped twice. It is valid only while restore
        // lives, which Restore's destructor ensures by replacing it.
        document->createProgress = [&restore](const std::string& caption) -> std::unique_ptr<IProgress> {
            return std::make_unique<BusyProgress>(MakeProgress(restore.previous, caption));
        };
        PushSelection(host, s);
    });
}

void PullTreeSelection(wxDocument* doc, const SelectionContext& selection) {
    RunWithHost(doc, selection, [](TransferAllHost& host, const SelectionContext& s) { PullSelection(host, s); });
}

}  // namespace ferrolyn
