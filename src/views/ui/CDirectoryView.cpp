#include "views/ui/CDirectoryView.h"

#include <wx/treectrl.h>

#include "shell/ui/CChildFrame.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CDirectoryView, wxView);

bool CDirectoryView::CreatePane(wxDocument* doc, CChildFrame* frame) {
    SetDocument(doc);
    SetFrame(frame);
    tree_ = new wxTreeCtrl(frame->Splitter(), wxID_ANY, wxDefaultPosition, wxSize(240, 60),
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    tree_->AddRoot(doc ? doc->GetUserReadableName() : wxString());
    return true;
}

}  // namespace ferrolyn
