#pragma once
// The directory tree of a configuration window (left pane). Selecting an
// item stores the directory, subdirectory and row in the child frame and
// refreshes the document's other views; the tree is rebuilt only when the
// document's arm layout changes.
#include <wx/docview.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include "views/TreeBranch.h"

class wxDataFormat;

namespace ferrolyn {

// The clipboard format of copied configuration data, "FerrolynConfigData".
const wxDataFormat& ConfigClipboardFormat();

class CChildFrame;
class ConfigDocument;
struct SelectionContext;

class CDirectoryView : public wxView {
public:
    CDirectoryView();
    ~CDirectoryView() override;

    // Creates the tree in the frame's splitter; the frame holds the pane.
    bool CreatePane(wxDocument* doc, CChildFrame* frame);
    bool OnCreate(wxDocument*, long) override { return true; }
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;
    // The tree lives in the child frame, which closes it; this view never
    // closes the document.
    bool OnClose(bool) override { return true; }
    wxPrintout* OnCreatePrintout() override;

    wxTreeCtrl* Tree() const { return tree_; }
    CChildFrame* Frame() const { return frame_; }
    // The item whose text is this (depth first), or an invalid id.
    wxTreeItemId FindItem(const wxString& text, wxTreeItemId below = wxTreeItemId()) const;
    // The parameter-tree node an item refers to (a CDirectory or a
    // CSubdirectory), or null.
    CDirBase* NodeOf(const wxTreeItemId& item) const;
    // Selects an item as the user would.
    void SelectItem(const wxTreeItemId& item);
    // The pane width that shows every item's whole text.
    int WidthForItems() const;
    // Number of rebuilds so far (a rebuild happens only on a layout change).
    int RebuildCount() const { return rebuilds_; }

    // Copy and paste of configuration data; the tree's context menu and the
    // ribbon reach them (views/ui/ConfigClipboardUi).
    virtual void OnEditCopy(wxCommandEvent&);
    virtual void OnEditPaste(wxCommandEvent&);
    virtual void OnUpdateEditCopy(wxUpdateUIEvent& event);
    virtual void OnUpdateEditPaste(wxUpdateUIEvent& event);

    // An item with the items below it, down to depth levels.
    TreeBranch BranchAt(const wxTreeItemId& item, int depth = 3) const;
    // The selection as Push and Pull Selected read it, copied now: what the
    // child frame stored and the tree's selected item.
    SelectionContext CaptureSelection() const;
    // Push Selected and Pull Selected (views/ui/SelectionTransferUi); the
    // document's commands reach them with this pane made the active one.
    void PushSelection();
    void PullSelection();

    // Prints the selection or the whole document through the print dialog;
    // without the dialog (Quick Print) the whole document.
    void Print(bool prompt = true);

private:
    ConfigDocument* Data() const;
    // The tree's selected item, or an invalid id.
    wxTreeItemId SelectedItem() const;
    void Rebuild();
    void ApplySelection(const wxTreeItemId& item);
    void OnSelChanged(wxTreeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnPrintCommand(wxCommandEvent& event);
    void OnUpdatePreview(wxUpdateUIEvent& event);
    void OnSelectionCommand(wxCommandEvent& event);
    // Push and Pull Selected: not busy, a live link, a selection in the tree.
    void OnUpdateSelectionCommand(wxUpdateUIEvent& event);

    CChildFrame* frame_ = nullptr;
    // The window may outlive the view (the frame destroys it later), so the
    // view forgets it when it goes and unhooks its handlers first.
    wxWeakRef<wxTreeCtrl> tree_;
    ArmLayout shapeCache_;
    bool built_ = false;
    bool rebuilding_ = false;
    int rebuilds_ = 0;
    // The document whose selection commands this view answers.
    wxWeakRef<wxDocument> commandDoc_;

    wxDECLARE_DYNAMIC_CLASS(CDirectoryView);
};

}  // namespace ferrolyn
