#pragma once
// The modeless progress window of a long operation: a text line, a bar and
// Cancel. While one exists the program is busy (commands greyed, document
// windows and the main window cannot close, dropped files refused). The
// operation calls PumpMessages between its steps so the program stays alive
// and Cancel or Escape can end it.
#include <wx/dialog.h>

#include <memory>
#include <string>

#include "shell/BusyCounter.h"
#include "shell/Progress.h"
#include "shell/ProgressState.h"

class wxGauge;
class wxStaticText;
class wxButton;

namespace ferrolyn {

class CProgressWnd : public IProgress {
public:
    // parent: the owner (null: the main frame).
    CProgressWnd(wxWindow* parent, const std::string& title, bool smooth = true);
    ~CProgressWnd() override;
    CProgressWnd(const CProgressWnd&) = delete;
    CProgressWnd& operator=(const CProgressWnd&) = delete;

    void SetRange(int lower, int upper) override { SetRange(lower, upper, state_.Step()); }
    void SetRange(int lower, int upper, int step);
    void SetPos(int pos) override { SetPosition(pos); }
    // Returns the previous position.
    int SetPosition(int pos);
    void OffsetPos(int delta) override { SetPosition(state_.Pos() + delta); }
    void SetStep(int step) override { state_.SetStep(step); }
    void StepIt() override { SetPosition(state_.Pos() + state_.Step()); }
    void SetText(const std::string& text) override;
    void PumpMessages() override { PumpMessages(true, true); }
    // Lets waiting events run. modal: close and scroll requests for other
    // windows are dropped meanwhile, and focus returns to Cancel.
    void PumpMessages(bool cancelOnEscape, bool modal);
    bool IsCancelled() override { return cancelled_; }
    int GetUpper() const override { return state_.Upper(); }
    int GetPos() const override { return state_.Pos(); }

    void Cancel() { cancelled_ = true; }
    wxDialog* Window() const { return window_; }
    wxString Caption() const;
    wxString Text() const;
    bool BarShown() const;

    // Installs the factory through which display-free operations create
    // their progress window.
    static void InstallFactory();

private:
    BusyGuard busy_;  // first: the busy state starts before the window
    ProgressState state_;
    std::string title_;
    bool cancelled_ = false;
    wxDialog* window_ = nullptr;
    wxStaticText* text_ = nullptr;
    wxGauge* bar_ = nullptr;
    wxButton* cancel_ = nullptr;
};

}  // namespace ferrolyn
