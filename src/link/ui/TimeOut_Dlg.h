#pragma once
// The small modal box "Checking Online Connection..." that runs an online
// check from its first timer and ends itself from its second.
#include <wx/dialog.h>
#include <wx/timer.h>

#include "link/OnlineCheck.h"
#include "base/ui/SelfEndingDialog.h"

namespace ferrolyn {

class TimeOut_Dlg : public wxDialog, public SelfEndingDialog {
public:
    static constexpr int kStartTimerId = 1;
    static constexpr int kTickTimerId = 2;
    static constexpr int kStartDelayMs = 250;
    static constexpr int kTickMs = 1000;

    TimeOut_Dlg(wxWindow* parent, OnlineCheck& check);
    ~TimeOut_Dlg() override;

    // Starts the timers; called when the box is shown.
    void StartTimers();
    void OnStartTimer();
    void OnTickTimer();
    // Runs the checks at once, without the box (a silent run): what the
    // timers would have done, ending with OK.
    int RunUnshown() override;

private:
    OnlineCheck& check_;
    wxTimer start_;
    wxTimer tick_;
};

// An OnlineCheckRunner: shows the box modally over the application's window
// and tells whether it ended with OK.
bool ShowOnlineCheckBox(OnlineCheck& check);

}  // namespace ferrolyn
