#pragma once
// The parameter list of a configuration window (right pane): one row per
// parameter of the directory, subdirectory and row the tree selected, with
// program code, description, value, comment and, with ShowSecLvl, the
// security level. Enter or a double click edits the row's parameter. The
// view creates the window with the directory tree beside it.
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <functional>
#include <vector>

#include "views/ParamRows.h"


namespace ferrolyn {

class CChildFrame;
class CDirectoryView;
class CParamEditDlg;
class ConfigDocument;

class CParamListView : public wxView {
public:
    enum Column { kColumnId = 0, kColumnDescription, kColumnValue, kColumnComments, kColumnLevel };

    ~CParamListView() override;
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;
    wxPrintout* OnCreatePrintout() override;

    wxListCtrl* List() const { return list_; }
    // The line shown above the list when the selection holds no parameters
    // of its own (a group or an arm), else empty.
    wxString HintText() const;
    // The whole text of a cell whose column is too narrow for it; empty
    // when the cell shows its text whole.
    wxString CutCellText(long row, int column) const;
    CChildFrame* ChildFrame() const { return frame_; }
    CDirectoryView* TreeView() const { return tree_; }

    // The view's copy of the frame's selection.
    CDirectory* CurrentDirectory() const { return currentDir_; }
    CSubdirectory* CurrentSubdirectory() const { return currentSub_; }
    int CurrentRow() const { return currentRow_; }
    const std::vector<ParamListRow>& Rows() const { return rows_; }

    // Refills the whole list with s (null: empty); returns true.
    bool FillParamList(CSubdirectory* s);
    // Runs an edit dialog and returns its answer; tests drive the dialog
    // instead of showing it.
    using DialogRunner = std::function<int(CParamEditDlg&)>;

    // Edits the parameter of a list row, as Enter and a double click do:
    // nothing for no row or a row that only names an instance. Without a
    // runner the dialog is shown modally.
    void StartEdit(long row, const DialogRunner& run = {});
    // Chooses the dialog, runs it and stores the result (offline) or hands it
    // to the online writer (DocumentViews.h). True when the edit ran to its
    // end or the parameter is read only; false when busy, cancelled or
    // declined.
    bool EditParam(CParam& p, const DialogRunner& run = {});
    // Every parameter with this id in the document gets the level.
    void SetSecurityLevelForId(unsigned id, int level);

    // Prints the selection or the whole document through the print dialog.
    void Print(bool prompt = true);

private:
    ConfigDocument* Data() const;
    void InitialUpdate();
    void OnActivated(wxListEvent& event);
    void OnListFocus(wxFocusEvent& event);
    void OnListMotion(wxMouseEvent& event);
    void ShowHint();
    void OnPrintCommand(wxCommandEvent& event);

    CChildFrame* frame_ = nullptr;
    CDirectoryView* tree_ = nullptr;
    // The window may outlive the view; see the destructor.
    wxWeakRef<wxListCtrl> list_;
    wxWindow* pane_ = nullptr;
    wxStaticText* hint_ = nullptr;
    // The cell whose tooltip shows, so moving within it does not flicker.
    long tipRow_ = -1;
    int tipColumn_ = -1;
    CDirectory* currentDir_ = nullptr;
    CSubdirectory* currentSub_ = nullptr;
    int currentRow_ = -1;
    bool initialised_ = false;
    std::vector<ParamListRow> rows_;

    wxDECLARE_DYNAMIC_CLASS(CParamListView);
};

}  // namespace ferrolyn
