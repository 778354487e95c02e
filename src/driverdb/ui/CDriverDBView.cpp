/*
 * Shows a driver database document as a virtual report list whose rows are read straight from the
 * document's card vector, plus one trailing empty row that stands for a new card. Edits go through
 * CDriverDBEditDlg, deletion through DeleteCardRows, clipboard moves through one process-wide
 * ClipboardBlock, searches through a CFindDialog, and printing through CDriverDBPrintout. After
 * changing the cards, each command marks the document modified and calls UpdateAllViews. OnUpdate
 * then recomputes the HID numbers, resets the row count and moves the focus to the new-card row.
 * Where this view has already set its own rows and focus, it passes itself as the sender so that
 * its OnUpdate is skipped.
 */
#include "driverdb/ui/CDriverDBView.h"

#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "driverdb/CardChecks.h"
#include "driverdb/CardClipboard.h"
#include "driverdb/CardList.h"
#include "driverdb/DriverDbFile.h"
#include "driverdb/ui/CDriverDBDoc.h"
#include "driverdb/ui/CDriverDBEditDlg.h"
#include "driverdb/ui/CDriverDBPrintout.h"
#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "frame/AppContext.h"
#include "base/Messages.h"
#include "base/StatusText.h"
#include "base/ui/CFindDialog.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "base/ui/CMDIChildFrame.h"
#include "base/ui/ClipboardBlock.h"
#include "base/ui/PrintDialogs.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CDriverDBView, wxView);

namespace {

// Built on first use and never deleted, so every view opened during the program's run shares this
// one block.
ClipboardBlock& CardClipboard() {
    static ClipboardBlock* block = new ClipboardBlock(kCardClipboardFormatName);  // lives as long as the program
    return *block;
}

// A virtual list: the rows are the document's cards, read when drawn, so a
// refill of thousands of cards costs nothing.
class CardListCtrl : public wxListCtrl {
public:
    CardListCtrl(wxWindow* parent, CDriverDBView& view)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxBORDER_NONE),
          view_(view) {}

    // Called by the list for each visible cell. Rows past the last card, which includes the
    // new-card row, and columns outside the six headings come back empty.
    wxString OnGetItemText(long item, long column) const override {
        CDriverDBDoc* doc = view_.GetDocument();
        if (!doc || item < 0 || static_cast<size_t>(item) >= doc->GetCardCount()) return wxString();
        const CardRecord& c = doc->Cards()[static_cast<size_t>(item)];
        const std::string* fields[] = {&c.idNumber, &c.hidNum, &c.pin, &c.field1, &c.field2, &c.field3};
        return column >= 0 && column < 6 ? ToWx(*fields[column]) : wxString();
    }

private:
    CDriverDBView& view_;
};

const char* const kHeadings[] = {"ID Number", "HID #", "PIN", "Field #1", "Field #2", "Field #3"};

}  // namespace

CDriverDBView::~CDriverDBView() {
    if (find_) find_->Destroy();
}

CDriverDBDoc* CDriverDBView::GetDocument() const { return dynamic_cast<CDriverDBDoc*>(wxView::GetDocument()); }

