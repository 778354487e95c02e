#pragma once
// The document window of a configuration document: a splitter with the
// directory tree on the left and the template's view (the parameter list)
// on the right, and the tree selection both views share.
#include <wx/splitter.h>

#include <functional>

#include "frame/TreeSelection.h"
#include "base/ui/CMDIChildFrame.h"

namespace ferrolyn {

class CDirectory;
class CSubdirectory;
class CParam;

class CChildFrame : public CDocChildFrameBase {
public:
    // view: the template's view (the right pane), which owns the window.
    CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent);

    // The parent of both panes' windows.
    wxSplitterWindow* Splitter() const { return splitter_; }
    // Puts the two views' windows into the panes (tree 240 wide on the left)
    // and makes the right pane the active view.
    void SetPanes(wxView* treeView, wxWindow* treeWindow, wxView* listView, wxWindow* listWindow);

    // The tree as wide as `needed` (its longest item), unless the user
    // dragged the sash once: that width is kept for every window.
    void FitTreePane(int needed);
    int TreePaneWidth() const;

    // (0, 0) the tree, (0, 1) the list.
    void SetActivePane(int row, int column);
    wxView* PaneView(int column) const { return column == 0 ? treeView_ : listView_; }
    wxWindow* PaneWindow(int column) const { return column == 0 ? treeWindow_ : listWindow_; }

    // The tree's selection, which the tree stores and the list reads.
    const TreeSelection& Selection() const { return selection_; }
    void SetSelection(const TreeSelection& selection) { selection_ = selection; }
    CDirectory* GetSelectedDirectory() const { return selection_.directory; }
    CSubdirectory* GetSelectedSubdirectory() const { return selection_.subdirectory; }
    int GetSelectedRow() const { return selection_.row; }

    // The parameter that help describes: the list's first selected row while
    // the list is the active view, else null. The list view provides it.
    void SetHelpParamSource(std::function<const CParam*()> source) { helpParamSource_ = std::move(source); }
    const CParam* HelpParam() const { return helpParamSource_ ? helpParamSource_() : nullptr; }

private:
    void OnCloseRequest(wxCloseEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);
    void OnNextPane(wxCommandEvent& event);
    void OnSashMoved(wxSplitterEvent& event);
    // The splitter's child that holds w (w itself or a panel around it).
    wxWindow* SplitterChildOf(wxWindow* w) const;

    wxSplitterWindow* splitter_ = nullptr;
    wxView* treeView_ = nullptr;
    wxView* listView_ = nullptr;
    wxWindow* treeWindow_ = nullptr;
    wxWindow* listWindow_ = nullptr;
    TreeSelection selection_;
    std::function<const CParam*()> helpParamSource_;
};

}  // namespace ferrolyn
