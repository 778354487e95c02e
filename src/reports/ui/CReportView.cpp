/*
 * Shows a CReport's layout as a grid of fixed-size character cells and edits its items. Pixel
 * positions map to lines and columns through cell_ and the grid's scroll offset. focused_ is the
 * item being worked on. pending_ holds a new item that stays outside the document until the item
 * dialog's OK inserts it. Copy, cut and paste move items as encoded entry blocks, with plain text
 * as a fallback. Drag and drop share one program-wide RunningDrag, so a report that moves an item
 * out removes it only after another report has placed it. Edits mark the document modified and
 * call UpdateAllViews, passing an ItemHint so that the other views focus the changed item.
 */
#include "reports/ui/CReportView.h"

#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "model/Dictionary.h"
#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "reports/ReportEditRules.h"
#include "reports/ReportItemClipboard.h"
#include "reports/ui/CReport.h"
#include "reports/ui/CReportItemDlg.h"
#include "reports/ui/CReportOptionsDlg.h"
#include "reports/ui/CReportPrintout.h"
#include "resources/CommandIds.h"
#include "frame/AppContext.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "base/StatusText.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "base/ui/CMDIChildFrame.h"
#include "base/ui/ClipboardBlock.h"

namespace ferrolyn {

// Registers the class with wx's dynamic class information so that it can be created by its class
// name.
wxIMPLEMENT_DYNAMIC_CLASS(CReportView, wxView);

namespace {

ClipboardBlock& EntryClipboard() {
    static ClipboardBlock* block = new ClipboardBlock(kReportEntryFormatName);  // lives as long as the program
    return *block;
}

// Plain text as GTK offers it; read as a block so that its presence is
// cached the same way as the item format's.
ClipboardBlock& TextClipboard() {
    static ClipboardBlock* block = new ClipboardBlock("UTF8_STRING");
    return *block;
}

// The item a document update is about: only its window moves.
class ItemHint : public wxObject {
public:
    // A raw pointer with no ownership. OnUpdate uses it only after checking that the document
    // still contains it.
    explicit ItemHint(CacheItem* item) : item(item) {}
    CacheItem* item;
};

// The drag running from this program, so that a view it passes over can
// show where the item would land; data from elsewhere is read at the drop.
// A report that takes a moved item from another says so here, and only then
// does the report the item came from let it go.
struct RunningDrag {
    std::vector<uint8_t> entry;
    std::string text;
    int grabOffset = 0;
    const CReport* source = nullptr;
    CacheItem* item = nullptr;
    bool takenElsewhere = false;
    bool active = false;
};
// A single drag state for the whole program, read by every view's drop target. StartDrag resets it
// when its drag ends.
RunningDrag& CurrentDrag() {
    static RunningDrag drag;
    return drag;
}

class EntryDataObject : public wxDataObjectComposite {
public:
    // The entry format is added as preferred; the text object takes data that has no entry block.
    EntryDataObject() {
        entry_ = new wxCustomDataObject(wxDataFormat(kReportEntryFormatName));
        text_ = new wxTextDataObject;
        Add(entry_, true);
        Add(text_);
    }
    std::vector<uint8_t> Entry() const {
        const auto* data = static_cast<const uint8_t*>(entry_->GetData());
        // An empty vector means no entry block arrived, and Drop then falls back to the text.
        return data ? std::vector<uint8_t>(data, data + entry_->GetSize()) : std::vector<uint8_t>{};
    }
    std::string Text() const { return ToUtf8(text_->GetText()); }

private:
    wxCustomDataObject* entry_;
    wxTextDataObject* text_;
};

class ReportDropTarget : public wxDropTarget {
public:
    // SetDataObject gives the drop target ownership of the data object; data_ is a view of it that
    // does not own it.
    explicit ReportDropTarget(CReportView& view) : view_(view) { SetDataObject(data_ = new EntryDataObject); }

