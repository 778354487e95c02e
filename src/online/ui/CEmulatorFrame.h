#pragma once
// The terminal's tabbed document window. It refuses to close while a line
// is still running (a wait lets window events through), so the terminal is
// never taken away under its own feet.
#include "base/ui/CMDIChildFrame.h"

namespace ferrolyn {

class CEmulatorView;

class CEmulatorFrame : public CMDIChildFrame {
public:
    CEmulatorFrame(wxDocument* doc, CEmulatorView* view, wxAuiMDIParentFrame* parent);

    bool Destroy() override;

private:
    void OnCloseWhileRunning(wxCloseEvent& event);

    CEmulatorView* view_;
};

}  // namespace ferrolyn
