#include "base/ui/ModalWindowGuard.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <utility>

namespace ferrolyn {

namespace {

// The toolkit draws only its own controls greyed in a disabled window; the
// ribbon and the lists and trees draw themselves. The whole content is drawn
// faded instead, so that the user sees the window cannot be used.
void ShowInactive(wxWindow* top, bool inactive) {
    GtkWidget* handle = top ? top->GetHandle() : nullptr;
    GtkWidget* content = handle && GTK_IS_BIN(handle) ? gtk_bin_get_child(GTK_BIN(handle)) : nullptr;
    if (content) gtk_widget_set_opacity(content, inactive ? 0.55 : 1.0);
}

bool IsWithin(wxWindow* window, wxWindow* ancestor) {
    for (wxWindow* w = window; w; w = w->GetParent())
        if (w == ancestor) return true;
    return false;
}

// Whether the dialog is on the screen in its modal run. A message box runs
// the toolkit's own dialog loop, which the framework does not count as
// modal: its window being shown is what says so.
bool IsUp(wxDialog* dialog) {
    if (!dialog) return false;
    if (dialog->IsModal()) return true;
    GtkWidget* handle = dialog->GetHandle();
    return handle && gtk_widget_get_visible(handle);
}

}  // namespace

wxWindow* FocusWithin(wxWindow* top) {
    GtkWidget* handle = top ? top->GetHandle() : nullptr;
    GtkWidget* focused = handle && GTK_IS_WINDOW(handle) ? gtk_window_get_focus(GTK_WINDOW(handle)) : nullptr;
    if (!focused) return nullptr;
    wxWindow* holder = top;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (wxWindow* child : holder->GetChildren()) {
            GtkWidget* widget = child->GetHandle();
            if (child->IsTopLevel() || !widget || (widget != focused && !gtk_widget_is_ancestor(focused, widget)))
                continue;
            holder = child;
            deeper = true;
            break;
        }
    }
    return holder == top ? nullptr : holder;
}

namespace {

// A disabled window's focused control, kept alive until the window is
// enabled again.
class HeldWidget {
public:
    explicit HeldWidget(GtkWidget* widget) : widget_(widget) {
        if (widget_) g_object_ref(widget_);
    }
    ~HeldWidget() {
        if (widget_) g_object_unref(widget_);
    }
    HeldWidget(HeldWidget&& other) noexcept : widget_(std::exchange(other.widget_, nullptr)) {}
    HeldWidget(const HeldWidget&) = delete;
    HeldWidget& operator=(const HeldWidget&) = delete;
    HeldWidget& operator=(HeldWidget&&) = delete;
    GtkWidget* get() const { return widget_; }

private:
    GtkWidget* widget_;
};

struct DisabledWindow {
    wxWeakRef<wxWindow> window;
    HeldWidget focus;
};

// The window enabled again, drawn so, with its focused control back. The
// toolkit drops a window's focused control when it is disabled: without it,
// what the user types once back in that window (a click on its title bar)
// would reach nothing.
void Restore(DisabledWindow& d) {
    if (!d.window) return;
    d.window->Enable();
    ShowInactive(d.window.get(), false);
    auto* top = GTK_IS_WINDOW(d.window->GetHandle()) ? GTK_WINDOW(d.window->GetHandle()) : nullptr;
    GtkWidget* held = d.focus.get();
    if (top && held && !gtk_window_get_focus(top) && gtk_widget_get_toplevel(held) == GTK_WIDGET(top) &&
        gtk_widget_is_sensitive(held))
        gtk_window_set_focus(top, held);
}

}  // namespace

namespace {

// A window that may go while a dialog opened over it is still up (a
// collapsed ribbon panel's popup, which goes as soon as it loses the focus)
// says so with the framework's transient style: a dialog is never put over it.
bool MayOwnDialogs(wxWindow* top) {
    return top && top->IsShown() && top->IsEnabled() && !top->IsBeingDeleted() &&
           !top->HasExtraStyle(wxWS_EX_TRANSIENT);
}

}  // namespace

wxWindow* OpeningWindow() {
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* top = focus ? wxGetTopLevelParent(focus) : nullptr;
    if (MayOwnDialogs(top)) return top;
    // The keyboard focus is not the program's (no window manager gave it
    // any), or it is in a window that cannot hold a dialog: the window the
    // toolkit has as the active one.
    for (wxWindow* w : wxTopLevelWindows) {
        GtkWidget* handle = w->GetHandle();
        if (MayOwnDialogs(w) && handle && GTK_IS_WINDOW(handle) && gtk_window_is_active(GTK_WINDOW(handle)))
            return w;
    }
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

struct ModalWindowGuard::Level {
    wxWeakRef<wxDialog> dialog;
    // The window the dialog belongs to: it stays over it.
    wxWeakRef<wxWindow> opener;
    std::vector<DisabledWindow> disabled;
    // The user's place, given back when the dialog goes.
    wxWeakRef<wxWindow> focus;
    bool shown = false;
};

ModalWindowGuard::ModalWindowGuard() {
    Register();
    wxEvtHandler::AddFilter(this);
}

ModalWindowGuard::~ModalWindowGuard() {
    wxEvtHandler::RemoveFilter(this);
    // Windows left disabled by a run that never ended come back usable.
    while (!levels_.empty()) {
        for (DisabledWindow& d : levels_.back()->disabled) Restore(d);
        levels_.pop_back();
    }
}

wxDialog* ModalWindowGuard::Innermost() const {
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level)
        if ((*level)->dialog) return (*level)->dialog.get();
    return nullptr;
}

