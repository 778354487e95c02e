/*
 * Shows a CTranslation document as a two-column virtual list inside the panel that CAuxView
 * provides. The rows are read from the document's entries whenever they are drawn, so OnUpdate
 * only resets the item count and redraws. Activating a row edits it through EditEntry, which calls
 * EditText, which runs CTextEditDlg or runEditDialog when that is set. Double clicks below the
 * rows and typed keys only mark the document modified. Find reuses one CFindDialog per view, and
 * its requests reach OnFindRequest, which searches with FindEntry and the view's findPosition_.
 */
#include "translations/ui/CTransView.h"

#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "base/ui/CFindDialog.h"
#include "base/ui/CMDIChildFrame.h"
#include "translations/TranslationFile.h"
#include "translations/ui/CTextEditDlg.h"
#include "translations/ui/CTranslation.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CTransView, wxView);

namespace {

// A virtual list: the rows are the document's entries, read when drawn, so
// thousands of prompts cost nothing to show and always show what the
// document holds.
class TranslationListCtrl : public wxListCtrl {
public:
    TranslationListCtrl(wxWindow* parent, CTransView& view)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_NONE),
          view_(view) {}

    // Column 0 gives the English text, column 1 the translation, and any other column an empty
    // string. An item beyond the entries, which happens while the count is stale, also gives an
    // empty string instead of indexing past the end.
    wxString OnGetItemText(long item, long column) const override {
        CTranslation* doc = view_.GetDocument();
        if (!doc || item < 0 || static_cast<size_t>(item) >= doc->GetEntryCount()) return wxString();
        const TranslationEntry& e = doc->Entries()[static_cast<size_t>(item)];
        return ToWx(column == 0 ? e.english : column == 1 ? e.user : std::string());
    }

private:
    CTransView& view_;
};

// Width in pixels of each of the two columns.
constexpr int kColumnWidth = 410;

}  // namespace

CTransView::~CTransView() {
    // find_ is a weak reference, so it is null once the dialog has been destroyed with its parent,
    // and Destroy then never runs on it.
    if (find_) find_->Destroy();
}

// Null when the view has no document, or when its document is not a CTranslation.
CTranslation* CTransView::GetDocument() const { return dynamic_cast<CTranslation*>(wxView::GetDocument()); }

bool CTransView::OnCreate(wxDocument* doc, long flags) {
    // The base creates panel_ and frame_, which the list and the edit dialog use; when it fails,
    // nothing is built.
    if (!CAuxView::OnCreate(doc, flags)) return false;
    list_ = new TranslationListCtrl(panel_, *this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    panel_->SetSizer(sizer);
    list_->AppendColumn("Original", wxLIST_FORMAT_LEFT, kColumnWidth);
    list_->AppendColumn("Translation", wxLIST_FORMAT_LEFT, kColumnWidth);
    panel_->Layout();

    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) {
        if (e.GetIndex() >= 0) EditEntry(static_cast<size_t>(e.GetIndex()));
    });
    // A double click below the rows edits nothing, yet counts as an edit of
    // the document like one on a row.
    list_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
        // Skip lets the list still handle the click, so a double click on a row activates it and
        // is edited there.
        e.Skip();
        int flags = 0;
        // A click on a row is left to the activation handler, which edits the row and modifies the
        // document itself.
        if (list_->HitTest(e.GetPosition(), flags) != wxNOT_FOUND) return;
        CTranslation* doc = GetDocument();
        if (BusyFlag() || !doc) return;
        doc->Modify(true);
        doc->UpdateAllViews(this);
    });
    list_->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& e) {
        e.Skip();
        // Typing in the list counts as an edit of the document.
        const int key = e.GetKeyCode();
        // Only codes from space up to just below WXK_DELETE count. Arrows and other navigation
        // keys have higher codes and leave the modified flag alone.
        if (key >= WXK_SPACE && key < WXK_DELETE && !BusyFlag() && GetDocument()) GetDocument()->Modify(true);
    });
    list_->Bind(FERROLYN_EVT_FIND_REQUEST, &CTransView::OnFindRequest, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnEditFind(); }, ID_EDIT_FIND);
    // Find stays enabled at all times; OnEditFind does the busy check itself.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, ID_EDIT_FIND);
    return true;
}

