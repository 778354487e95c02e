#include "base/ui/DialogHelp.h"

#include <wx/dialog.h>

#include "resources/CommandIds.h"

namespace ferrolyn {

void BindHelpButton(wxDialog& dialog, int buttonId) {
    dialog.Bind(
        wxEVT_BUTTON,
        [&dialog](wxCommandEvent&) {
            // A dialog keeps its commands to itself: the main window, past
            // the dialogs that opened this one, handles help.
            wxWindow* owner = dialog.GetParent();
            while (owner && (!owner->IsTopLevel() || wxDynamicCast(owner, wxDialog))) owner = owner->GetParent();
            if (!owner) return;
            wxCommandEvent help(wxEVT_MENU, ID_HELP);
            help.SetEventObject(&dialog);
            owner->GetEventHandler()->ProcessEvent(help);
        },
        buttonId);
}

}  // namespace ferrolyn
