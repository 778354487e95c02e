#include "online/ui/CEmulatorFrame.h"

#include "online/ui/CEmulatorView.h"

namespace ferrolyn {

CEmulatorFrame::CEmulatorFrame(wxDocument* doc, CEmulatorView* view, wxAuiMDIParentFrame* parent)
    : CMDIChildFrame(doc, view, parent), view_(view) {
    // Bound last, so it is asked before the busy check and the framework.
    Bind(wxEVT_CLOSE_WINDOW, &CEmulatorFrame::OnCloseWhileRunning, this);
}

void CEmulatorFrame::OnCloseWhileRunning(wxCloseEvent& event) {
    if (event.CanVeto() && view_ && view_->IsRunning()) {
        event.Veto();
        return;
    }
    event.Skip();
}

}  // namespace ferrolyn
