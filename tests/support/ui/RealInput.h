#pragma once
// Real keys and clicks for window tests: they go through the display server
// (XTest) as a user's do, so what a modal window holds back stays held back.
#include <wx/dialog.h>
#include <wx/uiaction.h>

#include <functional>

// Pumps the event loop until ready() holds, at most ms milliseconds.
bool WaitUntil(const std::function<bool()>& ready, int ms = 2000);

// A click in the middle of a window as the screen shows it.
void ClickOn(wxUIActionSimulator& user, wxWindow* window);

// Shows the dialog modally; once it is on the screen, act runs inside its
// modal run. A dialog that act left open is cancelled. The dialog's result.
int RunModalWith(wxDialog& dialog, const std::function<void(wxUIActionSimulator& user)>& act);

// Makes the shown dialog the active window with the toolkit's focus in
// field, as the user's pointer does on a display without a window manager.
// True once keys typed go there.
bool ActivateOnField(wxUIActionSimulator& user, wxDialog& dialog, wxWindow* field);
