#include "frame/ui/CChildFrame.h"

#include <wx/sizer.h>

#include <vector>

#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "base/PaneLayout.h"
#include "frame/ui/CMainFrame.h"

namespace ferrolyn {

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent) {
    Create(doc, view, parent, wxID_ANY, doc ? doc->GetUserReadableName() : wxString());
    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH);
    splitter_->SetMinimumPaneSize(20);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(splitter_, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_CLOSE_WINDOW, &CChildFrame::OnCloseRequest, this);
    Bind(wxEVT_CHILD_FOCUS, &CChildFrame::OnChildFocus, this);
    Bind(wxEVT_MENU, &CChildFrame::OnNextPane, this, ID_NEXT_PANE);
    Bind(wxEVT_MENU, &CChildFrame::OnNextPane, this, ID_PREV_PANE);
    splitter_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &CChildFrame::OnSashMoved, this);
}

wxWindow* CChildFrame::SplitterChildOf(wxWindow* w) const {
    while (w && w->GetParent() != splitter_) w = w->GetParent();
    return w;
}

namespace {
Profile* ProfileOf(wxWindow* parent) {
    auto* main = dynamic_cast<CMainFrame*>(parent);
    return main ? &main->Context().GetProfile() : nullptr;
}
}  // namespace

void CChildFrame::FitTreePane(int needed) {
    if (!splitter_->IsSplit()) return;
    const Profile* profile = ProfileOf(GetMDIParentFrame());
    const int remembered = profile ? ReadTreePaneWidth(*profile) : 0;
    int available = splitter_->GetClientSize().x;
    if (available <= 0 && GetMDIParentFrame()) available = GetMDIParentFrame()->GetClientSize().x;
    splitter_->SetSashPosition(ferrolyn::TreePaneWidth(needed, remembered, available));
}

int CChildFrame::TreePaneWidth() const { return splitter_->IsSplit() ? splitter_->GetSashPosition() : 0; }

void CChildFrame::OnSashMoved(wxSplitterEvent& event) {
    // Only a drag by the user reaches here; the width holds for the
    // windows opened later, and for the next start.
    if (Profile* profile = ProfileOf(GetMDIParentFrame())) StoreTreePaneWidth(*profile, event.GetSashPosition());
    event.Skip();
}

void CChildFrame::SetPanes(wxView* treeView, wxWindow* treeWindow, wxView* listView, wxWindow* listWindow) {
    treeView_ = treeView;
    treeWindow_ = treeWindow;
    listView_ = listView;
    listWindow_ = listWindow;
    wxWindow* left = SplitterChildOf(treeWindow);
    wxWindow* right = SplitterChildOf(listWindow);
    if (left) left->SetSize(240, 60);
    if (right) right->SetSize(400, 80);
    if (left && right) splitter_->SplitVertically(left, right, kTreePaneMinimum);
    else if (right) splitter_->Initialize(right);
    Layout();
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
        for (wxWindow* w = focused; w && w != this; w = w->GetParent()) {
            if (w == pane) {
                if (wxView* view = PaneView(column)) view->Activate(true);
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
    SetActivePane(0, inTree ? 1 : 0);
}

void CChildFrame::OnCloseRequest(wxCloseEvent& event) {
    if (BusyFlag() && event.CanVeto()) {
        event.Veto();
        return;
    }
    wxDocument* doc = GetDocument();
    // The tree's view lives in this window too and goes with it.
    std::vector<wxView*> extra;
    bool shownElsewhere = false;
    if (doc) {
        for (wxView* v : doc->GetViewsVector()) {
            if (v == GetView()) continue;
            if (v->GetFrame() == this) extra.push_back(v);
            else shownElsewhere = true;
        }
    }
    if (!shownElsewhere) {
        // The document's last window: the framework's close asks whether to
        // save and closes the document (the template's view goes with it).
        if (!CloseView(event)) return;  // the user kept the document
    } else if (wxView* list = GetView()) {
        // Its other windows (error log, emulator, totals) keep the document
        // open; the last of them to close ends it.
        list->Activate(false);
        list->SetDocChildFrame(nullptr);
        SetView(nullptr);
        extra.push_back(list);
    }
    treeView_ = listView_ = nullptr;
    for (wxView* v : extra) {
        v->SetFrame(nullptr);
        delete v;
    }
    Destroy();
}

}  // namespace ferrolyn