    // Entering is handled as a move over the grid, so the feedback shows at once.
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override { return OnDragOver(x, y, def); }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override {
        const RunningDrag& drag = CurrentDrag();
        // For a drag from another program there is nothing to decode until the drop, so no
        // feedback is drawn.
        if (!drag.active) return def;
        const bool copy = wxGetKeyState(WXK_CONTROL);
        // DragOver returns wxDragResult values as an int.
        return static_cast<wxDragResult>(view_.DragOver(drag.entry, drag.text, {x, y}, copy));
    }
    void OnLeave() override { view_.ClearFeedback(); }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override {
        // GetData fills data_ from the drop; if that fails, the drop is refused.
        if (!GetData()) return wxDragNone;
        // A drag of ours is copied or moved by the key its feedback showed.
        const bool copy = CurrentDrag().active ? wxGetKeyState(WXK_CONTROL) : def == wxDragCopy;
        if (!view_.Drop(data_->Entry(), data_->Text(), {x, y}, copy)) return wxDragNone;
        return copy ? wxDragCopy : wxDragMove;
    }

private:
    CReportView& view_;
    EntryDataObject* data_;
};

}  // namespace

CReportView::~CReportView() {
    if (grid_) grid_->Detach();
}

CReport* CReportView::GetDocument() const { return dynamic_cast<CReport*>(wxView::GetDocument()); }

bool CReportView::OnCreate(wxDocument* doc, long flags) {
    if (!CAuxView::OnCreate(doc, flags)) return false;
    // Both clipboard blocks are made before the grid exists, so that the update-UI checks at 1016
    // find them.
    EntryClipboard();
    TextClipboard();
    grid_ = new ReportGrid(panel_, *this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid_, 1, wxEXPAND);
    panel_->SetSizer(sizer);
    font_ = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).Bold());
    grid_->SetFont(font_);
    // Measured after the teletype font is set. One "M" then gives the size of every cell.
    MeasureCell();
    // Without an application context choice_ stays as it was, and the item dialog gets whatever it
    // holds.
    if (AppContext* context = ContextOf(this)) choice_ = DataItemChoice::Build(context->Data().GetDictionary(), kEditorMaskReports);
    grid_->SetDropTarget(new ReportDropTarget(*this));

    // The char hook lets HandleKey see Alt keys and Enter before the grid handles them.
    grid_->Bind(wxEVT_CHAR_HOOK, &CReportView::OnCharHook, this);
    for (int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_INSERT, ID_REPORT_INSERT_HERE, ID_REPORT_PASTE_HERE,
                   ID_REPORT_PROPERTIES, ID_DOC_OPTIONS})
        Bind(wxEVT_MENU, &CReportView::OnCommand, this, id);
    for (int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_INSERT, ID_DOC_OPTIONS})
        Bind(wxEVT_UPDATE_UI, &CReportView::UpdateCommand, this, id);
    panel_->Layout();
    return true;
}

bool CReportView::OnClose(bool deleteWindow) {
    // A pending item is not in the document, so it is let go here for the grid to forget it.
    DropPending();
    return CAuxView::OnClose(deleteWindow);
}

void CReportView::MeasureCell() {
    wxClientDC dc(grid_);
    dc.SetFont(font_);
    const wxSize m = dc.GetTextExtent("M");
    // A zero extent keeps the previous cell_, so the pixel-to-cell divisions never divide by zero.
    if (m.x > 0 && m.y > 0) cell_ = m;
}

void CReportView::SetCellSize(wxSize cell) {
    if (cell.x <= 0 || cell.y <= 0) return;
    cell_ = cell;
    // The refusal of zero sizes above has the same reason. OnUpdate redoes the scroll rate and the
    // virtual size for the new cell.
    OnUpdate(nullptr, nullptr);
}

wxPoint CReportView::ScrollOffset() const {
    if (!grid_) return {};
    return grid_->CalcUnscrolledPosition(wxPoint(0, 0));
}

// The scroll offset is added, then an integer division by the cell size. For example, with 8-pixel
// cells scrolled 40 pixels right, x = 13 gives (13 + 40) / 8 = column 6.
int CReportView::PixelToColumn(int x) const { return (x + ScrollOffset().x) / cell_.x; }
int CReportView::PixelToLine(int y) const { return (y + ScrollOffset().y) / cell_.y; }
// This is the reverse: the client pixel of the cell's top-left corner, which is negative for cells
// scrolled out to the left or top.
int CReportView::ColumnToPixel(int column) const { return column * cell_.x - ScrollOffset().x; }
int CReportView::LineToPixel(int line) const { return line * cell_.y - ScrollOffset().y; }

