/*
 * Shows the failures of a document's pull or push as the rows of a one-column list without a
 * header, in a tabbed window of its own, made either by a template or by CreateFor. ShowFor reuses
 * the current log when it belongs to the same document and otherwise closes it before making a new
 * one. OnCreate tells the main frame of each new view. Lines are only appended or all cleared.
 * Ctrl+C, Ctrl+A and a context menu copy or select them, and a copy joins the selected lines with
 * CR LF.
 */
#include "frame/ui/CErrorLogView.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "base/ui/CMDIChildFrame.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "frame/ui/CMainFrame.h"
#include "frame/ui/CommandMenu.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CErrorLogView, wxView);

CErrorLogView::~CErrorLogView() = default;

// SetDocument comes before OnCreate because WindowTitle reads the document to title the frame; a
// view whose window cannot be made is deleted and null returned.
CErrorLogView* CErrorLogView::CreateFor(wxDocument* doc) {
    auto* view = new CErrorLogView;
    view->SetDocument(doc);
    if (!view->OnCreate(doc, 0)) {
        delete view;
        return nullptr;
    }
    return view;
}

CErrorLogView* CErrorLogView::ShowFor(wxDocument* doc, CErrorLogView* current, wxDocTemplate* logTemplate) {
    // The view belongs to the document whose run it logs: another
    // document's failures get a view of their own.
    if (current && current->GetDocument() != doc) {
        current->CloseLogWindow();
        current = nullptr;
    }
    if (current) {
        current->ActivateLogWindow();
        return current;
    }
    CErrorLogView* view = nullptr;
    // With no template, or one that gives no CErrorLogView, CreateFor makes the view directly.
    if (logTemplate) view = dynamic_cast<CErrorLogView*>(logTemplate->CreateView(doc, 0));
    if (!view) view = CreateFor(doc);
    // Only a newly made view is titled and activated here; a reused one was just brought forward
    // above.
    if (view) view->OnInitialUpdate();
    return view;
}

bool CErrorLogView::OnCreate(wxDocument* doc, long) {
    CMainFrame* main = FrameOf(doc);
    if (!main || !main->GetHandle()) return false;
    frame_ = new CMDIChildFrame(doc, this, main, WindowTitle());
    list_ = new wxListCtrl(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_NO_HEADER);
    // One column 1500 pixels wide: each log line is the text of a single item.
    list_->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 1500);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    // The keys are seen before the list handles them, and before the main
    // window's accelerators, which take Ctrl+C for its own Copy otherwise.
    list_->Bind(wxEVT_CHAR_HOOK, &CErrorLogView::OnKeyDown, this);
    list_->Bind(wxEVT_CONTEXT_MENU, &CErrorLogView::OnContextMenu, this);
    main->SetErrorLogView(this);
    return true;
}

wxString CErrorLogView::WindowTitle() const {
    wxString title = GetDocument() ? GetDocument()->GetUserReadableName() : wxString();
    // For a document named Plant.cfg the title reads "Download Error Log - Plant.cfg"; without a
    // document only the prefix and the dash remain.
    return "Download Error Log - " + title;
}

void CErrorLogView::OnInitialUpdate() {
    if (!frame_) return;
    frame_->SetTitle(WindowTitle());
    frame_->Layout();
    ActivateLogWindow();
}

void CErrorLogView::OnUpdate(wxView*, wxObject*) {
    // A later update gives the log the focus and shows it again.
    if (frame_ && list_) {
        frame_->Show();
        list_->SetFocus();
    }
}

// Always agrees to close, and asks nothing about saving the document.
bool CErrorLogView::OnClose(bool) {
    // The log goes; the document it belongs to stays.
    return true;
}

void CErrorLogView::ActivateLogWindow() {
    if (!frame_) return;
    frame_->Show();
    frame_->Activate();
}

void CErrorLogView::CloseLogWindow() {
    if (frame_) frame_->Close(true);
}

void CErrorLogView::AppendLine(const std::string& text) {
    if (!list_) return;
    // Inserting at the item count appends, so lines keep the order in which the failures came.
    list_->InsertItem(list_->GetItemCount(), ToWx(text));
}

void CErrorLogView::ClearLines() {
    if (list_) list_->DeleteAllItems();
}

int CErrorLogView::LineCount() const { return list_ ? list_->GetItemCount() : 0; }

std::string CErrorLogView::Line(int index) const {
    // With no list or an index out of range the result is an empty string, not a failure.
    if (!list_ || index < 0 || index >= list_->GetItemCount()) return {};
    return ToUtf8(list_->GetItemText(index));
}

void CErrorLogView::SelectAllLines() {
    if (!list_) return;
    // Freeze and Thaw hold back redraws until every row is selected, so a long log repaints once.
    list_->Freeze();
    for (int i = 0; i < list_->GetItemCount(); ++i) list_->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list_->Thaw();
}

std::string CErrorLogView::CopyText() const {
    std::string out;
    if (!list_) return out;
    // GetNextItem from -1 walks the selected rows top down until it returns -1; with lines "A" and
    // "B" selected the result is "A\r\nB\r\n".
    for (long i = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = list_->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        out += ToUtf8(list_->GetItemText(i));
        out += "\r\n";
    }
    return out;
}

void CErrorLogView::CopySelection() {
    std::string text = CopyText();
    // An empty selection leaves the clipboard as it was.
    if (text.empty()) return;
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(ToWx(text)));
        wxTheClipboard->Close();
    }
}

void CErrorLogView::OnKeyDown(wxKeyEvent& event) {
    // Only Ctrl alone matches: Ctrl+Shift+C or Ctrl+Alt+A fall through to the list.
    if (event.GetModifiers() == wxMOD_CONTROL) {
        if (event.GetKeyCode() == 'C') {
            CopySelection();
            return;
        }
        if (event.GetKeyCode() == 'A') {
            SelectAllLines();
            return;
        }
    }
    event.Skip();
}

void CErrorLogView::OnContextMenu(wxContextMenuEvent& event) {
    if (!list_) return;
    wxPoint pos = event.GetPosition();
    // Only a click inside the list opens the menu.
    if (pos != wxDefaultPosition) {
        wxPoint client = list_->ScreenToClient(pos);
        if (!wxRect(list_->GetClientSize()).Contains(client)) return;
    }
    bool any = list_->GetSelectedItemCount() > 0;
    // The commands' own numbers do not fit a menu item's id.
    CommandMenu menu;
    menu.AppendCommand(ID_ERRORLOG_COPY, "&Copy\tCtrl+C")->Enable(any);
    menu.AppendCommand(ID_ERRORLOG_SELECT_ALL, "Select &All\tCtrl+A")->Enable(any);
    // CommandMenu maps the item's id back to the command number before the switch; any other id is
    // skipped on.
    menu.Bind(wxEVT_MENU, [this, &menu](wxCommandEvent& e) {
        switch (menu.CommandOf(e.GetId())) {
            case ID_ERRORLOG_COPY: CopySelection(); break;
            case ID_ERRORLOG_SELECT_ALL: SelectAllLines(); break;
            default: e.Skip();
        }
    });
    list_->PopupMenu(&menu);
}

}  // namespace ferrolyn
