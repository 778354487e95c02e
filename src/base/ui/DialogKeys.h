#pragma once
// Enter presses a dialog's default button, and the dialog opens with the
// keyboard focus on its first field, where the user starts typing. The
// framework's standard button row puts the focus on OK instead, and a row of
// buttons of a dialog's own has no default button at all.
#include <wx/defs.h>

class wxDialog;
class wxWindow;

namespace ferrolyn {

// Makes defaultButton the dialog's default button (a text field without
// Enter of its own presses it) and gives firstField the focus.
void SetDialogKeys(wxDialog& dialog, wxWindow* firstField, int defaultButton = wxID_OK);

}  // namespace ferrolyn