ModalWindowGuard::Level* ModalWindowGuard::LevelOf(wxDialog* dialog) {
    for (const std::unique_ptr<Level>& level : levels_)
        if (level->dialog == dialog) return level.get();
    return nullptr;
}

int ModalWindowGuard::Enter(wxDialog* dialog) {
    // A level whose dialog never ran (another hook answered it, as silent
    // mode does) has nothing disabled and is dropped.
    levels_.erase(std::remove_if(levels_.begin(), levels_.end(),
                                 [](const std::unique_ptr<Level>& l) {
                                     return !l->dialog || (!l->shown && !IsUp(l->dialog.get()));
                                 }),
                  levels_.end());
    auto level = std::make_unique<Level>();
    level->dialog = dialog;
    wxWindow* parent = dialog->GetParent() ? wxGetTopLevelParent(dialog->GetParent()) : nullptr;
    level->opener = parent && parent != dialog && parent->IsShown() ? parent : OpeningWindow();
    // The user's place. A dialog that gave its first field the focus before
    // it came up is said to hold the focus already: the place is then the
    // focused window of the one it comes up over.
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || IsWithin(focus, dialog)) focus = FocusWithin(dialog->GetParentForModalDialog());
    level->focus = focus;
    levels_.push_back(std::move(level));
    // Done once the dialog's own run has shown it: a dialog that never runs
    // leaves every window as it was.
    wxWeakRef<wxDialog> shown(dialog);
    dialog->CallAfter([this, shown] {
        Level* up = shown && IsUp(shown.get()) ? LevelOf(shown.get()) : nullptr;
        if (up && !up->shown) DisableOthers(*up);
    });
    return wxID_NONE;
}

void ModalWindowGuard::DisableOthers(Level& level) {
    wxDialog* dialog = level.dialog.get();
    level.shown = true;
    for (wxWindow* w : wxTopLevelWindows) {
        // Windows the dialog owns (its own find window) stay usable.
        if (w == dialog || IsWithin(w, dialog) || !w->IsShown() || !w->IsEnabled()) continue;
        GtkWidget* handle = w->GetHandle();
        GtkWidget* focused = handle && GTK_IS_WINDOW(handle) ? gtk_window_get_focus(GTK_WINDOW(handle)) : nullptr;
        level.disabled.push_back(DisabledWindow{w, HeldWidget(focused)});
        w->Disable();
        ShowInactive(w, true);
    }
    // The window manager keeps a dialog over the window it is transient
    // for: that is the window it belongs to, never one that merely happens
    // to be newer.
    GtkWidget* own = dialog->GetHandle();
    GtkWidget* under = level.opener && !IsWithin(level.opener.get(), dialog) ? level.opener->GetHandle() : nullptr;
    if (own && under && GTK_IS_WINDOW(own) && GTK_IS_WINDOW(under) &&
        gtk_window_get_transient_for(GTK_WINDOW(own)) != GTK_WINDOW(under))
        gtk_window_set_transient_for(GTK_WINDOW(own), GTK_WINDOW(under));
}

void ModalWindowGuard::Exit(wxDialog* dialog) {
    auto it = std::find_if(levels_.begin(), levels_.end(),
                           [dialog](const std::unique_ptr<Level>& l) { return l->dialog == dialog; });
    if (it == levels_.end()) return;
    std::unique_ptr<Level> level = std::move(*it);
    levels_.erase(it);
    for (DisabledWindow& d : level->disabled) Restore(d);
    // The user's place comes back when the dialog goes.
    wxWindow* now = wxWindow::FindFocus();
    if (level->focus && level->focus->IsEnabled() && (!now || IsWithin(now, dialog))) level->focus->SetFocus();
}

int ModalWindowGuard::FilterEvent(wxEvent& event) {
    if (event.GetEventType() == wxEVT_ACTIVATE && !levels_.empty() && static_cast<wxActivateEvent&>(event).GetActive())
        OtherActivated(wxDynamicCast(event.GetEventObject(), wxWindow));
    return Event_Skip;
}

void ModalWindowGuard::OtherActivated(wxWindow* window) {
    wxDialog* top = Innermost();
    if (!window || !top || !IsUp(top) || window == top) return;
    bool disabled = false;
    for (const std::unique_ptr<Level>& level : levels_)
        for (const DisabledWindow& d : level->disabled)
            if (d.window == window) disabled = true;
    if (!disabled) return;
    // The grab gives the keys to the dialog anyway: it goes back on top and
    // takes the focus, as the user sees it.
    wxWeakRef<wxDialog> raise(top);
    top->CallAfter([raise] {
        if (!raise || !IsUp(raise.get())) return;
        if (GtkWidget* handle = raise->GetHandle(); handle && GTK_IS_WINDOW(handle))
            gtk_window_present(GTK_WINDOW(handle));
    });
}

}  // namespace ferrolyn
