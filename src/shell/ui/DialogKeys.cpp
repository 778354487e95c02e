/*
 * Makes the button with id defaultButton the default when it is a wxButton, then focuses
 * firstField if one is given.
 */
#include "shell/ui/DialogKeys.h"

#include <wx/button.h>
#include <wx/dialog.h>

namespace ferrolyn {

void SetDialogKeys(wxDialog& dialog, wxWindow* firstField, int defaultButton) {
    if (auto* button = wxDynamicCast(dialog.FindWindow(defaultButton), wxButton)) button->SetDefault();
    if (firstField) firstField->SetFocus();
}

}  // namespace ferrolyn