wxRect CReportView::ItemRect(const CacheItem& item) const {
    return ReportGrid::CellRect(item.line, item.column, item.CaptionLength(), cell_, ScrollOffset());
}

void CReportView::Forget(const CacheItem* item) {
    if (!item) return;
    if (grid_) {
        // The grid is told to forget the item, and focus is cleared if the item had it, so no
        // stale pointer is kept.
        grid_->Forget(item);
        grid_->Refresh();
    }
    if (focused_ == item) focused_ = nullptr;
}

void CReportView::OnUpdate(wxView*, wxObject* hint) {
    CReport* doc = GetDocument();
    if (!grid_ || !doc) return;
    const ReportSize extent = doc->Layout().GetExtent();
    // One scroll unit is one cell, so the scroll positions used by ScrollIntoSight are lines and
    // columns.
    grid_->SetScrollRate(cell_.x, cell_.y);
    // A cell more each way, so that the page's edge shows at the end.
    grid_->SetVirtualSize((extent.columns + 1) * cell_.x, (extent.lines + 1) * cell_.y);
    // The items may have been replaced as a whole (a file read in).
    if (focused_ && focused_ != pending_.get() && !doc->Contains(focused_)) focused_ = nullptr;
    // Only a hint whose item is still in the document moves the focus; a null hint moves nothing.
    if (auto* itemHint = dynamic_cast<ItemHint*>(hint); itemHint && itemHint->item && doc->Contains(itemHint->item))
        FocusItem(itemHint->item);
    grid_->Refresh();
}

std::optional<std::string> CReportView::OwnPaneText(int pane) const {
    // Only pane 2 is given, and only while an item has focus. "%3.3d" pads to three digits, so
    // line index 3 and column index 11 show as "Line: 004  Col: 012".
    if (pane != 2 || !focused_) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "Line: %3.3d  Col: %3.3d", focused_->line + 1, focused_->column + 1);
    return std::string(text);
}

void CReportView::ScrollIntoSight(const CacheItem& item) {
    const wxSize client = grid_->GetClientSize();
    // A client area smaller than one cell has no room to show an item, so nothing scrolls.
    if (client.x < cell_.x || client.y < cell_.y) return;
    int x = 0, y = 0;
    grid_->GetViewStart(&x, &y);
    const int columns = client.x / cell_.x;
    const int lines = client.y / cell_.y;
    const int width = std::max(item.CaptionLength(), 1);
    int toX = x, toY = y;
    if (item.line < y) toY = item.line;
    else if (item.line >= y + lines) toY = item.line - lines + 1;
    if (item.column + width > x + columns) toX = item.column + width - columns;
    if (item.column < toX) toX = item.column;
    if (toX != x || toY != y) grid_->Scroll(toX, toY);
}

void CReportView::FocusItem(CacheItem* item) {
    // The previously focused item is repainted to remove its highlight.
    if (grid_ && focused_ && focused_ != item) grid_->RefreshRect(ItemRect(*focused_));
    focused_ = item;
    if (!item) return;
    // OwnPaneText always returns text here because focused_ was just set to a non-null item.
    SetStatusText(*OwnPaneText(2), 2);
    if (!grid_) return;
    ScrollIntoSight(*item);
    grid_->RefreshRect(ItemRect(*item));
    // Keyboard focus goes to the grid so that Enter and the Alt keys reach the char hook.
    if (wxWindow::FindFocus() != grid_) grid_->SetFocus();
}

void CReportView::FocusNext(const CacheItem* from) {
    CReport* doc = GetDocument();
    if (!doc || doc->Layout().Items().empty()) return;
    const auto& items = doc->Layout().Items();
    const int at = doc->Layout().IndexOf(from);
    // An index of -1 (a null item, a pending item or one not in the layout) picks the first item;
    // otherwise the next one is taken, and after the last it wraps to the first.
    FocusItem(items[at < 0 ? 0 : (static_cast<size_t>(at) + 1) % items.size()].get());
}

void CReportView::AfterRemoval(const CacheItem* item) {
    // The focus goes to the item after the removed one, else the first.
    CReport* doc = GetDocument();
    // Nothing changes unless the removed item had focus. The removed item must still be alive,
    // since its line and column are read below.
    if (focused_ != item || !doc) return;
    focused_ = nullptr;
    const auto& items = doc->Layout().Items();
    for (const auto& other : items) {
        if (other->line > item->line || (other->line == item->line && other->column > item->column)) {
            FocusItem(other.get());
            return;
        }
    }
    // With no item after it, focus goes to the first item; with no items, nothing has focus.
    if (!items.empty()) FocusItem(items.front().get());
}

