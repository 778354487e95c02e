#pragma once
// While a modal window runs, every other window of the program is disabled,
// drawn so, and kept under it. The toolkit's modal grab alone lets the
// window manager raise a window the user clicks beside the dialog: it comes
// up with an active title and live-looking buttons, while what the user
// types still goes to the dialog hidden below it. Message boxes count as
// modal windows here though they run the toolkit's own dialog loop, where
// the framework does not call them modal.
#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/window.h>

#include <memory>
#include <vector>

class wxDialog;

namespace ferrolyn {

// The window a dialog opening now belongs to: the program's window the user
// works in (the one holding the keyboard focus), else the main window.
wxWindow* OpeningWindow();

// The window of the program that holds the toolkit's keyboard focus within
// top (a window keeps its focused child while another one is active), or
// null.
wxWindow* FocusWithin(wxWindow* top);

class ModalWindowGuard : public wxModalDialogHook, public wxEventFilter {
public:
    ModalWindowGuard();
    ~ModalWindowGuard() override;

    // The innermost modal window that runs, or null.
    wxDialog* Innermost() const;

    // Watches the other windows' activation (a filter rather than handlers
    // bound to each window, which would have to be unbound again).
    int FilterEvent(wxEvent& event) override;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    struct Level;
    Level* LevelOf(wxDialog* dialog);
    // Once the dialog is up: every other shown window of the program is
    // disabled, and the dialog stacked over the window that opened it.
    void DisableOthers(Level& level);
    // A disabled window the user clicked came up: the dialog goes back over it.
    void OtherActivated(wxWindow* window);

    std::vector<std::unique_ptr<Level>> levels_;
};

}  // namespace ferrolyn
