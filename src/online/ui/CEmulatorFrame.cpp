#include "online/ui/CEmulatorFrame.h"

#include <gtk/gtk.h>

#include "online/ui/CEmulatorView.h"

namespace ferrolyn {

namespace {

// GTK 3 prints a critical when a scrolled window is unmapped while one of
// its scroll animations runs (it disconnects the animation by an id it has
// already cleared): the command line scrolls as a typed EXIT empties it, and
// the window closes within the animation. Setting each value that it has
// ends the animation cleanly first.
void EndScrollAnimations(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) EndScrollAnimations(child);
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget)) return;
    auto* scrolled = GTK_SCROLLED_WINDOW(widget);
    for (GtkAdjustment* adjustment :
         {gtk_scrolled_window_get_hadjustment(scrolled), gtk_scrolled_window_get_vadjustment(scrolled)})
        if (adjustment) gtk_adjustment_set_value(adjustment, gtk_adjustment_get_value(adjustment));
}

}  // namespace

CEmulatorFrame::CEmulatorFrame(wxDocument* doc, CEmulatorView* view, wxAuiMDIParentFrame* parent)
    : CMDIChildFrame(doc, view, parent), view_(view) {
    // Bound last, so it is asked before the busy check and the framework.
    Bind(wxEVT_CLOSE_WINDOW, &CEmulatorFrame::OnCloseWhileRunning, this);
}

bool CEmulatorFrame::Destroy() {
    EndScrollAnimations(this);
    return CMDIChildFrame::Destroy();
}

void CEmulatorFrame::OnCloseWhileRunning(wxCloseEvent& event) {
    if (event.CanVeto() && view_ && view_->IsRunning()) {
        event.Veto();
        return;
    }
    EndScrollAnimations(this);
    event.Skip();
}

}  // namespace ferrolyn
