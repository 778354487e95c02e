#pragma once
// The Help button of a dialog asks the application's help command, as F1 in
// the main window does.
class wxDialog;

namespace ferrolyn {

// Binds the dialog's button buttonId to the help command of the main window
// the dialog belongs to (through any dialogs that opened it).
void BindHelpButton(wxDialog& dialog, int buttonId);

}  // namespace ferrolyn