void CTransView::OnUpdate(wxView*, wxObject*) {
    CTranslation* doc = GetDocument();
    if (!list_ || !doc) return;
    // An empty list means this is the first fill. Row 0 is selected only then, and only if no row
    // has focus, so later updates keep the user's place.
    const bool first = list_->GetItemCount() == 0;
    list_->SetItemCount(static_cast<long>(doc->GetEntryCount()));
    if (first && doc->GetEntryCount() > 0 && !FocusedRow()) SelectRow(0);
    list_->Refresh();
}

std::optional<size_t> CTransView::FocusedRow() const {
    if (!list_) return std::nullopt;
    // Searching from -1 returns the first focused item, or -1 when none has focus.
    const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (row < 0) return std::nullopt;
    return static_cast<size_t>(row);
}

void CTransView::SelectRow(size_t row) {
    if (!list_ || list_->GetItemCount() == 0) return;
    // Clamps to the last row: asking for row 50 in a 10-row list selects row 9.
    const long item = std::min<long>(static_cast<long>(row), list_->GetItemCount() - 1);
    list_->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(item);
}

std::string CTransView::EditText(const std::string& english, const std::string& translation) {
    CTextEditDlg dlg(frame_, english, translation, list_ ? list_->GetFont() : wxFont());
    // When set, runEditDialog takes the place of ShowModal and its return value is used as the
    // answer.
    const int answer = runEditDialog ? runEditDialog(dlg) : dlg.ShowModal();
    // Any answer but OK, such as Cancel or closing the window, returns the given translation
    // unchanged.
    return answer == wxID_OK ? dlg.NewText() : translation;
}

bool CTransView::EditEntry(size_t row) {
    CTranslation* doc = GetDocument();
    // Returns false while busy, without a document, or for a row past the end; nothing is modified
    // then.
    if (BusyFlag() || !doc || row >= doc->GetEntryCount()) return false;
    TranslationEntry& entry = doc->Entries()[row];
    std::string text = EditText(entry.english, entry.user);
    if (text != entry.user) {
        entry.user = std::move(text);
        // Only this row is redrawn here; the other views are notified below, and this view is
        // passed as the sender.
        list_->RefreshItem(static_cast<long>(row));
    }
    // Cancel too: the user has been in the prompt.
    doc->Modify(true);
    doc->UpdateAllViews(this);
    return true;
}

void CTransView::OnEditFind() {
    if (BusyFlag() || !list_) return;
    // Created once per view with the list as its parent, then reused by each later Find.
    if (!find_) find_ = new CFindDialog(list_);
    find_->Present();
}

void CTransView::OnFindRequest(FindRequestEvent& event) {
    CTranslation* doc = GetDocument();
    CFindDialog* dialog = event.Dialog();
    // FIND_OPENED only announces that the dialog is open, so no search runs.
    if (BusyFlag() || !doc || !dialog || event.Request() == FIND_OPENED) return;
    // When IsUpperCaseWord accepts the dialog's options, the request upper-cases the whole
    // document instead of searching.
    if (IsUpperCaseWord(dialog->Options())) {
        doc->MakeAllUpper();
        return;
    }
    const std::optional<size_t> focus = FocusedRow();
    // With no focused row, a null start row is passed, so the 0 here is never read.
    const int focusRow = focus ? static_cast<int>(*focus) : 0;
    const int row = FindEntry(doc->Data(), dialog->Options(), event.Request(), focus ? &focusRow : nullptr,
                              findPosition_);
    // A negative row means no match; the current selection stays where it was.
    if (row < 0) {
        ShowMessage("Text Not Found");
        return;
    }
    SelectRow(static_cast<size_t>(row));
}

}  // namespace ferrolyn
