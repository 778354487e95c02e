#include "base/ui/CMDIChildFrame.h"

#include "base/BusyCounter.h"

namespace ferrolyn {

CMDIChildFrame::CMDIChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title) {
    Create(doc, view, parent, wxID_ANY, title.empty() && doc ? doc->GetUserReadableName() : title);
    // Bound after the base's own close handler, so it is asked first.
    Bind(wxEVT_CLOSE_WINDOW, &CMDIChildFrame::OnCloseRequest, this);
}

void CMDIChildFrame::OnCloseRequest(wxCloseEvent& event) {
    if (BusyFlag() && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

}  // namespace ferrolyn