CacheItem* CReportView::NewPendingItem(int line, int column) {
    // Only one pending item exists at a time; starting another drops the old one.
    DropPending();
    pending_ = std::make_unique<CacheItem>(line, column, "New Item");
    FocusItem(pending_.get());
    return pending_.get();
}

void CReportView::DropPending() {
    if (!pending_) return;
    Forget(pending_.get());
    pending_.reset();
}

void CReportView::OnInsert() {
    // A busy program refuses the insert, as it refuses the other edit commands.
    if (BusyFlag() || !GetDocument()) return;
    NewPendingItem(0, 0);
    // The dialog opens once the new item has been drawn.
    grid_->CallAfter([this] {
        // The dialog opens only if the new item is still pending and focused; something may have
        // replaced it before this runs.
        if (pending_ && focused_ == pending_.get()) OnItemProperties();
    });
}

void CReportView::OnInsertHere() {
    if (BusyFlag() || !GetDocument()) return;
    // contextPoint_ is the point MakeGridMenu stored when it built the menu.
    NewPendingItem(PixelToLine(contextPoint_.y), PixelToColumn(contextPoint_.x));
    OnItemProperties();
}

void CReportView::OnItemProperties() {
    CReport* doc = GetDocument();
    CacheItem* item = focused_;
    if (BusyFlag() || !doc || !item) return;
    const bool isNew = item == pending_.get();
    // An existing item must still be in the document.
    if (!isNew && !doc->Contains(item)) return;
    const Dictionary* dictionary = doc->GetDictionary();
    if (!dictionary) return;

    ReportItemFields f;
    // The dialog works with one-based lines and columns, and shows an indexed value as a data
    // value; the kind is restored after OK at 708.
    f.line = item->line + 1;
    f.column = item->column + 1;
    f.caption = item->caption;
    f.kind = item->kind == kReportIndexedValue ? kReportDataValue : item->kind;
    f.registerId = item->registerId;
    f.column_ = item->columnInfo;
    f.reference = item->reference;
    f.referenceInfo = item->referenceInfo;
    f.printCondition = item->printCondition;
    f.offsetFlag = item->offsetFlag != 0;
    if (item->columnInfo) {
        f.format = item->columnInfo->printFormat;
        std::string plain = item->columnInfo->printFormat;
        // The first "*.*" is removed from the column's print format. If the item's own format
        // differs from the result, it is shown as the alternate format. For example, "%*.*f"
        // becomes "%f", and an item format of "%f" gives no alternate.
        if (const size_t star = plain.find("*.*"); star != std::string::npos) plain.erase(star, 3);
        if (item->format != plain) f.alternateFormat = item->format;
    } else {
        f.format = item->format;
        // An item with no column puts its own format in both fields.
        f.alternateFormat = item->format;
    }

    CReportItemDlg dlg(frame_ ? static_cast<wxWindow*>(frame_) : Grid(), choice_, *dictionary, doc->Layout(),
                       isNew ? nullptr : item, f);
    // When the runItemDialog hook is set it replaces ShowModal.
    const int answer = runItemDialog ? runItemDialog(dlg) : dlg.ShowModal();
    if (answer != wxID_OK) {
        // Cancelling a new item discards it and gives focus to the first item.
        if (isNew) {
            DropPending();
            if (!doc->Layout().Items().empty()) FocusItem(doc->Layout().Items().front().get());
        }
        return;
    }
    // Where it stood and what it read go from the page.
    if (grid_) grid_->RefreshRect(ItemRect(*item));
    const ReportItemFields& r = dlg.Fields();
    item->caption = r.caption.empty() ? "<none>" : r.caption;
    item->kind = r.kind;
    item->columnInfo = r.column_;
    item->registerId = r.registerId;
    item->reference = r.reference;
    item->referenceInfo = r.referenceInfo;
    item->printCondition = r.printCondition;
    item->offsetFlag = r.offsetFlag ? 1 : 0;
    if (item->kind == kReportDataValue && item->columnInfo && item->columnInfo->enumerationGroup > 0)
        item->kind = kReportIndexedValue;
    item->param = item->columnInfo ? dictionary->FindParamById(item->registerId) : nullptr;
    item->format = r.format;
    // The fields' one-based positions go back to zero-based.
    item->line = r.line - 1;
    item->column = r.column - 1;
    if (isNew) {
        // Refused only while the program is busy; the new item then goes.
        if (!doc->InsertItemSorted(std::move(pending_))) {
            Forget(item);
            return;
        }
    } else {
        // An existing item is re-sorted because its line or column may have changed.
        doc->Layout().ResortItem(item);
    }
    FocusItem(item);
    doc->Modify(true);
    ItemHint hint(item);
    doc->UpdateAllViews(this, &hint);
}

