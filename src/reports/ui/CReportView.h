#pragma once
// Stands in for the view until its window is built.
#include "shell/ui/CBasicView.h"

namespace ferrolyn {

class CReportView : public CBasicView {
public:
    // The placeholder's window is a plain tabbed document window.

private:
    wxDECLARE_DYNAMIC_CLASS(CReportView);
};

}  // namespace ferrolyn