bool CDriverDBView::OnCreate(wxDocument* doc, long flags) {
    if (!CAuxView::OnCreate(doc, flags)) return false;
    // Creates the shared clipboard block when a view opens, before any clipboard command or menu
    // update asks for it.
    CardClipboard();
    list_ = new CardListCtrl(panel_, *this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    panel_->SetSizer(sizer);
    wxFont font = list_->GetFont();
    // This face is used only when it is installed; otherwise the list keeps its default font.
    if (wxFontEnumerator::IsValidFacename("Dravik Bold")) font.SetFaceName("Dravik Bold");
    list_->SetFont(font);
    for (int c = 0; c < 6; ++c) list_->AppendColumn(kHeadings[c], wxLIST_FORMAT_LEFT);
    panel_->Layout();
    SizeColumns();

    list_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        SizeColumns();
    });
    // Enter or a double-click edits the row. EditCard notifies only the other views, so this
    // second UpdateAllViews, with no sender, refills this list too.
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) {
        if (e.GetIndex() >= 0 && EditCard(static_cast<size_t>(e.GetIndex()))) GetDocument()->UpdateAllViews();
    });
    list_->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& e) {
        if (e.GetKeyCode() == '.' || e.GetKeyCode() == WXK_NUMPAD_DECIMAL) OnEditClear();
        else e.Skip();
    });
    list_->Bind(FERROLYN_EVT_FIND_REQUEST, &CDriverDBView::OnFindRequest, this);
    for (int id : {ID_EDIT_CLEAR, ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_FIND, ID_FILE_PRINT})
        Bind(wxEVT_MENU, &CDriverDBView::OnCommand, this, id);
    for (int id : {ID_EDIT_CLEAR, ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_FIND})
        Bind(wxEVT_UPDATE_UI, &CDriverDBView::UpdateCommand, this, id);
    return true;
}

// Five columns take fixed shares of the client width and the last takes the rest, at least 40
// pixels. For 800 pixels the shares are 80, 50, 50, 200 and 200, leaving 220 for Field #3. Nothing
// is sized until all six columns exist.
void CDriverDBView::SizeColumns() {
    if (!list_ || list_->GetColumnCount() < 6) return;
    const int width = list_->GetClientSize().x;
    const int widths[] = {width / 10, width / 16, width / 16, width / 4, width / 4};
    int used = 0;
    for (int c = 0; c < 5; ++c) {
        list_->SetColumnWidth(c, widths[c]);
        used += widths[c];
    }
    list_->SetColumnWidth(5, std::max(width - used, 40));
}

void CDriverDBView::OnUpdate(wxView*, wxObject*) {
    CDriverDBDoc* doc = GetDocument();
    if (!list_ || !doc) return;
    // The shown HID number is always the one the raw data gives; this
    // changes the cards, not whether the document is modified.
    RecomputeHidNumbers(doc->Cards());
    // One row more than the cards: the last row is the empty new-card row, and it takes the
    // selection and the focus.
    list_->SetItemCount(static_cast<long>(doc->GetCardCount() + 1));
    SelectRow(doc->GetCardCount());
    list_->Refresh();
}

std::optional<size_t> CDriverDBView::FocusedRow() const {
    if (!list_) return std::nullopt;
    const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (row < 0) return std::nullopt;
    return static_cast<size_t>(row);
}

std::vector<size_t> CDriverDBView::SelectedRows() const {
    std::vector<size_t> rows;
    if (!list_) return rows;
    for (long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = list_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        rows.push_back(static_cast<size_t>(row));
    }
    return rows;
}

void CDriverDBView::SelectRow(size_t row) {
    if (!list_ || list_->GetItemCount() == 0) return;
    // A row past the end is clamped to the last row; item -1 clears the selection on all rows
    // first.
    const long item = std::min<long>(static_cast<long>(row), list_->GetItemCount() - 1);
    list_->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    list_->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(item);
}

void CDriverDBView::Beep() {
    if (beep) beep();
    else wxBell();
}

