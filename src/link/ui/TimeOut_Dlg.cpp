/*
 * Shows the "Checking Online Connection..." box and drives an OnlineCheck from two timers. When
 * the dialog is initialised, StartTimers calls Begin. The start timer then waits until Busy is
 * false and calls Run once, while the tick timer polls Tick each second and ends the modal box
 * with OK once Tick returns true. RunUnshown does Begin and Run at once, with no box.
 */
#include "link/ui/TimeOut_Dlg.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace ferrolyn {

TimeOut_Dlg::TimeOut_Dlg(wxWindow* parent, OnlineCheck& check)
    : wxDialog(parent, wxID_ANY, "Dialog", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU),
      check_(check),
      start_(this, kStartTimerId),
      tick_(this, kTickTimerId) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Checking Online Connection..."), 0, wxALL | wxALIGN_CENTER, 30);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnStartTimer(); }, kStartTimerId);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTickTimer(); }, kTickTimerId);
    // Skip keeps the framework's own handling of the init event running alongside the timers.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        StartTimers();
    });
}

// Stopping here keeps a pending timer event from reaching a dialog that is being destroyed.
TimeOut_Dlg::~TimeOut_Dlg() {
    start_.Stop();
    tick_.Stop();
}

void TimeOut_Dlg::StartTimers() {
    check_.Begin();
    // The box is painted before the checks start.
    start_.Start(kStartDelayMs);
    tick_.Start(kTickMs);
}

void TimeOut_Dlg::OnStartTimer() {
    if (check_.Busy()) return;
    start_.Stop();
    check_.Run();
}

void TimeOut_Dlg::OnTickTimer() {
    if (!check_.Tick()) return;
    tick_.Stop();
    // A tick while the box is not modal only stops the timer, since EndModal applies only to a
    // modal run.
    if (IsModal()) EndModal(wxID_OK);
}

int TimeOut_Dlg::RunUnshown() {
    check_.Begin();
    check_.Run();
    return wxID_OK;
}

bool ShowOnlineCheckBox(OnlineCheck& check) {
    TimeOut_Dlg box(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, check);
    return box.ShowModal() == wxID_OK;
}

}  // namespace ferrolyn
