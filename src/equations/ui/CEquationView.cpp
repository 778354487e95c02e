/*
 * Shows an equation-set document as a single-column list with one row per line, and carries out
 * the editing commands on it. Each command changes the document's EquationSet through the edit
 * helpers and then patches the matching list row by the same index, so rows and set.Lines() stay
 * in step. OnUpdate rebuilds the whole list, or only one row when given a row hint. Line edits go
 * through CEquationDlg on a copy, and copy, cut and paste use two clipboard formats. The handlers
 * refuse to act while BusyFlag is set, and UpdateCommand greys the commands out to match.
 */
#include "equations/ui/CEquationView.h"

#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <ctime>

#include "equations/EquationClip.h"
#include "equations/EquationEdit.h"
#include "equations/ui/CEquationDlg.h"
#include "equations/ui/CEquationDoc.h"
#include "equations/ui/CEquationOptionsDlg.h"
#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "frame/AppContext.h"
#include "base/Messages.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "base/ui/CMDIChildFrame.h"
#include "base/ui/ClipboardBlock.h"
#include "base/ui/CLinePrintout.h"
#include "base/ui/PrintDialogs.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CEquationView, wxView);

namespace {

ClipboardBlock& EquationClipboard() {
    static ClipboardBlock* block = new ClipboardBlock(kEquationClipFormatName);  // lives as long as the program
    return *block;
}

// The block with the line's text: a comment keeps its words through Paste.
ClipboardBlock& EquationLineClipboard() {
    static ClipboardBlock* block = new ClipboardBlock(kEquationLineClipFormatName);  // lives as long as the program
    return *block;
}

// Both formats; false (after the message) when the clipboard took neither.
bool CopyToClipboard(const CEquation& line) {
    const EquationClipImage image = EncodeEquationClip(line);
    // The encoded image goes in as a byte vector for the block format, and the line-text encoding
    // is put along with it in the same call.
    if (EquationClipboard().PutWith(std::vector<uint8_t>(image.begin(), image.end()), EquationLineClipboard(),
                                    EncodeEquationLineClip(line)))
        return true;
    ShowPlainMessage("An error has occured while copying. Please try again.");
    return false;
}

// Our own format first; the bare block, from another program, has no text.
std::optional<CEquation> LineFromClipboard() {
    const std::vector<uint8_t> withText = EquationLineClipboard().Get();
    // Only when the text format fails to decode is the bare block tried.
    if (std::optional<CEquation> line = DecodeEquationLineClip(withText.data(), withText.size())) return line;
    const std::vector<uint8_t> block = EquationClipboard().Get();
    return DecodeEquationClip(block.data(), block.size());
}


// The commands that need a selected line (and an idle program).
constexpr int kSelectionCommands[] = {ID_EDIT_LINE,       ID_EQUATION_EDIT,        ID_EDIT_COPY,
                                      ID_EDIT_CUT,        ID_EDIT_MOVEUP,          ID_EQUATION_MOVEUP,
                                      ID_EDIT_MOVEDOWN,   ID_EQUATION_MOVEDOWN,    ID_EQUATION_SELECTION_1,
                                      ID_EQUATION_SELECTION_2};

// The listed texts printed top down; the header names the document's file.
class CEquationPrintout : public CLinePrintout {
public:
    CEquationPrintout(const wxString& title, std::vector<std::string> texts, std::string path)
        // A page holds 56 lines below the header's margin.
        : CLinePrintout(title, 58, wxFont()), texts_(std::move(texts)), path_(std::move(path)) {}

protected:
    // The current time is read when printing runs and is passed to the header.
    void Print(IPrintSink& sink) override { PrintEquationLines(sink, path_, texts_, std::time(nullptr)); }

private:
    std::vector<std::string> texts_;
    std::string path_;
};

}  // namespace

CEquationDoc* CEquationView::GetDocument() const { return dynamic_cast<CEquationDoc*>(wxView::GetDocument()); }