void CReportView::OnEditCopy() {
    CReport* doc = GetDocument();
    // The item must be in the document, so a pending item cannot be copied.
    if (BusyFlag() || !doc || !focused_ || !doc->Contains(focused_)) return;
    const std::vector<uint8_t> entry = EncodeReportEntry(*focused_);
    // The putEntry hook, when set, replaces the clipboard.
    if (putEntry) putEntry(entry);
    else EntryClipboard().Put(entry);
}

void CReportView::OnEditCut() {
    CReport* doc = GetDocument();
    if (BusyFlag() || !doc || !focused_ || !doc->Contains(focused_)) return;
    // What does not reach the clipboard stays in the report.
    const std::vector<uint8_t> entry = EncodeReportEntry(*focused_);
    // If the item does not reach the clipboard, the cut stops here.
    if (!(putEntry ? putEntry(entry) : EntryClipboard().Put(entry))) return;
    DeleteFocused();
}

void CReportView::DeleteFocused() {
    CReport* doc = GetDocument();
    if (BusyFlag() || !doc || !focused_) return;
    CacheItem* item = focused_;
    // The document hands the item over. removed keeps it alive until this method returns, so the
    // grid and AfterRemoval below can still read it.
    std::unique_ptr<CacheItem> removed = doc->RemoveItem(item);
    if (!removed) return;
    doc->Modify(true);
    if (grid_) {
        grid_->Forget(item);
        grid_->RefreshRect(ItemRect(*item));
    }
    AfterRemoval(item);
    if (focused_ == item) focused_ = nullptr;
    doc->UpdateAllViews(this);
}

bool CReportView::PlaceNew(std::unique_ptr<CacheItem> item, int line, int column, bool showRefusal) {
    CReport* doc = GetDocument();
    if (!doc || !item) return false;
    // The caption's cells are checked against every item. Overlap and lying outside the page give
    // different messages.
    const int result = CanPlaceItem(doc->Layout(), nullptr, line, column, item->CaptionLength());
    if (result != kPlaceFree) {
        if (showRefusal) ShowMessage(result == kPlaceOverlap ? kPasteOverlapText : kPasteOutsideText);
        return false;
    }
    item->line = line;
    item->column = column;
    // A null result means the document refused the insert.
    CacheItem* raw = doc->InsertItemSorted(std::move(item));
    if (!raw) return false;
    FocusItem(raw);
    doc->Modify(true);
    ItemHint hint(raw);
    doc->UpdateAllViews(this, &hint);
    return true;
}

bool CReportView::PasteAt(int line, int column) {
    CReport* doc = GetDocument();
    if (BusyFlag() || !doc) return false;
    const Dictionary* dictionary = doc->GetDictionary();
    if (!dictionary) return false;
    std::unique_ptr<CacheItem> item;
    // The getEntry hook replaces the clipboard. An entry block is preferred over text.
    const std::vector<uint8_t> entry = getEntry ? getEntry() : EntryClipboard().Get();
    if (!entry.empty()) {
        // A block that is not one item is ignored.
        item = DecodeReportEntry(entry, *dictionary);
        if (!item) return false;
    } else {
        std::string caption;
        if (getText) {
            caption = getText();
        } else {
            const std::vector<uint8_t> text = TextClipboard().Get();
            caption.assign(text.begin(), text.end());
        }
        // The text is cut at its first NUL, so a terminator carried in the clipboard block does
        // not enter the caption.
        if (const size_t nul = caption.find('\0'); nul != std::string::npos) caption.resize(nul);
        caption = ReportTextFromClipboard(caption);
        // If no caption is left after the conversion, nothing is pasted.
        if (caption.empty()) return false;
        item = std::make_unique<CacheItem>(0, 0, caption);
    }
    return PlaceNew(std::move(item), line, column, true);
}

