#pragma once
// Stands in for the view until its window is built.
#include "shell/ui/CBasicView.h"

namespace ferrolyn {

class CEmulatorView : public CBasicView {
public:
    // A further window of a configuration document: closing it leaves the
    // document open.
    bool OnClose(bool) override { return true; }

private:
    wxDECLARE_DYNAMIC_CLASS(CEmulatorView);
};

}  // namespace ferrolyn
