#pragma once
// While a modal dialog runs, every other window of the program is disabled,
// drawn so, and kept under the dialog. The toolkit's modal grab alone lets
// the window manager raise a window the user clicks beside the dialog: it
// comes up with an active title and live-looking buttons, while what the
// user types still goes to the dialog hidden below it.
#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <vector>

class wxDialog;

namespace ferrolyn {

class ModalWindowGuard : public wxModalDialogHook, public wxEventFilter {
public:
    ModalWindowGuard();
    ~ModalWindowGuard() override;

    // The innermost modal dialog that runs, or null.
    wxDialog* Innermost() const;

    // Watches the other windows' activation (a filter rather than handlers
    // bound to each window, which would have to be unbound again).
    int FilterEvent(wxEvent& event) override;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    struct Level {
        wxWeakRef<wxDialog> dialog;
        std::vector<wxWeakRef<wxWindow>> disabled;
        wxWeakRef<wxWindow> focus;
    };
    // Once the dialog is up: every other shown window of the program is
    // disabled, and the dialog stacked over them.
    void DisableOthers(wxDialog* dialog);
    // The window manager keeps a dialog over its transient parent, so the
    // newest window it disabled becomes that parent.
    void StackOver(wxDialog* dialog);
    // A disabled window the user clicked came up: the dialog goes back over it.
    void OtherActivated(wxWindow* window);

    std::vector<Level> levels_;
};

}  // namespace ferrolyn
