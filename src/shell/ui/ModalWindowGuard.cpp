#include "shell/ui/ModalWindowGuard.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <algorithm>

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

// The window of the program that holds the toolkit's keyboard focus within
// top (a window keeps its focused child while another one is active), or
// null.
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

}  // namespace

ModalWindowGuard::ModalWindowGuard() {
    Register();
    wxEvtHandler::AddFilter(this);
}

ModalWindowGuard::~ModalWindowGuard() {
    wxEvtHandler::RemoveFilter(this);
    // Windows left disabled by a run that never ended come back usable.
    while (!levels_.empty()) {
        for (wxWeakRef<wxWindow>& w : levels_.back().disabled)
            if (w) {
                w->Enable();
                ShowInactive(w.get(), false);
            }
        levels_.pop_back();
    }
}

wxDialog* ModalWindowGuard::Innermost() const {
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level)
        if (level->dialog) return level->dialog.get();
    return nullptr;
}

int ModalWindowGuard::Enter(wxDialog* dialog) {
    // A level whose dialog never ran (another hook answered it, as silent
    // mode does) has nothing disabled and is dropped.
    levels_.erase(std::remove_if(levels_.begin(), levels_.end(),
                                 [](const Level& l) { return !l.dialog || (!l.dialog->IsModal() && l.disabled.empty()); }),
                  levels_.end());
    Level level;
    level.dialog = dialog;
    // The user's place. A dialog that gave its first field the focus before
    // it came up is said to hold the focus already: the place is then the
    // focused window of the one it comes up over.
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || IsWithin(focus, dialog)) focus = FocusWithin(dialog->GetParentForModalDialog());
    level.focus = focus;
    levels_.push_back(std::move(level));
    // Done once the dialog's own run has shown it: a dialog that never runs
    // leaves every window as it was.
    wxWeakRef<wxDialog> shown(dialog);
    dialog->CallAfter([this, shown] {
        if (shown && shown->IsModal()) DisableOthers(shown.get());
    });
    return wxID_NONE;
}

void ModalWindowGuard::DisableOthers(wxDialog* dialog) {
    auto level = std::find_if(levels_.begin(), levels_.end(), [dialog](const Level& l) { return l.dialog == dialog; });
    if (level == levels_.end()) return;
    for (wxWindow* w : wxTopLevelWindows) {
        // Windows the dialog owns (its own find window) stay usable.
        if (w == dialog || IsWithin(w, dialog) || !w->IsShown() || !w->IsEnabled()) continue;
        w->Disable();
        ShowInactive(w, true);
        level->disabled.emplace_back(w);
    }
    StackOver(dialog);
}

void ModalWindowGuard::Exit(wxDialog* dialog) {
    auto level = std::find_if(levels_.begin(), levels_.end(), [dialog](const Level& l) { return l.dialog == dialog; });
    if (level == levels_.end()) return;
    for (wxWeakRef<wxWindow>& w : level->disabled)
        if (w) {
            w->Enable();
            ShowInactive(w.get(), false);
        }
    // A disabled window loses its keyboard focus; the user's place comes
    // back when the dialog goes.
    wxWeakRef<wxWindow> focus = level->focus;
    levels_.erase(level);
    wxWindow* now = wxWindow::FindFocus();
    if (focus && focus->IsEnabled() && (!now || IsWithin(now, dialog))) focus->SetFocus();
}

void ModalWindowGuard::StackOver(wxDialog* dialog) {
    auto level = std::find_if(levels_.begin(), levels_.end(), [dialog](const Level& l) { return l.dialog == dialog; });
    if (level == levels_.end()) return;
    // The window list holds the windows in the order they were made: the
    // newest shown one is the one most likely over the others.
    wxWindow* newest = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        for (const wxWeakRef<wxWindow>& d : level->disabled)
            if (d == w && w->IsShown()) newest = w;
    auto* own = GTK_WINDOW(dialog->GetHandle());
    auto* under = newest ? GTK_WINDOW(newest->GetHandle()) : nullptr;
    if (own && under && gtk_window_get_transient_for(own) != under) gtk_window_set_transient_for(own, under);
}

int ModalWindowGuard::FilterEvent(wxEvent& event) {
    if (event.GetEventType() == wxEVT_ACTIVATE && !levels_.empty() && static_cast<wxActivateEvent&>(event).GetActive())
        OtherActivated(wxDynamicCast(event.GetEventObject(), wxWindow));
    return Event_Skip;
}

void ModalWindowGuard::OtherActivated(wxWindow* window) {
    wxDialog* top = Innermost();
    if (!window || !top || !top->IsShown() || window == top) return;
    bool disabled = false;
    for (const Level& level : levels_)
        for (const wxWeakRef<wxWindow>& w : level.disabled)
            if (w == window) disabled = true;
    if (!disabled) return;
    // The grab gives the keys to the dialog anyway: it goes back on top and
    // takes the focus, as the user sees it.
    wxWeakRef<wxDialog> raise(top);
    top->CallAfter([raise] {
        if (raise && raise->IsModal()) raise->Raise();
    });
}

}  // namespace ferrolyn
