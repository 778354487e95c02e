/*
 * Provides the list pane of a configuration window and the edit path for its rows. OnCreate builds
 * the child frame, the list with a hidden hint line above it and the directory tree beside it, and
 * gives the frame a callback that finds the selected row's parameter for help. OnUpdate copies the
 * frame's directory, subdirectory and row into the view and refills the list through
 * FillParamList. The rows_ vector that FillParamList fills is what every later lookup by list row
 * indexes. StartEdit and EditParam pick a dialog with MakeDialog, run it and pass its result to
 * ApplyParamEdit, then mark the document modified and update the other views.
 */
#include "views/ui/CParamListView.h"

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/printdlg.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <memory>

#include "document/ConfigDocument.h"
#include "document/ui/DocumentLinkUi.h"
#include "model/Param.h"
#include "model/ParamCodeCache.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "frame/AppContext.h"
#include "frame/ui/CChildFrame.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "frame/ui/CMainFrame.h"
#include "views/DocumentViews.h"
#include "views/ParamEdit.h"
#include "views/ui/CBitmapParamEditDlg.h"
#include "views/ui/CConfigPrintout.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/CParamEditDlg.h"
#include "views/ui/ConfigDataOf.h"

namespace ferrolyn {

// Lets the document template create this view from its class information.
wxIMPLEMENT_DYNAMIC_CLASS(CParamListView, wxView);

namespace {


// The list prints in a small fixed face so that long descriptions fit.
wxFont PrintFont() { return wxFont(wxFontInfo(8).FaceName("Arial")); }

// Maps the dialog kind to a concrete dialog; General falls through to the plain CParamEditDlg
// after the switch. Each is returned as the base type, so the caller runs and reads every kind the
// same way.
std::unique_ptr<CParamEditDlg> MakeDialog(EditDialogKind kind, wxWindow* parent, const CParam& p, EditFields f) {
    switch (kind) {
        case EditDialogKind::AlarmBits: return std::make_unique<CAlarmBitmapDlg>(parent, p, std::move(f));
        case EditDialogKind::MeterBits: return std::make_unique<CMeterBitmapDlg>(parent, p, std::move(f));
        case EditDialogKind::ProductBits: return std::make_unique<CProductBitmapDlg>(parent, p, std::move(f));
        case EditDialogKind::AdditiveBits: return std::make_unique<CAdditiveBitmapDlg>(parent, p, std::move(f));
        case EditDialogKind::IPv4: return std::make_unique<CParamEditIPDlg>(parent, p, std::move(f));
        case EditDialogKind::General: break;
    }
    return std::make_unique<CParamEditDlg>(parent, p, std::move(f));
}

}  // namespace

ConfigDocument* CParamListView::Data() const { return ConfigDataOf(GetDocument()); }

bool CParamListView::OnCreate(wxDocument* doc, long) {
    CMainFrame* main = FrameOf(doc);
    // Without a main frame whose window exists, no child frame is built and the view's creation
    // fails.
    if (!main || !main->GetHandle()) return false;
    frame_ = new CChildFrame(doc, this, main);
    // The right pane first, then the tree on the left. The pane holds the
    // list and, above it, a line for selections without parameters.
    pane_ = new wxPanel(frame_->Splitter(), wxID_ANY, wxDefaultPosition, wxSize(400, 80), wxTAB_TRAVERSAL | wxBORDER_NONE);
    hint_ = new wxStaticText(pane_, wxID_ANY, wxString());
    // Stays hidden until ShowHint finds a selection without parameters.
    hint_->Hide();
    list_ = new wxListCtrl(pane_, wxID_ANY, wxDefaultPosition, wxSize(400, 80),
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER | wxBORDER_NONE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(hint_, 0, wxEXPAND | wxALL, 8);
    column->Add(list_, 1, wxEXPAND);
    pane_->SetSizer(column);
    // Only four columns are added here; FillParamList inserts the level column at kColumnLevel
    // when it is wanted.
    list_->AppendColumn("ID", wxLIST_FORMAT_LEFT, 40);
    list_->AppendColumn("Description", wxLIST_FORMAT_LEFT, 280);
    list_->AppendColumn("Value", wxLIST_FORMAT_LEFT, 220);
    list_->AppendColumn("Comments", wxLIST_FORMAT_LEFT, 140);
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CParamListView::OnActivated, this);
    list_->Bind(wxEVT_SET_FOCUS, &CParamListView::OnListFocus, this);
    // The rows are drawn by the list's inner window, which gets the mouse.
    list_->GetTargetWindow()->Bind(wxEVT_MOTION, &CParamListView::OnListMotion, this);
    Bind(wxEVT_MENU, &CParamListView::OnPrintCommand, this, ID_FILE_PRINT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Print(false); }, ID_FILE_PRINT_DIRECT);
    // Printing without the dialog stays enabled whatever else the frame would decide.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, ID_FILE_PRINT_DIRECT);
    tree_ = new CDirectoryView;
    // The tree pane is created after the list, because SetPanes receives both.
    tree_->CreatePane(doc, frame_);
    frame_->SetPanes(tree_, tree_->Tree(), this, list_);
    // Gives the frame's help command the parameter of the selected row, only while this view is
    // current; no selection, or a row past rows_, gives null.
    frame_->SetHelpParamSource([this]() -> const CParam* {
        wxDocManager* manager = GetDocumentManager();
        if (!list_ || !manager || manager->GetCurrentView() != this) return nullptr;
        const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row < 0 || row >= static_cast<long>(rows_.size())) return nullptr;
        return rows_[static_cast<size_t>(row)].param;
    });
    frame_->Show();
    return true;
}