// A row equal to or past the card count is the new-card row and adds a card, up to kMaxCards. An
// added card gets an empty HID number and an edited one keeps its old one until OnUpdate
// recomputes it from the raw data. Only the other views are notified here; the caller refreshes
// this one.
bool CDriverDBView::EditCard(size_t row) {
    CDriverDBDoc* doc = GetDocument();
    if (BusyFlag() || !doc) return false;
    std::vector<CardRecord>& cards = doc->Cards();
    const bool add = row >= cards.size();
    if (add && row >= kMaxCards) {
        ShowMessage(kMaxCardsText);
        return false;
    }
    CDriverDBEditDlg::Fields fields;
    if (!add) {
        const CardRecord& c = cards[row];
        fields = {c.idNumber, PinNumber(c.pin), c.field1, c.field2, c.field3};
    }
    // An existing card is shown in the list's font, a new one in the dialog's default font.
    CDriverDBEditDlg dlg(frame_, fields, add ? wxFont() : list_->GetFont());
    const int answer = runEditDialog ? runEditDialog(dlg) : dlg.ShowModal();
    if (answer == wxID_OK) {
        const CDriverDBEditDlg::Fields& f = dlg.GetFields();
        CardRecord card{f.cardData, add ? std::string() : cards[row].hidNum, FormatPin(f.pin), f.field1, f.field2,
                        f.field3};
        if (add) cards.push_back(std::move(card));
        else cards[row] = std::move(card);
    }
    // Cancel too: the user has been in the card.
    doc->Modify(true);
    doc->UpdateAllViews(this);
    return true;
}

void CDriverDBView::OnEditClear() {
    CDriverDBDoc* doc = GetDocument();
    if (!doc) return;
    const size_t before = doc->GetCardCount();
    // DeleteCardRows returns how many beeps to give; one sounds for each.
    const int beeps = DeleteCardRows(doc->Cards(), SelectedRows());
    for (int i = 0; i < beeps; ++i) Beep();
    doc->Modify(true);
    // When cards went, every view refills; when none did, only the other views are told, and this
    // list keeps its selection.
    if (doc->GetCardCount() != before) doc->UpdateAllViews();
    else doc->UpdateAllViews(this);
}

// Returns true when nothing needed copying, either no selection or an empty block, so Cut goes on
// to Clear. A copy error or a failed clipboard write is shown and stops the Cut.
bool CDriverDBView::CopySelection() {
    CDriverDBDoc* doc = GetDocument();
    list_->SetFocus();
    const std::vector<size_t> rows = SelectedRows();
    if (rows.empty()) return true;
    CardCopyResult copy = CopyCards(doc->Cards(), rows);
    if (!copy.error.empty()) {
        ShowMessage(copy.error);
        return false;
    }
    if (copy.block.empty()) return true;
    if (!CardClipboard().Put(copy.block)) {
        ShowPlainMessage("An error has occured while copying. Please try again.");
        return false;
    }
    return true;
}

void CDriverDBView::OnEditCopy() {
    if (BusyFlag() || !GetDocument() || !list_) return;
    CopySelection();
}

void CDriverDBView::OnEditCut() {
    if (BusyFlag() || !GetDocument() || !list_) return;
    // Cards that did not reach the clipboard are not deleted.
    if (CopySelection()) OnEditClear();
}

void CDriverDBView::OnEditPaste() {
    CDriverDBDoc* doc = GetDocument();
    if (BusyFlag() || !doc || !list_) return;
    // An empty clipboard block leaves the document untouched.
    const std::vector<uint8_t> block = CardClipboard().Get();
    if (block.empty()) return;
    list_->SetFocus();
    const std::optional<size_t> focus = FocusedRow();
    const std::vector<std::string> records = DecodeCardBlock(block.data(), block.size());
    auto ask = [this](const std::string& question) {
        const int answer = askYesNo ? askYesNo(question) : ShowPlainMessage(question, {}, MB_YESNO | MB_ICONQUESTION);
        return answer == IDYES;
    };
    // PasteCards works from the focused row, or from none when no row has the focus; ask puts its
    // yes/no questions to the user, or to askYesNo when set.
    CardPasteResult result = PasteCards(doc->Cards(), focus ? &*focus : nullptr, records, ask);
    if (!result.applied) return;
    // This view is refreshed here so the focus lands on result.focus. The other views are then
    // told with this one as sender, because this view's OnUpdate would move the focus to the
    // new-card row.
    list_->SetItemCount(static_cast<long>(doc->GetCardCount() + 1));
    SelectRow(result.focus);
    list_->Refresh();
    if (!result.message.empty()) ShowPlainMessage(result.message);
    doc->Modify(true);
    doc->UpdateAllViews(this);
}