bool CEquationView::OnCreate(wxDocument* doc, long flags) {
    if (!CAuxView::OnCreate(doc, flags)) return false;
    // This call is made only for its side effect, creating the clipboard block on first use.
    EquationClipboard();
    wxBusyCursor wait;
    // The "@Register..." choices are built once per view, from the document's dictionary, limited
    // to the equations mask.
    if (CEquationDoc* equations = GetDocument()) items_ = DataItemChoice::Build(equations->Dict(), kEditorMaskEquations);
    list_ = new wxListCtrl(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxBORDER_NONE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    panel_->SetSizer(sizer);
    list_->SetFont(wxFont(wxFontInfo(wxSize(0, 14)).Family(wxFONTFAMILY_SWISS)));
    // A single wide column with no header makes the report list behave as a plain line list.
    list_->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 1500);
    list_->SetHelpText("400");
    panel_->Layout();

    // Double click on a line and Enter on the selected one edit it; a
    // double click below the lines activates nothing.
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
        // The edit is queued to the frame as ID_EDIT_LINE, so it runs later through the same
        // command handling as the menu item.
        if (frame_) frame_->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, ID_EDIT_LINE));
    });
    // Alt+"." and Alt+"-" would reach the window's system menu.
    list_->Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
        // Returning without Skip swallows the key.
        if (e.AltDown() && (e.GetKeyCode() == '.' || e.GetKeyCode() == '-')) return;
        e.Skip();
    });
    for (int id : {ID_INSERT, ID_EQUATION_INSERT, ID_EDIT_LINE, ID_EQUATION_EDIT, ID_EDIT_CLEAR, ID_EDIT_COPY,
                   ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_MOVEUP, ID_EQUATION_MOVEUP, ID_EDIT_MOVEDOWN,
                   ID_EQUATION_MOVEDOWN, ID_DOC_OPTIONS, ID_FILE_PRINT})
        Bind(wxEVT_MENU, &CEquationView::OnCommand, this, id);
    // Paste, insert, clear and options are bound next with their own enable rules; the commands
    // here are enabled only with a selection.
    for (int id : kSelectionCommands) Bind(wxEVT_UPDATE_UI, &CEquationView::UpdateCommand, this, id);
    for (int id : {ID_INSERT, ID_EQUATION_INSERT, ID_EDIT_CLEAR, ID_EDIT_PASTE, ID_DOC_OPTIONS})
        Bind(wxEVT_UPDATE_UI, &CEquationView::UpdateCommand, this, id);
    return true;
}

void CEquationView::OnUpdate(wxView*, wxObject* hint) {
    CEquationDoc* doc = GetDocument();
    if (!list_ || !doc) return;
    EquationSet& set = doc->Set();
    // With a row hint, only that row's text changes: it is inserted when the list has fewer rows
    // than the set, and overwritten otherwise. A hint past the set's end falls through to a full
    // rebuild.
    if (auto* row = dynamic_cast<EquationRowHint*>(hint); row && row->row < set.Lines().size()) {
        const long item = static_cast<long>(row->row);
        const wxString text = ToWx(set.Lines()[row->row].displayText);
        if (list_->GetItemCount() < static_cast<long>(set.Lines().size())) list_->InsertItem(item, text);
        else list_->SetItemText(item, text);
        return;
    }
    // Every line validated anew; one that fails keeps its bytes and shows "?".
    list_->Freeze();
    list_->DeleteAllItems();
    const Dictionary& dictionary = doc->Dict();
    std::vector<CEquation>& lines = set.MutableLines();
    for (size_t i = 0; i < lines.size(); ++i)
        list_->InsertItem(static_cast<long>(i), ToWx(RefreshLineText(lines[i], set, dictionary)));
    list_->Thaw();
}

std::vector<std::string> CEquationView::RowTexts() const {
    std::vector<std::string> texts;
    if (!list_) return texts;
    // The texts come from the list rows, so the printout shows exactly what is listed.
    for (long i = 0; i < list_->GetItemCount(); ++i) texts.push_back(ToUtf8(list_->GetItemText(i)));
    return texts;
}

std::optional<size_t> CEquationView::SelectedRow() const {
    if (!list_) return std::nullopt;
    // The list allows a single selection, so the first selected item is the only one.
    const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0) return std::nullopt;
    return static_cast<size_t>(row);
}

void CEquationView::SelectRow(size_t row) {
    // A row past the list's end is ignored.
    if (!list_ || static_cast<long>(row) >= list_->GetItemCount()) return;
    const long item = static_cast<long>(row);
    list_->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(item);
}

