#pragma once
// Silent mode's one gate for windows that would wait for somebody: every
// modal window (the program's own boxes, the framework's message boxes and
// file choosers, any dialog's ShowModal) and every message of the
// framework's log is caught here before anything is shown. Its title and
// text go to standard output and it is answered as Enter or Escape would
// answer it, so no code path can leave a scripted run waiting at a window.
// Outside silent mode everything passes through unchanged.
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include <string>

namespace ferrolyn {

class SilentGate : public wxModalDialogHook {
public:
    // Registers the hook and puts the gate's log target in front of the
    // current one; both act only while ConsoleMode is set.
    SilentGate();
    ~SilentGate() override;
    SilentGate(const SilentGate&) = delete;
    SilentGate& operator=(const SilentGate&) = delete;

    // The line a silent run prints for the window: "<title>: <text>", or
    // the text alone when the title is the program's name or empty.
    static std::string LineOf(wxDialog& dialog);
    // What the window is answered with: a message box's default button
    // (Enter), any other dialog its Escape answer (Cancel), since nobody
    // filled it in.
    static int DefaultAnswer(wxDialog& dialog);

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    class Log;
    Log* log_ = nullptr;
};

}  // namespace ferrolyn
