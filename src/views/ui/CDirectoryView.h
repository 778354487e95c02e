#pragma once
// The directory tree of a configuration window (left pane).
#include <wx/docview.h>

class wxTreeCtrl;

namespace ferrolyn {

class CChildFrame;

class CDirectoryView : public wxView {
public:
    // Creates the tree in the frame's splitter; the frame holds the pane.
    bool CreatePane(wxDocument* doc, CChildFrame* frame);
    bool OnCreate(wxDocument*, long) override { return true; }
    void OnDraw(wxDC*) override {}
    wxTreeCtrl* Tree() const { return tree_; }

private:
    wxTreeCtrl* tree_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CDirectoryView);
};

}  // namespace ferrolyn
