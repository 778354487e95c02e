#include "views/ui/SelectionTransferUi.h"


#include "document/DocumentTransferHost.h"
#include "document/ui/DocumentLinkUi.h"
#include "shell/ui/CChildFrame.h"
#include "shell/ui/CConfigDocument.h"
#include "shell/ui/CMainFrame.h"
#include "views/SelectionTransfer.h"
#include "views/ui/CDirectoryView.h"

namespace ferrolyn {

namespace {

template <typename Run>
void RunWithHost(CDirectoryView& view, Run run) {
    wxDocument* doc = view.GetDocument();
    auto* linked = dynamic_cast<LinkedDocument*>(doc);
    if (!doc || !linked) return;
    CMainFrame* main = CMainFrame::Get();
    auto* config = dynamic_cast<CConfigDocument*>(doc);
    DocumentTransferHost host(linked->Link(), main ? &main->GetDictionary() : nullptr,
                              config ? config->ErrorLogKey() : nullptr);
    host.title = [doc] { return std::string(doc->GetUserReadableName().utf8_str()); };
    host.updateAllViews = [doc] { doc->UpdateAllViews(); };
    host.confirmWrites = [] {
        CMainFrame* frame = CMainFrame::Get();
        return frame && frame->Options().confirmWrites;
    };
    run(host, CaptureSelection(view));
}

}  // namespace

SelectionContext CaptureSelection(CDirectoryView& view) {
    SelectionContext s;
    if (CChildFrame* frame = view.Frame()) {
        s.directory = frame->GetSelectedDirectory();
        s.subdirectory = frame->GetSelectedSubdirectory();
        s.row = frame->GetSelectedRow();
    }
    if (view.Tree()) {
        const wxTreeItemId item = view.Tree()->GetSelection();
        if (item.IsOk()) s.item = view.BranchAt(item);
    }
    return s;
}

void PushTreeSelection(CDirectoryView& view) {
    RunWithHost(view, [](DocumentTransferHost& host, const SelectionContext& s) { PushSelection(host, s); });
}

void PullTreeSelection(CDirectoryView& view) {
    RunWithHost(view, [](DocumentTransferHost& host, const SelectionContext& s) { PullSelection(host, s); });
}

}  // namespace ferrolyn
