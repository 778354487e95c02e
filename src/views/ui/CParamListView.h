#pragma once
// The parameter list of a configuration window (right pane); it creates the
// window with the directory tree beside it.
#include <wx/docview.h>

class wxListCtrl;

namespace ferrolyn {

class CChildFrame;
class CDirectoryView;

class CParamListView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    wxListCtrl* List() const { return list_; }
    CChildFrame* ChildFrame() const { return frame_; }

private:
    CChildFrame* frame_ = nullptr;
    wxListCtrl* list_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CParamListView);
};

}  // namespace ferrolyn
