#pragma once
// Drives the program's modal file-transfer dialog from a window test: the
// act runs once the dialog's own loop is up, and the dialog is ended if the
// act left it open, so a fault fails the test instead of hanging it.
#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "frame/ui/CMainFrame.h"
#include "transfer/ui/CFileTransferDlg.h"

namespace ferrolyn::test {

inline CFileTransferDlg* ModalTransferDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dlg = dynamic_cast<CFileTransferDlg*>(w); dlg && dlg->IsModal()) return dlg;
    return nullptr;
}

// Until the dialog is up the call posts itself again, a bounded number of
// times.
inline void WhenTransferDialogShown(std::function<void(CFileTransferDlg&)> act, bool& seen, int tries = 2000) {
    wxTheApp->CallAfter([act, &seen, tries] {
        CFileTransferDlg* dlg = ModalTransferDialog();
        if (!dlg) {
            if (tries > 0) WhenTransferDialogShown(act, seen, tries - 1);
            return;
        }
        seen = true;
        act(*dlg);
        if (dlg->IsModal()) dlg->EndModal(wxID_CANCEL);
    });
}

// A document's Pull All or Push All (command) from its own window, through
// the program's transfer dialog: Start pressed, a pull saved at `pulled`.
// True when the dialog came up.
inline bool TransferThroughTheDialog(CMainFrame& frame, wxView& view, int command, const std::string& pulled = {}) {
    if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(view.GetFrame())) child->Activate();
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
    bool seen = false;
    WhenTransferDialogShown(
        [pulled](CFileTransferDlg& dlg) {
            if (!pulled.empty()) dlg.PathCtrl()->ChangeValue(wxString::FromUTF8(pulled));
            dlg.Start();
        },
        seen);
    return frame.DispatchCommand(command) && seen;
}

}  // namespace ferrolyn::test
