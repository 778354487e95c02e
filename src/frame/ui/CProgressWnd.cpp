#include "frame/ui/CProgressWnd.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "platform/ui/WxText.h"

namespace ferrolyn {

namespace {

bool IsEscape(wxEvent& event) {
    const wxEventType t = event.GetEventType();
    return (t == wxEVT_CHAR || t == wxEVT_CHAR_HOOK || t == wxEVT_KEY_DOWN) &&
           static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE;
}

bool IsModalDialog(wxWindow* w) {
    auto* d = wxDynamicCast(w ? wxGetTopLevelParent(w) : nullptr, wxDialog);
    return d && d->IsModal();
}

// What the pump lets through while an operation runs: Escape anywhere
// cancels; in a modal pump, close and scroll requests for windows other than
// the progress window are dropped (a modal dialog the operation itself
// shows keeps working).
class PumpFilter : public wxEventFilter {
public:
    PumpFilter(CProgressWnd& owner, bool cancelOnEscape, bool modal)
        : owner_(owner), cancelOnEscape_(cancelOnEscape), modal_(modal) {
        wxEvtHandler::AddFilter(this);
    }
    ~PumpFilter() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        const wxEventType t = event.GetEventType();
        if (cancelOnEscape_ && IsEscape(event)) owner_.Cancel();
        if (modal_ && (t == wxEVT_CLOSE_WINDOW || IsScroll(t))) {
            auto* w = wxDynamicCast(event.GetEventObject(), wxWindow);
            if (!IsOurs(w) && !IsModalDialog(w)) return Event_Ignore;
        }
        return Event_Skip;
    }

private:
    static bool IsScroll(wxEventType t) {
        return t == wxEVT_SCROLLWIN_TOP || t == wxEVT_SCROLLWIN_BOTTOM || t == wxEVT_SCROLLWIN_LINEUP ||
               t == wxEVT_SCROLLWIN_LINEDOWN || t == wxEVT_SCROLLWIN_PAGEUP || t == wxEVT_SCROLLWIN_PAGEDOWN ||
               t == wxEVT_SCROLLWIN_THUMBTRACK || t == wxEVT_SCROLLWIN_THUMBRELEASE;
    }
    bool IsOurs(wxWindow* w) const {
        for (; w; w = w->GetParent())
            if (w == owner_.Window()) return true;
        return false;
    }

    CProgressWnd& owner_;
    bool cancelOnEscape_;
    bool modal_;
};

// Escape cancels for as long as the window is up, not only while its own
// pump runs: an operation that waits on its controller lets events through
// the clock's pump, and the window never takes the focus from the window
// the user was in. A box the operation shows keeps its own Escape.
class EscapeFilter : public wxEventFilter {
public:
    explicit EscapeFilter(CProgressWnd& owner) : owner_(owner) { wxEvtHandler::AddFilter(this); }
    ~EscapeFilter() override { wxEvtHandler::RemoveFilter(this); }
    EscapeFilter(const EscapeFilter&) = delete;
    EscapeFilter& operator=(const EscapeFilter&) = delete;

    int FilterEvent(wxEvent& event) override {
        if (IsEscape(event) && !IsModalDialog(wxDynamicCast(event.GetEventObject(), wxWindow))) owner_.Cancel();
        return Event_Skip;
    }

private:
    CProgressWnd& owner_;
};

}  // namespace

CProgressWnd::CProgressWnd(wxWindow* parent, const std::string& title, bool smooth, Clock& clock)
    : title_(title), clock_(clock) {
    // The application's main window, which it made its top window.
    if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
    if (parent && !parent->GetHandle()) parent = nullptr;
    if (!wxTheApp) return;
    // Failing to create the window leaves a silent object that still holds
    // the busy state until it is destroyed.
    window_ = new wxDialog(parent, wxID_ANY, ToWx(title), wxDefaultPosition, wxDefaultSize, wxCAPTION);
    window_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    window_->SetCursor(wxCursor(wxCURSOR_ARROWWAIT));
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    window_->SetFont(font);

    text_ = new wxStaticText(window_, 11, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxALIGN_LEFT | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    int lineHeight = window_->GetTextExtent("M").y;
    text_->SetMinSize(wxSize(390, lineHeight * 4));
    bar_ = new wxGauge(window_, 12, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | (smooth ? wxGA_SMOOTH : 0));
    cancel_ = new wxButton(window_, wxID_CANCEL, "Cancel");
    // The Cancel button (and Escape, which presses it) only marks the
    // operation cancelled; the operation ends the window.
    cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancelled_ = true; });
    window_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        cancelled_ = true;
        if (e.CanVeto()) e.Veto();
    });

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(bar_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    row->Add(cancel_, 0, wxALIGN_CENTER_VERTICAL);
    auto* col = new wxBoxSizer(wxVERTICAL);
    col->Add(text_, 0, wxEXPAND | wxALL, 10);
    col->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    window_->SetSizerAndFit(col);
    bar_->Hide();  // shown once a range is set
    // The timer handles its own event, at once when it fires: nothing is
    // left queued for the window, which outlives this object until idle time.
    repaintLater_ = std::make_unique<wxTimer>();
    repaintLater_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Repaint(true); });
    window_->Layout();
    window_->CentreOnParent();
    window_->ShowWithoutActivating();
    window_->Update();
    escape_ = std::make_unique<EscapeFilter>(*this);
}