void CDriverDBView::UpdateCommand(wxUpdateUIEvent& event) {
    CDriverDBDoc* doc = GetDocument();
    const size_t count = doc ? doc->GetCardCount() : 0;
    switch (event.GetId()) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: {
        const std::vector<size_t> rows = BusyFlag() ? std::vector<size_t>{} : SelectedRows();
        // Copy and Cut need a selection whose first row, the lowest, is a card rather than the
        // new-card row.
        event.Enable(BusyFlag() || (!rows.empty() && rows.front() < count));
        break;
    }
    case ID_EDIT_PASTE:
        event.Enable(BusyFlag() || CardClipboard().Has());
        break;
    case ID_EDIT_CLEAR: {
        // Besides enabling Clear only on a card row, this keeps status pane 1 showing the focused
        // card's place.
        const std::optional<size_t> focus = FocusedRow();
        const CardStatus status = CardStatusText(focus ? &*focus : nullptr, count);
        SetStatusText(status.text, 1);
        event.Enable(status.cardFocused);
        break;
    }
    case ID_EDIT_FIND:
        event.Enable(true);
        break;
    default:
        event.Skip();
    }
}

void CDriverDBView::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
    case ID_EDIT_CLEAR: OnEditClear(); break;
    case ID_EDIT_COPY: OnEditCopy(); break;
    case ID_EDIT_CUT: OnEditCut(); break;
    case ID_EDIT_PASTE: OnEditPaste(); break;
    case ID_EDIT_FIND: OnEditFind(); break;
    case ID_FILE_PRINT: {
        // Every card, whatever the dialog's choice: it offers no page
        // numbers, and its Selection prints the whole list too.
        std::unique_ptr<wxPrintout> printout(OnCreatePrintout());
        if (printout) PrintWithoutPageRange(frame_, *printout, true, true);
        break;
    }
    default: event.Skip();
    }
}

void CDriverDBView::OnEditFind() {
    if (!list_) return;
    // One find dialog per view, parented on the list and reused; the weak reference becomes null
    // if the dialog is destroyed first.
    if (!find_) find_ = new CFindDialog(list_);
    find_->Present();
}

void CDriverDBView::OnFindRequest(FindRequestEvent& event) {
    CDriverDBDoc* doc = GetDocument();
    CFindDialog* dialog = event.Dialog();
    // The notice that the dialog opened starts no search.
    if (!doc || !dialog || event.Request() == FIND_OPENED) return;
    const std::optional<size_t> focus = FocusedRow();
    // findPosition_ belongs to this view and is passed to FindCard with the focused row; a
    // negative result means no match.
    const int row = FindCard(doc->Cards(), dialog->Options(), event.Request(), focus ? &*focus : nullptr, findPosition_);
    if (row < 0) {
        ShowMessage("Text Not Found");
        return;
    }
    SelectRow(static_cast<size_t>(row));
}

std::optional<std::string> CDriverDBView::OwnPaneText(int pane) const {
    if (pane != 1) return std::nullopt;
    CDriverDBDoc* doc = GetDocument();
    const std::optional<size_t> focus = FocusedRow();
    return CardStatusText(focus ? &*focus : nullptr, doc ? doc->GetCardCount() : 0).text;
}

// The printout keeps a reference to the document's card vector and reads it when laid out, so the
// document must outlive it. The caller owns the returned object.
wxPrintout* CDriverDBView::OnCreatePrintout() {
    CDriverDBDoc* doc = GetDocument();
    if (!doc) return nullptr;
    auto* printout = new CDriverDBPrintout(doc->GetUserReadableName(), doc->Cards(), doc->PathText());
    if (AppContext* context = ContextOf(this)) printout->SetProgressWindows(context->ProgressWindows());
    return printout;
}

}  // namespace ferrolyn
