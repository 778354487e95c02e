/*
 * Gives a basic view its window: a tabbed child of the main frame holding one panel that the
 * frame's sizer stretches to fill it.
 */
#include "frame/ui/CBasicView.h"

#include <wx/panel.h>
#include <wx/sizer.h>

#include "frame/ui/CFerrolynDocTemplate.h"
#include "base/ui/CMDIChildFrame.h"
#include "frame/ui/CMainFrame.h"

namespace ferrolyn {

bool CBasicView::OnCreate(wxDocument* doc, long) {
    CMainFrame* main = FrameOf(doc);
    // Without a main frame that has a native window no child frame can be made, so creating the
    // view fails.
    if (!main || !main->GetHandle()) return false;
    frame_ = new CMDIChildFrame(doc, this, main);
    panel_ = new wxPanel(frame_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    return true;
}

}  // namespace ferrolyn
