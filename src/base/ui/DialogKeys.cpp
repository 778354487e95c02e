#include "base/ui/DialogKeys.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/weakref.h>

namespace ferrolyn {

void SetDialogKeys(wxDialog& dialog, wxWindow* firstField, int defaultButton) {
    if (auto* button = wxDynamicCast(dialog.FindWindow(defaultButton), wxButton)) button->SetDefault();
    if (!firstField) return;
    firstField->SetFocus();
    // A field that takes the focus through a part of its own (a choice's
    // button) takes it only once it is on the screen: before, the toolkit
    // leaves the focus where the button row put it, on OK.
    wxWeakRef<wxWindow> field(firstField);
    dialog.Bind(wxEVT_INIT_DIALOG, [field](wxInitDialogEvent& event) {
        event.Skip();
        if (field && field->IsEnabled()) field->SetFocus();
    });
}

}  // namespace ferrolyn
