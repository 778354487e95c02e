#include "RealInput.h"

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>

bool WaitUntil(const std::function<bool()>& ready, int ms) {
    for (int waited = 0; waited < ms && !ready(); waited += 10) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return ready();
}

void ClickOn(wxUIActionSimulator& user, wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    user.MouseMove(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    user.MouseClick();
    WaitUntil([] { return false; }, 150);
}

int RunModalWith(wxDialog& dialog, const std::function<void(wxUIActionSimulator& user)>& act) {
    // Timers fire inside any run of the event loop, the dialog's own too.
    wxTimer start, end;
    start.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (WaitUntil([&] { return dialog.IsShownOnScreen(); })) {
            wxUIActionSimulator user;
            act(user);
        }
        // Whatever run act started (a window it opened) is over before this.
        end.StartOnce(50);
    });
    end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    start.StartOnce(50);
    return dialog.ShowModal();
}
