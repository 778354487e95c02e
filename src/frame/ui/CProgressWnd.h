#pragma once
// The modeless progress window of a long operation: a text line, a bar and
// Cancel. While one exists the program is busy (commands greyed, document
// windows and the main window cannot close, dropped files refused). The
// operation calls PumpMessages between its steps so the program stays alive
// and Cancel or Escape can end it.
//
// An operation may step thousands of times a second; repainting and
// yielding on every step would cost more than the work. The window keeps
// the latest text and position and shows them, and lets events run, at most
// once every kRepaintMs of its clock, so Cancel and Escape are still seen
// within two intervals.
#include <wx/dialog.h>

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "base/BusyCounter.h"
#include "base/Progress.h"
#include "base/ProgressState.h"

class wxGauge;
class wxStaticText;
class wxButton;
class wxTimer;
class wxEventFilter;

namespace ferrolyn {

class CProgressWnd : public IProgress {
public:
    static constexpr int64_t kRepaintMs = 50;

    // parent: the owner (null: the main frame). clock: what paces the
    // repaints and the pump.
    CProgressWnd(wxWindow* parent, const std::string& title, bool smooth, Clock& clock);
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
    // Lets waiting events run, unless it did so less than kRepaintMs ago.
    // modal: close and scroll requests for other windows are dropped
    // meanwhile, and focus returns to Cancel.
    void PumpMessages(bool cancelOnEscape, bool modal);
    // How many times the pump actually let events run.
    int Yields() const { return yields_; }
    bool IsCancelled() override { return cancelled_; }
    int GetUpper() const override { return state_.Upper(); }
    int GetPos() const override { return state_.Pos(); }

    void Cancel() { cancelled_ = true; }
    wxDialog* Window() const { return window_; }
    wxString Caption() const;
    // The latest text, shown by the next repaint.
    wxString Text() const;
    bool BarShown() const;
    // The bar's value as last painted.
    int BarValue() const;

    // The program's progress windows, pacing themselves on `clock`: what
    // the application context hands display-free operations.
    static ProgressFactory Factory(Clock& clock);

private:
    // Shows the latest text and position when kRepaintMs have passed since
    // the last time (always when forced).
    void Repaint(bool force);

    BusyGuard busy_;  // first: the busy state starts before the window
    ProgressState state_;
    std::string title_;
    bool cancelled_ = false;
    Clock& clock_;
    std::string latestText_;
    bool textDirty_ = false, barDirty_ = false, painted_ = false, pumped_ = false;
    int64_t lastPaint_ = 0, lastPump_ = 0;
    int yields_ = 0;
    wxDialog* window_ = nullptr;
    wxStaticText* text_ = nullptr;
    wxGauge* bar_ = nullptr;
    wxButton* cancel_ = nullptr;
    std::unique_ptr<wxTimer> repaintLater_;
    // Escape anywhere cancels while the window is up.
    std::unique_ptr<wxEventFilter> escape_;
};

}  // namespace ferrolyn
