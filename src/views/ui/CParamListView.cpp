#include "views/ui/CParamListView.h"

#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include "shell/ui/CChildFrame.h"
#include "shell/ui/CMainFrame.h"
#include "views/ui/CDirectoryView.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CParamListView, wxView);

bool CParamListView::OnCreate(wxDocument* doc, long) {
    CMainFrame* main = CMainFrame::Get();
    if (!main || !main->GetHandle()) return false;
    frame_ = new CChildFrame(doc, this, main);
    // The right pane first, then the tree on the left.
    list_ = new wxListCtrl(frame_->Splitter(), wxID_ANY, wxDefaultPosition, wxSize(400, 80), wxLC_REPORT);
    list_->AppendColumn("Parameter", wxLIST_FORMAT_LEFT, 260);
    list_->AppendColumn("Value", wxLIST_FORMAT_LEFT, 200);
    auto* tree = new CDirectoryView;
    tree->CreatePane(doc, frame_);
    frame_->SetPanes(tree, tree->Tree(), this, list_);
    frame_->Show();
    return true;
}

}  // namespace ferrolyn