// Paste lands on the cell at the top-left of the visible area.
void CReportView::OnEditPaste() { PasteAt(PixelToLine(0), PixelToColumn(0)); }

void CReportView::OnPasteHere() { PasteAt(PixelToLine(contextPoint_.y), PixelToColumn(contextPoint_.x)); }

void CReportView::OnOptions() {
    CReport* doc = GetDocument();
    if (BusyFlag() || !doc) return;
    ReportLayout& layout = doc->Layout();
    CReportOptionsDlg dlg(frame_ ? static_cast<wxWindow*>(frame_) : Grid(), layout);
    const int answer = runOptionsDialog ? runOptionsDialog(dlg) : dlg.ShowModal();
    if (answer != wxID_OK) return;
    layout.PageSize(dlg.PageSize().columns, dlg.PageSize().lines);
    layout.Pages(dlg.Pages());
    layout.SetTitle(dlg.Title());
    layout.SetFormFeed(dlg.FormFeed());
    // The extent is recomputed after the page size and page count change.
    layout.UpdateExtent();
    // The document's title follows the report title.
    doc->SetTitle(ToWx(dlg.Title()));
    // The font changes only when the character set changes.
    if (dlg.CharacterSet() != layout.GetCharacterSet()) {
        layout.CharacterSet(dlg.CharacterSet());
        // A face that holds the character set's letters.
        font_ = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
        grid_->SetFont(font_);
    }
    doc->Modify(true);
    // There is no hint and no sender, so every view, this one included, updates.
    doc->UpdateAllViews();
}

bool CReportView::HandleKey(int keyCode, bool alt) {
    // Alt+'-' makes a new item at 0,0 and opens its dialog at once. Alt+'.' deletes the focused
    // item. Enter edits it. The Alt keys are consumed even when the program is busy.
    if (alt && (keyCode == '-' || keyCode == WXK_NUMPAD_SUBTRACT)) {
        if (BusyFlag() || !GetDocument()) return true;
        NewPendingItem(0, 0);
        OnItemProperties();
        return true;
    }
    if (alt && (keyCode == '.' || keyCode == WXK_NUMPAD_DECIMAL)) {
        DeleteFocused();
        return true;
    }
    if (!alt && (keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER) && focused_) {
        OnItemProperties();
        return true;
    }
    return false;
}

void CReportView::OnCharHook(wxKeyEvent& event) {
    // Keys not handled go on to the grid's default processing.
    if (!HandleKey(event.GetKeyCode(), event.AltDown())) event.Skip();
}

std::unique_ptr<wxMenu> CReportView::MakeGridMenu(wxPoint point) {
    CReport* doc = GetDocument();
    if (!doc) return nullptr;
    const ReportSize extent = doc->Layout().GetExtent();
    const int column = PixelToColumn(point.x);
    const int line = PixelToLine(point.y);
    // A point beyond the report's extent gets no menu, and contextPoint_ is stored only for a menu
    // that is shown.
    if (column >= extent.columns || line >= extent.lines) return nullptr;
    contextPoint_ = point;
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kMenuInsertHere, "&Insert New Here...");
    menu->Append(kMenuPasteHere, "&Paste Here");
    menu->AppendSeparator();
    menu->Append(kMenuPosition, wxString::Format("{Line %d, Col %d}", line + 1, column + 1));
    // The position entry only shows where the menu was opened; it cannot be chosen.
    menu->Enable(kMenuPosition, false);
    return menu;
}

// The menu's local ids map to the command ids that OnCommand is bound to, and the result is sent
// through this view's handlers. The position entry does nothing.
void CReportView::RunMenuCommand(int menuId) {
    int command = menuId;
    switch (menuId) {
    case kMenuProperties: command = ID_REPORT_PROPERTIES; break;
    case kMenuInsertHere: command = ID_REPORT_INSERT_HERE; break;
    case kMenuPasteHere: command = ID_REPORT_PASTE_HERE; break;
    case kMenuPosition: return;
    default: break;
    }
    wxCommandEvent event(wxEVT_MENU, command);
    ProcessEvent(event);
}

