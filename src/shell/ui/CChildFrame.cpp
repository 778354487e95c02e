/*
 * A document child window that splits its area between two panes and records the view and window
 * of each. It makes the view of the focused pane active so commands reach it. SetPanes must be
 * called after construction to place the windows. On close it refuses while busy, lets the
 * framework close the frame's own view, and deletes the other views living in this frame.
 */
#include "shell/ui/CChildFrame.h"

#include <wx/sizer.h>

#include <vector>

#include "resources/CommandIds.h"
#include "shell/BusyCounter.h"

namespace ferrolyn {

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent)
    : CDocChildFrameBase(doc, view, parent, wxID_ANY, doc ? doc->GetUserReadableName() : wxString()) {
    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH);
    // With a nonzero minimum, dragging the sash cannot shrink either pane below 20 pixels.
    splitter_->SetMinimumPaneSize(20);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(splitter_, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_CLOSE_WINDOW, &CChildFrame::OnCloseRequest, this);
    Bind(wxEVT_CHILD_FOCUS, &CChildFrame::OnChildFocus, this);
    Bind(wxEVT_MENU, &CChildFrame::OnNextPane, this, ID_NEXT_PANE);
    // Next and previous share one handler; with two panes, both simply toggle.
    Bind(wxEVT_MENU, &CChildFrame::OnNextPane, this, ID_PREV_PANE);
}

void CChildFrame::SetPanes(wxView* treeView, wxWindow* treeWindow, wxView* listView, wxWindow* listWindow) {
    treeView_ = treeView;
    treeWindow_ = treeWindow;
    listView_ = listView;
    listWindow_ = listWindow;
    if (treeWindow) treeWindow->SetSize(240, 60);
    if (listWindow) listWindow->SetSize(400, 80);
    // A list alone fills the frame; a tree without a list is not shown. The sash starts at 240,
    // the tree's width.
    if (treeWindow && listWindow) splitter_->SplitVertically(treeWindow, listWindow, 240);
    else if (listWindow) splitter_->Initialize(listWindow);
    Layout();
    // Focus starts on column 1; the row argument is ignored.
    SetActivePane(0, 1);
}

void CChildFrame::SetActivePane(int, int column) {
    wxView* view = PaneView(column);
    wxWindow* window = PaneWindow(column);
    if (window) window->SetFocus();
    if (view) view->Activate(true);
}

void CChildFrame::OnChildFocus(wxChildFocusEvent& event) {
    // The focused pane's view is the active one, so commands reach it.
    wxWindow* focused = event.GetWindow();
    for (int column : {0, 1}) {
        wxWindow* pane = PaneWindow(column);
        // Walks up from the focused window to this frame, so focus on any descendant of a pane
        // counts for that pane.
        for (wxWindow* w = focused; w && w != this; w = w->GetParent()) {
            if (w == pane) {
                if (wxView* view = PaneView(column)) view->Activate(true);
                // Skip lets the focus event travel on to other handlers.
                event.Skip();
                return;
            }
        }
    }
    event.Skip();
}

void CChildFrame::OnNextPane(wxCommandEvent&) {
    wxWindow* focus = FindFocus();
    bool inTree = false;
    for (wxWindow* w = focus; w && w != this; w = w->GetParent()) inTree = inTree || w == treeWindow_;
    // From the tree pane focus moves to column 1; from anywhere else, including no focus, it moves
    // to column 0.
    SetActivePane(0, inTree ? 1 : 0);
}

void CChildFrame::OnCloseRequest(wxCloseEvent& event) {
    // While busy, a close that can be vetoed is refused; a forced close goes ahead.
    if (BusyFlag() && event.CanVeto()) {
        event.Veto();
        return;
    }
    wxDocument* doc = GetDocument();
    // The tree's view lives in this window too; it goes with it. The
    // template's view is closed by the framework's handling (which asks
    // the document whether to save).
    std::vector<wxView*> extra;
    if (doc) {
        for (wxView* v : doc->GetViewsVector()) {
            // Picks only views other than the frame's own whose frame is this one.
            if (v != GetView() && v->GetFrame() == this) extra.push_back(v);
        }
    }
    if (!CloseView(event)) return;  // vetoed: the user kept the document
    // Cleared so that nothing reaches the views that are about to be deleted.
    treeView_ = listView_ = nullptr;
    for (wxView* v : extra) {
        // Detached first, so the view no longer refers to this frame when it is deleted.
        v->SetFrame(nullptr);
        delete v;
    }
    Destroy();
}

}  // namespace ferrolyn
