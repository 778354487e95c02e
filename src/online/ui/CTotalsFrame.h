#pragma once
// The totals window's tabbed document frame. Like every document frame it
// refuses to close while a progress window runs, so the reading never loses
// its window.
#include "base/ui/CMDIChildFrame.h"

namespace ferrolyn {

class CTotalsFrame : public CMDIChildFrame {
public:
    static constexpr int kHelpContext = 150;

    CTotalsFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent) : CMDIChildFrame(doc, view, parent) {}

    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int context) { helpContext_ = context; }

private:
    int helpContext_ = kHelpContext;
};

}  // namespace ferrolyn