wxRect CReportView::FeedbackRect() const {
    // The rectangle is inflated by one pixel on each side so that repainting also clears an
    // outline drawn on its edge.
    return wxRect(feedbackAt_, wxSize(feedbackWidth_ * cell_.x, cell_.y)).Inflate(1);
}

void CReportView::ClearFeedback() {
    // A width of 0 means no feedback is on screen.
    if (feedbackWidth_ == 0) return;
    const wxRect drawn = FeedbackRect();
    feedbackWidth_ = 0;
    if (grid_) grid_->RefreshRect(drawn);
}

int CReportView::DragOver(const std::vector<uint8_t>& entry, const std::string&, wxPoint point, bool copy) {
    CReport* doc = GetDocument();
    const Dictionary* dictionary = doc ? doc->GetDictionary() : nullptr;
    // The entry is decoded on each pass. Text-only data, or an entry that does not decode, shows
    // no feedback and refuses the drop.
    std::unique_ptr<CacheItem> item = dictionary && !entry.empty() ? DecodeReportEntry(entry, *dictionary) : nullptr;
    if (!item) {
        ClearFeedback();
        return wxDragNone;
    }
    const RunningDrag& drag = CurrentDrag();
    // A drag is ours when it is active and its bytes are the same. For example, a grab offset of 3
    // with the pointer in column 12 puts the item's start at column 9.
    const bool ours = drag.active && drag.entry == entry;
    const int grab = ours ? drag.grabOffset : 0;
    const int column = PixelToColumn(point.x) - grab;
    const int line = PixelToLine(point.y);
    // A move may land on the item's own cells; a copy stands beside it.
    const CacheItem* self = ours && !copy && drag.source == doc ? drag.item : nullptr;
    if (CanPlaceItem(doc->Layout(), self, line, column, item->CaptionLength()) != kPlaceFree) {
        ClearFeedback();
        return wxDragNone;
    }
    const wxPoint at(ColumnToPixel(column), LineToPixel(line));
    // The feedback is redrawn only when its place or width changes.
    if (at != feedbackAt_ || feedbackWidth_ != item->CaptionLength()) {
        ClearFeedback();
        feedbackAt_ = at;
        feedbackWidth_ = item->CaptionLength();
        grid_->RefreshRect(FeedbackRect());
    }
    return copy ? wxDragCopy : wxDragMove;
}

bool CReportView::Drop(const std::vector<uint8_t>& entry, const std::string& text, wxPoint point, bool copy) {
    ClearFeedback();
    CReport* doc = GetDocument();
    const Dictionary* dictionary = doc ? doc->GetDictionary() : nullptr;
    if (BusyFlag() || !dictionary) return false;
    // The line, column and grab offset are computed the same way as in DragOver, so the drop lands
    // where the feedback showed.
    if (!entry.empty()) {
        RunningDrag& drag = CurrentDrag();
        const bool ours = drag.active && drag.entry == entry;
        const int grab = ours ? drag.grabOffset : 0;
        const int line = PixelToLine(point.y);
        const int column = PixelToColumn(point.x) - grab;
        // A move within the same report shifts the item it already has. The Contains check guards
        // against the item having left the report during the drag.
        if (ours && !copy && drag.source == doc) return doc->Contains(drag.item) && MoveItem(*drag.item, line, column);
        std::unique_ptr<CacheItem> item = DecodeReportEntry(entry, *dictionary);
        if (!item || !PlaceNew(std::move(item), line, column, false)) return false;
        // The report the item came from lets it go once the drag is over.
        if (ours && !copy) drag.takenElsewhere = true;
        return true;
    }
    // Dropped text is placed at the pointer's cell, with no grab offset.
    const std::string caption = ReportTextFromClipboard(text);
    if (caption.empty()) return false;
    return PlaceNew(std::make_unique<CacheItem>(0, 0, caption), PixelToLine(point.y), PixelToColumn(point.x), false);
}