bool CEquationView::EditInDialog(CEquation& line) {
    CEquationDoc* doc = GetDocument();
    CEquationDlg dlg(frame_, doc->Set(), doc->Dict(), items_);
    dlg.SetLine(line);
    // When runLineDialog is set, its answer is used instead of showing the dialog.
    const int answer = runLineDialog ? runLineDialog(dlg) : dlg.ShowModal();
    if (answer != wxID_OK) return false;
    // Only OK writes the edited line back; otherwise the caller's line is left as it was.
    line = dlg.Line();
    return true;
}

void CEquationView::AddLine(CEquation line, const std::string& text) {
    CEquationDoc* doc = GetDocument();
    // InsertLine picks the row from the current selection; the list row goes in at the same index,
    // and the new row is then selected.
    const size_t row = InsertLine(doc->Set(), SelectedRow(), std::move(line));
    list_->InsertItem(static_cast<long>(row), ToWx(text));
    SelectRow(row);
    doc->Modify(true);
}

void CEquationView::OnInsert() {
    CEquationDoc* doc = GetDocument();
    if (BusyFlag() || !doc || !list_) return;
    // The limit is checked before the dialog opens, so a full set shows the message instead of the
    // editor.
    if (list_->GetItemCount() >= kMaxEquationLines) {
        ShowMessage(kMaxEquationLinesText);
        return;
    }
    CEquation line;
    // A new line starts as a temporary boolean with index 1 and a first operand of integer 0.
    line.target = kTargetTempBool;
    line.index = 1;
    line.operand[0] = 0;
    line.kind[0] = kKindInteger;
    if (!EditInDialog(line)) return;
    // The text is copied out before the line is moved into AddLine.
    const std::string text = line.displayText;
    AddLine(std::move(line), text);
}

void CEquationView::OnEditLine() {
    CEquationDoc* doc = GetDocument();
    const std::optional<size_t> row = SelectedRow();
    // A selection beyond the set's lines is ignored.
    if (BusyFlag() || !doc || !row || *row >= doc->Set().Lines().size()) return;
    // The dialog works on a copy: Cancel leaves the line untouched.
    CEquation copy = doc->Set().Lines()[*row];
    if (!EditInDialog(copy)) return;
    // Only after OK does the copy replace the stored line, and the row then shows the line's new
    // display text.
    doc->Set().MutableLines()[*row] = std::move(copy);
    list_->SetItemText(static_cast<long>(*row), ToWx(doc->Set().Lines()[*row].displayText));
    doc->Modify(true);
}

void CEquationView::RemoveSelected() {
    CEquationDoc* doc = GetDocument();
    const std::optional<size_t> row = SelectedRow();
    // RemoveLine may refuse, and then the list row stays.
    if (!row || !RemoveLine(doc->Set(), *row)) return;
    list_->DeleteItem(static_cast<long>(*row));
    doc->Modify(true);
}

void CEquationView::OnEditClear() {
    // These checks are made here because RemoveSelected itself does not check them.
    if (BusyFlag() || !GetDocument() || !list_) return;
    RemoveSelected();
}

void CEquationView::OnEditCopy() {
    CEquationDoc* doc = GetDocument();
    const std::optional<size_t> row = SelectedRow();
    if (BusyFlag() || !doc || !row || *row >= doc->Set().Lines().size()) return;
    CopyToClipboard(doc->Set().Lines()[*row]);
}

void CEquationView::OnEditCut() {
    CEquationDoc* doc = GetDocument();
    const std::optional<size_t> row = SelectedRow();
    if (BusyFlag() || !doc || !row || *row >= doc->Set().Lines().size()) return;
    // A line that did not reach the clipboard is not removed.
    if (CopyToClipboard(doc->Set().Lines()[*row])) RemoveSelected();
}

void CEquationView::OnEditPaste() {
    CEquationDoc* doc = GetDocument();
    if (BusyFlag() || !doc || !list_) return;
    if (list_->GetItemCount() >= kMaxEquationLines) {
        ShowMessage(kMaxEquationLinesText);
        return;
    }
    std::optional<CEquation> line = LineFromClipboard();
    if (!line) return;
    // Validation builds the text of a valid line; one that fails keeps the
    // copied text, or "?" when the block came without one.
    const std::string text = RefreshLineText(*line, doc->Set(), doc->Dict());
    // A failed line with no stored text takes the invalid marker as its text, so its stored text
    // and listed text agree.
    if (text == kInvalidLineText && line->displayText.empty()) line->displayText = text;
    AddLine(std::move(*line), text);
}