CProgressWnd::~CProgressWnd() {
    escape_.reset();
    if (window_) {
        repaintLater_.reset();
        window_->Destroy();
        window_ = nullptr;
    }
    // busy_ ends after the window has gone.
}

void CProgressWnd::SetRange(int lower, int upper, int step) {
    state_.SetRange(lower, upper);
    state_.SetStep(step);
    if (!window_) return;
    if (state_.BarVisible()) {
        bar_->SetRange(std::max(1, upper - lower));
        bar_->Show();
        barDirty_ = true;
    } else {
        bar_->Hide();
    }
    window_->Layout();
}

int CProgressWnd::SetPosition(int pos) {
    std::optional<std::string> caption;
    int previous = state_.SetPos(pos, title_, &caption);
    if (!window_) return previous;
    // The caption changes at most once a percent: cheap enough to show at once.
    if (caption) window_->SetTitle(ToWx(*caption));
    barDirty_ = true;
    Repaint(false);
    return previous;
}

void CProgressWnd::SetText(const std::string& text) {
    latestText_ = CutProgressText(text);
    if (!window_) return;
    textDirty_ = true;
    Repaint(false);
}

void CProgressWnd::Repaint(bool force) {
    if (!window_ || (!textDirty_ && !barDirty_)) return;
    const int64_t now = clock_.NowMs();
    if (!force && painted_ && now - lastPaint_ < kRepaintMs) {
        // Shown later even if no step or pump comes meanwhile (a long wait
        // for the controller that only the event loop's yields fill).
        if (!repaintLater_->IsRunning()) repaintLater_->StartOnce(static_cast<int>(kRepaintMs));
        return;
    }
    painted_ = true;
    lastPaint_ = now;
    if (textDirty_) text_->SetLabel(ToWx(latestText_));
    if (barDirty_) {
        int range = bar_->GetRange();
        int value = state_.Pos() - state_.Lower();
        bar_->SetValue(value < 0 ? 0 : (value > range ? range : value));
    }
    textDirty_ = barDirty_ = false;
    window_->Update();
}

void CProgressWnd::PumpMessages(bool cancelOnEscape, bool modal) {
    if (!window_ || !wxTheApp || cancelled_) return;
    const int64_t now = clock_.NowMs();
    if (pumped_ && now - lastPump_ < kRepaintMs) return;
    pumped_ = true;
    lastPump_ = now;
    ++yields_;
    Repaint(true);
    PumpFilter filter(*this, cancelOnEscape, modal);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop) {
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    } else {
        wxTheApp->ProcessPendingEvents();
    }
    if (modal && window_ && cancel_ && wxWindow::FindFocus() != cancel_ && window_->IsActive()) cancel_->SetFocus();
}

wxString CProgressWnd::Caption() const { return window_ ? window_->GetTitle() : wxString(); }
wxString CProgressWnd::Text() const { return window_ ? ToWx(latestText_) : wxString(); }
bool CProgressWnd::BarShown() const { return bar_ && bar_->IsShown(); }
int CProgressWnd::BarValue() const { return bar_ ? bar_->GetValue() : 0; }

ProgressFactory CProgressWnd::Factory(Clock& clock) {
    return [&clock](const std::string& caption) -> std::unique_ptr<IProgress> {
        return std::make_unique<CProgressWnd>(nullptr, caption, true, clock);
    };
}

}  // namespace ferrolyn