bool CReportView::MoveItem(CacheItem& item, int line, int column) {
    CReport* doc = GetDocument();
    // The item itself is left out of the overlap test, so it may move onto its own cells. The same
    // position counts as success with nothing changed.
    if (!doc || CanPlaceItem(doc->Layout(), &item, line, column, item.CaptionLength()) != kPlaceFree) return false;
    if (item.line == line && item.column == column) return true;
    // The old place is repainted before the position changes.
    grid_->RefreshRect(ItemRect(item));
    item.line = line;
    item.column = column;
    doc->Layout().ResortItem(&item);
    FocusItem(&item);
    doc->Modify(true);
    ItemHint hint(&item);
    doc->UpdateAllViews(this, &hint);
    return true;
}

void CReportView::StartDrag(CacheItem& item, wxPoint inItem) {
    CReport* doc = GetDocument();
    RunningDrag& drag = CurrentDrag();
    // Only one drag runs at a time, and only for an item in the document.
    if (BusyFlag() || !doc || !doc->Contains(&item) || drag.active) return;
    drag.entry = EncodeReportEntry(item);
    drag.text = item.caption.substr(0, 127);
    // The cell of the item the pointer holds, so the drop keeps it under it.
    drag.grabOffset = std::clamp(inItem.x / cell_.x, 0, std::max(item.CaptionLength() - 1, 0));
    drag.source = doc;
    drag.item = &item;
    drag.active = true;
    ClearFeedback();
    // When the runDrag hook is set it replaces the wx drag loop.
    if (runDrag) {
        runDrag(drag.entry, drag.text);
    } else {
        wxDataObjectComposite composite;
        auto* entryObject = new wxCustomDataObject(wxDataFormat(kReportEntryFormatName));
        entryObject->SetData(drag.entry.size(), drag.entry.data());
        composite.Add(entryObject, true);
        composite.Add(new wxTextDataObject(ToWx(drag.text)));
        wxDropSource source(composite, grid_);
        // GTK reports a move even where the drop was refused, and a drop on
        // another program cannot be told from one here: the result decides
        // nothing.
        source.DoDragDrop(wxDrag_AllowMove);
    }
    // The flag is read before the state is reset. The state is cleared before any removal, so no
    // view still sees the drag as running.
    const bool taken = drag.takenElsewhere;
    drag = RunningDrag();
    ClearFeedback();
    // The item is removed only if another report placed it and it is still in this document.
    if (!taken || !doc->Contains(&item)) return;
    // Another report placed it: only now does it leave this one.
    std::unique_ptr<CacheItem> removed = doc->RemoveItem(&item);
    Forget(&item);
    doc->Modify(true);
    doc->UpdateAllViews(this);
}

wxPrintout* CReportView::OnCreatePrintout() {
    CReport* doc = GetDocument();
    auto* printout =
        new CReportPrintout(doc ? doc->GetUserReadableName() : wxString(), doc ? doc->PathText() : std::string());
    // The printout gets the context's progress windows when a context exists.
    if (AppContext* context = ContextOf(this)) printout->SetProgressWindows(context->ProgressWindows());
    return printout;
}

void CReportView::UpdateCommand(wxUpdateUIEvent& event) {
    CReport* doc = GetDocument();
    const bool busy = BusyFlag();
    switch (event.GetId()) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: event.Enable(!busy && doc && doc->Layout().ItemCount() > 0); break;
    // Paste is enabled by either an entry block or plain text on the clipboard.
    case ID_EDIT_PASTE: event.Enable(!busy && (EntryClipboard().Has() || TextClipboard().Has())); break;
    // Insert and the report's options need no selection.
    case ID_INSERT:
    case ID_DOC_OPTIONS: event.Enable(!busy && doc); break;
    // Ids this view does not decide are passed on.
    default: event.Skip();
    }
}

void CReportView::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
    case ID_EDIT_COPY: OnEditCopy(); break;
    case ID_EDIT_CUT: OnEditCut(); break;
    case ID_EDIT_PASTE: OnEditPaste(); break;
    case ID_INSERT: OnInsert(); break;
    case ID_REPORT_INSERT_HERE: OnInsertHere(); break;
    case ID_REPORT_PASTE_HERE: OnPasteHere(); break;
    case ID_REPORT_PROPERTIES: OnItemProperties(); break;
    case ID_DOC_OPTIONS: OnOptions(); break;
    // Commands this view does not handle are passed on.
    default: event.Skip();
    }
}

}  // namespace ferrolyn