void CParamListView::InitialUpdate() {
    // Set first so that OnUpdate runs this only once.
    initialised_ = true;
    ConfigDocument* data = Data();
    currentDir_ = data ? data->GetFirstDirectory() : nullptr;
    // The first subdirectory is taken only when the first directory has any; otherwise it stays
    // null.
    currentSub_ = currentDir_ && currentDir_->GetSubdirectoryCount() > 0 ? currentDir_->GetFirstSubdirectory() : nullptr;
    currentRow_ = 0;
}

void CParamListView::OnUpdate(wxView*, wxObject*) {
    if (!list_) return;
    if (!initialised_) InitialUpdate();
    if (frame_) {
        CSubdirectory* s = frame_->GetSelectedSubdirectory();
        const int row = frame_->GetSelectedRow();
        CDirectory* d = frame_->GetSelectedDirectory();
        // A directory change alone is copied only when no subdirectory is selected; a change of
        // subdirectory or row copies all three.
        if (s != currentSub_ || row != currentRow_ || (!s && d != currentDir_)) {
            currentSub_ = s;
            currentRow_ = row;
            currentDir_ = d;
        }
    }
    // Refilled on every update, even when the selection did not change.
    FillParamList(currentSub_);
}

bool CParamListView::FillParamList(CSubdirectory* s) {
    AppContext* context = ContextOf(this);
    const bool showLevels = context && context->Options().showSecLvl;
    // The level column is removed and re-added on each fill, so a change to the ShowSecLvl option
    // shows at the next update; it is always column 4.
    if (list_->GetColumnCount() > kColumnLevel) list_->DeleteColumn(kColumnLevel);
    if (showLevels) list_->InsertColumn(kColumnLevel, "Security Level", wxLIST_FORMAT_LEFT, 140);

    // The focused index is read before the items are deleted so that it can be restored below.
    const long focused = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    // Freeze and Thaw keep the list from redrawing during the refill.
    list_->Freeze();
    list_->DeleteAllItems();
    rows_ = BuildParamRows(s, currentRow_, showLevels,
                           {&ParamCodeCache::Instance(), context ? context->Data().DefaultDatabase() : nullptr});
    for (size_t n = 0; n < rows_.size(); ++n) {
        const ParamListRow& r = rows_[n];
        // Item n is rows_[n], and SetItemData stores n as well.
        const long item = list_->InsertItem(static_cast<long>(n), ToWx(r.code));
        list_->SetItem(item, kColumnDescription, ToWx(r.description));
        // Link rows show only the code and the description.
        if (!r.link) {
            list_->SetItem(item, kColumnValue, ToWx(r.value));
            list_->SetItem(item, kColumnComments, ToWx(r.comment));
            if (showLevels && !r.level.empty()) list_->SetItem(item, kColumnLevel, ToWx(r.level));
        }
        list_->SetItemData(item, static_cast<long>(n));
    }
    ListFillMemory& memory = ListFillMemory::Instance();
    // The old focus returns only when ListFillMemory matches this directory and subdirectory and
    // the old index still exists in the new list.
    if (memory.Matches(currentDir_, currentSub_) && focused >= 0 && focused < list_->GetItemCount()) {
        list_->SetItemState(focused, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    memory.Remember(currentDir_, currentSub_);
    // Otherwise, when there are rows, row 0 is selected and focused.
    if (list_->GetItemCount() > 0 && list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) < 0)
        list_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->Thaw();
    list_->Enable();
    ShowHint();
    return true;
}

wxString CParamListView::HintText() const { return hint_ && hint_->IsShown() ? hint_->GetLabel() : wxString(); }

void CParamListView::ShowHint() {
    if (!hint_ || !pane_) return;
    // A directory that only groups others would leave an empty pane that
    // looks broken; a line says where its parameters are.
    wxString name;
    if (tree_ && tree_->Tree()) {
        const wxTreeItemId item = tree_->Tree()->GetSelection();
        if (item.IsOk()) name = tree_->Tree()->GetItemText(item);
    }
    // The hint shows only when there are no rows, a directory is selected and the tree's selected
    // item has a name.
    const bool show = rows_.empty() && frame_ && frame_->GetSelectedDirectory() && !name.empty();
    if (show)
        hint_->SetLabel(ToWx("\u201C") + name +
                        ToWx("\u201D has no parameters of its own: select an item below it in the tree."));
    // Layout also runs for every shown hint, since a new label can change the line's height.
    if (hint_->IsShown() != show || show) {
        hint_->Show(show);
        pane_->Layout();
    }
}

wxString CParamListView::CutCellText(long row, int column) const {
    // Out-of-range rows or columns, and empty cells, give no text.
    if (!list_ || row < 0 || row >= list_->GetItemCount() || column < 0 || column >= list_->GetColumnCount())
        return {};
    const wxString text = list_->GetItemText(row, column);
    if (text.empty()) return {};
    // The list leaves a few pixels of margin on each side of a cell's text.
    constexpr int kCellMargin = 12;
    // A 250-pixel text in a 260-pixel column gives 262 > 260, so the whole text is returned.
    return list_->GetTextExtent(text).x + kCellMargin > list_->GetColumnWidth(column) ? text : wxString();
}

void CParamListView::OnListMotion(wxMouseEvent& event) {
    // Skipped first so the list still handles the motion itself.
    event.Skip();
    if (!list_) return;
    int flags = 0;
    const long row = list_->HitTest(event.GetPosition(), flags);
    // The column under the pointer, in the list's unscrolled coordinates.
    const int x = list_->CalcUnscrolledPosition(event.GetPosition()).x;
    int column = -1;
    for (int c = 0, left = 0; c < list_->GetColumnCount(); ++c) {
        const int width = list_->GetColumnWidth(c);
        if (x >= left && x < left + width) column = c;
        left += width;
    }
    // Within the same cell the tooltip is left alone.
    if (row == tipRow_ && column == tipColumn_) return;
    tipRow_ = row;
    tipColumn_ = column;
    const wxString whole = row >= 0 ? CutCellText(row, column) : wxString();
    wxWindow* rows = list_->GetTargetWindow();
    if (whole.empty()) rows->UnsetToolTip();
    else rows->SetToolTip(whole);
}

void CParamListView::OnActivated(wxListEvent& event) { StartEdit(event.GetIndex()); }

void CParamListView::OnListFocus(wxFocusEvent& event) {
    // Makes this the current view, which the help source's check relies on.
    Activate(true);
    event.Skip();
}

CParamListView::~CParamListView() {
    // list_ is a weak reference: a window already destroyed leaves it null, and then there is
    // nothing to unbind.
    if (!list_) return;
    // The surviving window must not call into the deleted view, so every handler bound to it is
    // removed.
    list_->Unbind(wxEVT_LIST_ITEM_ACTIVATED, &CParamListView::OnActivated, this);
    list_->Unbind(wxEVT_SET_FOCUS, &CParamListView::OnListFocus, this);
    list_->GetTargetWindow()->Unbind(wxEVT_MOTION, &CParamListView::OnListMotion, this);
}

void CParamListView::StartEdit(long row, const DialogRunner& run) {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    const ParamListRow info = rows_[static_cast<size_t>(row)];
    // Rows without a parameter and link rows do not open a dialog.
    if (!info.param || info.link) return;
    CParam& p = *info.param;
    int slot = currentRow_;
    if (currentSub_) {
        // Under a subdirectory, the slot comes from the subdirectory row and the list row and is
        // set on the parameter before the dialog reads it.
        slot = EditSlotOfRow(currentSub_, currentRow_, static_cast<int>(row));
        p.SetEditSlot(slot);
    }
    // The value cell is rewritten only when EditParam reports true and the row still exists.
    if (EditParam(p, run) && row < list_->GetItemCount()) list_->SetItem(row, kColumnValue, ToWx(RowValueText(p, slot)));
    if (list_->GetColumnCount() > kColumnLevel && row < list_->GetItemCount())
        list_->SetItem(row, kColumnLevel, ToWx(LevelText(p)));
    if (wxDocument* doc = GetDocument()) {
        // Cancelled and refused edits too: the level cell above is written
        // either way, and users rely on the save question after any edit.
        doc->Modify(true);
        doc->UpdateAllViews(this);
    }
}

bool CParamListView::EditParam(CParam& p, const DialogRunner& run) {
    // While busy nothing is shown and the edit counts as not done.
    if (BusyFlag()) return false;
    if (p.IsReadOnly()) {
        ShowMessage(ReadOnlyMessage(p.ColumnName()), MB_OK, 0);
        // Read-only parameters show a message and count as handled.
        return true;
    }
    ConfigSession* session = SessionOf(GetDocument());
    // An edit needs both a session and a selected directory.
    if (!session || !currentDir_) return false;
    const int slot = EditSlot(p, currentRow_);
    EditFields fields = MakeEditFields(p, slot, EditTitle(*currentDir_, currentSub_, p, slot));
    std::unique_ptr<CParamEditDlg> dialog =
        MakeDialog(ChooseEditDialog(currentDir_->TableName(), p.ColumnName()), list_, p, std::move(fields));
    // The same page as the help command gives for the parameter's row.
    if (CMainFrame* main = FrameOf(GetDocument()))
        dialog->SetHelpAction([main, &p] { main->Help().Open(main->HelpTopicOf(&p)); });
    // A supplied runner drives the dialog; otherwise it runs modally, and any result other than OK
    // counts as cancelled.
    const int result = run ? run(*dialog) : dialog->ShowModal();
    if (result != wxID_OK) return false;
    // The old value is read from the parameter at this point; the new text and level come from the
    // dialog's fields after OK.
    ParamEditRequest edit{*session, *currentDir_, p, slot, p.GetValue(slot), dialog->Fields().newText,
                          dialog->Fields().level};
    return ApplyParamEdit(edit);
}

void CParamListView::SetSecurityLevelForId(unsigned id, int level) {
    // Every directory is reached from the first one; without data nothing changes.
    if (ConfigDocument* data = Data()) ferrolyn::SetSecurityLevelForId(data->GetFirstDirectory(), id, level);
}

wxPrintout* CParamListView::OnCreatePrintout() {
    ConfigDocument* data = Data();
    if (!data) return nullptr;
    // Without data there is no printout.
    return MakeConfigPrintout(*this, *data, nullptr, currentDir_, currentSub_, PrintFont());
}

void CParamListView::OnPrintCommand(wxCommandEvent&) { Print(); }

void CParamListView::Print(bool prompt) {
    ConfigDocument* data = Data();
    if (!data) return;
    // With prompt false the print dialog is skipped.
    PrintConfigWindow(*this, list_, *data, currentDir_, currentSub_, PrintFont(), prompt);
}

}  // namespace ferrolyn