void CEquationView::Move(bool up) {
    CEquationDoc* doc = GetDocument();
    const std::optional<size_t> row = SelectedRow();
    if (BusyFlag() || !doc || !row) return;
    // MoveLine returns the new row, or nothing when it does not move the line; only after a move
    // are the two list texts swapped.
    const std::optional<size_t> to = MoveLine(doc->Set(), *row, up);
    if (!to) return;
    const wxString moved = list_->GetItemText(static_cast<long>(*row));
    list_->SetItemText(static_cast<long>(*row), list_->GetItemText(static_cast<long>(*to)));
    list_->SetItemText(static_cast<long>(*to), moved);
    // The old row's selection is cleared explicitly, because SelectRow only sets state on the new
    // row.
    list_->SetItemState(static_cast<long>(*row), 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    SelectRow(*to);
    doc->Modify(true);
}

void CEquationView::OnMoveUp() { Move(true); }

void CEquationView::OnMoveDown() { Move(false); }

void CEquationView::OnDocOptions() {
    CEquationDoc* doc = GetDocument();
    if (BusyFlag() || !doc) return;
    CEquationOptionsDlg dlg(frame_, doc->Set().Name(), doc->Set().DisableAllInitially());
    const int answer = runOptionsDialog ? runOptionsDialog(dlg) : dlg.ShowModal();
    // Cancel leaves the set and the modified flag untouched.
    if (answer != wxID_OK) return;
    doc->Set().SetName(dlg.Name());
    doc->Set().SetDisableAllInitially(dlg.DisableAll());
    doc->Modify(true);
}

wxPrintout* CEquationView::OnCreatePrintout() {
    CEquationDoc* doc = GetDocument();
    if (!doc) return nullptr;
    // The printout captures the listed texts and the document's path when it is created.
    auto* printout = new CEquationPrintout(doc->GetUserReadableName(), RowTexts(), doc->PathText());
    if (AppContext* context = ContextOf(this)) printout->SetProgressWindows(context->ProgressWindows());
    return printout;
}

void CEquationView::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
    case ID_INSERT:
    case ID_EQUATION_INSERT: OnInsert(); break;
    case ID_EDIT_LINE:
    case ID_EQUATION_EDIT: OnEditLine(); break;
    case ID_EDIT_CLEAR: OnEditClear(); break;
    case ID_EDIT_COPY: OnEditCopy(); break;
    case ID_EDIT_CUT: OnEditCut(); break;
    case ID_EDIT_PASTE: OnEditPaste(); break;
    case ID_EDIT_MOVEUP:
    case ID_EQUATION_MOVEUP: OnMoveUp(); break;
    case ID_EDIT_MOVEDOWN:
    case ID_EQUATION_MOVEDOWN: OnMoveDown(); break;
    case ID_DOC_OPTIONS: OnDocOptions(); break;
    case ID_FILE_PRINT: {
        // The whole set always: the printout has no page range to offer.
        std::unique_ptr<wxPrintout> printout(OnCreatePrintout());
        // The unique_ptr frees the printout after printing, however printing ends.
        if (printout) PrintWithoutPageRange(frame_, *printout, true);
        break;
    }
    // Ids not handled here are passed on.
    default: event.Skip();
    }
}

void CEquationView::UpdateCommand(wxUpdateUIEvent& event) {
    const bool busy = BusyFlag();
    switch (event.GetId()) {
    // Paste needs no selection, only the equation-clip block on the clipboard; LineFromClipboard
    // may still find nothing usable.
    case ID_EDIT_PASTE: event.Enable(!busy && EquationClipboard().Has()); break;
    case ID_INSERT:
    case ID_EQUATION_INSERT:
    case ID_EDIT_CLEAR:
    case ID_DOC_OPTIONS: event.Enable(!busy); break;
    // The default case covers kSelectionCommands.
    default: event.Enable(!busy && SelectedRow().has_value());
    }
}

}  // namespace ferrolyn
