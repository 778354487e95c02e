#include "RealInput.h"

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

bool WaitUntil(const std::function<bool()>& ready, int ms) {
    for (int waited = 0; waited < ms && !ready(); waited += 10) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return ready();
}

void ClickOn(wxUIActionSimulator& user, wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    user.MouseMove(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    user.MouseClick();
    WaitUntil([] { return false; }, 150);
}

int RunModalWith(wxDialog& dialog, const std::function<void(wxUIActionSimulator& user)>& act) {
    // Timers fire inside any run of the event loop, the dialog's own too.
    wxTimer start, end;
    start.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (WaitUntil([&] { return dialog.IsShownOnScreen(); })) {
            wxUIActionSimulator user;
            act(user);
        }
        // Whatever run act started (a window it opened) is over before this.
        end.StartOnce(50);
    });
    end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    start.StartOnce(50);
    return dialog.ShowModal();
}

bool ActivateOnField(wxUIActionSimulator& user, wxDialog& dialog, wxWindow* field) {
    GtkWindow* shell = GTK_WINDOW(dialog.GetHandle());
    WaitUntil([&] {
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(shell));
        return window && gdk_window_is_viewable(window);
    }, 20000);
    const auto focusIn = [&] {
        GtkWidget* focus = gtk_window_get_focus(shell);
        return focus && (focus == field->GetHandle() || gtk_widget_is_ancestor(focus, field->GetHandle()));
    };
    const auto seen = [&] { return gtk_window_is_active(shell) && focusIn(); };
    // The pointer at the dialog's edge (no field) leaves and comes back
    // until the display server has made the dialog active.
    for (int nudge = 0; nudge < 40 && !seen(); ++nudge) {
        if (nudge > 0) {
            user.MouseMove(dialog.GetScreenRect().GetTopLeft() - wxPoint(8, 8));
            WaitUntil([] { return false; }, 50);
        }
        user.MouseMove(dialog.GetScreenRect().GetTopLeft() + wxPoint(1, 1));
        WaitUntil(seen, 500);
        if (gtk_window_is_active(shell) && !focusIn()) field->SetFocus();
    }
    return seen();
}
