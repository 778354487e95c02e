#include "reports/ui/CReportView.h"

#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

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
#include "reports/ui/CacheItemWindow.h"
#include "resources/CommandIds.h"
#include "shell/AppContext.h"
#include "shell/BusyCounter.h"
#include "shell/Messages.h"
#include "shell/StatusText.h"
#include "shell/ui/CFerrolynDocTemplate.h"
#include "shell/ui/CMDIChildFrame.h"
#include "shell/ui/ClipboardBlock.h"

namespace ferrolyn {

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
    explicit ItemHint(CacheItem* item) : item(item) {}
    CacheItem* item;
};

// The drag running from this program, so that a view it passes over can
// show where the item would land; data from elsewhere is read at the drop.
struct RunningDrag {
    std::vector<uint8_t> entry;
    std::string text;
    int grabOffset = 0;
    bool active = false;
};
RunningDrag& CurrentDrag() {
    static RunningDrag drag;
    return drag;
}

class EntryDataObject : public wxDataObjectComposite {
public:
    EntryDataObject() {
        entry_ = new wxCustomDataObject(wxDataFormat(kReportEntryFormatName));
        text_ = new wxTextDataObject;
        Add(entry_, true);
        Add(text_);
    }
    std::vector<uint8_t> Entry() const {
        const auto* data = static_cast<const uint8_t*>(entry_->GetData());
        return data ? std::vector<uint8_t>(data, data + entry_->GetSize()) : std::vector<uint8_t>{};
    }
    std::string Text() const { return ToUtf8(text_->GetText()); }

private:
    wxCustomDataObject* entry_;
    wxTextDataObject* text_;
};

class ReportDropTarget : public wxDropTarget {
public:
    explicit ReportDropTarget(CReportView& view) : view_(view) { SetDataObject(data_ = new EntryDataObject); }

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override { return OnDragOver(x, y, def); }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override {
        const RunningDrag& drag = CurrentDrag();
        if (!drag.active) return def;
        const bool copy = wxGetKeyState(WXK_CONTROL);
        return static_cast<wxDragResult>(view_.DragOver(drag.entry, drag.text, {x, y}, copy));
    }
    void OnLeave() override { view_.ClearFeedback(); }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override {
        if (!GetData()) return wxDragNone;
        const bool copy = def == wxDragCopy;
        return view_.Drop(data_->Entry(), data_->Text(), {x, y}, copy) ? def : wxDragNone;
    }

private:
    CReportView& view_;
    EntryDataObject* data_;
};

}  // namespace

ReportGrid::ReportGrid(wxWindow* parent)
    : wxScrolled<wxWindow>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

CReportView::~CReportView() {
    for (auto& [item, window] : windows_) window->Detach();
}

CReport* CReportView::GetDocument() const { return dynamic_cast<CReport*>(wxView::GetDocument()); }

bool CReportView::OnCreate(wxDocument* doc, long flags) {
    if (!CAuxView::OnCreate(doc, flags)) return false;
    EntryClipboard();
    TextClipboard();
    grid_ = new ReportGrid(panel_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid_, 1, wxEXPAND);
    panel_->SetSizer(sizer);
    font_ = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).Bold());
    grid_->SetFont(font_);
    MeasureCell();
    if (AppContext* context = ContextOf(this)) choice_ = DataItemChoice::Build(context->Data().GetDictionary(), kEditorMaskReports);
    grid_->SetDropTarget(new ReportDropTarget(*this));

    grid_->Bind(wxEVT_PAINT, &CReportView::OnGridPaint, this);
    grid_->Bind(wxEVT_RIGHT_DOWN, &CReportView::OnGridRightDown, this);
    grid_->Bind(wxEVT_CHAR_HOOK, &CReportView::OnCharHook, this);
    grid_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        // The grid passes the focus on to the item the user was on.
        if (CacheItemWindow* w = WindowOf(focused_)) w->SetFocus();
    });
    for (int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_INSERT, ID_REPORT_INSERT_HERE, ID_REPORT_PASTE_HERE,
                   ID_REPORT_PROPERTIES, ID_DOC_OPTIONS})
        Bind(wxEVT_MENU, &CReportView::OnCommand, this, id);
    for (int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_INSERT, ID_DOC_OPTIONS})
        Bind(wxEVT_UPDATE_UI, &CReportView::UpdateCommand, this, id);
    panel_->Layout();
    return true;
}

bool CReportView::OnClose(bool deleteWindow) {
    if (pending_) {
        DestroyWindow(pending_.get());
        pending_.reset();
    }
    return CAuxView::OnClose(deleteWindow);
}

void CReportView::MeasureCell() {
    wxClientDC dc(grid_);
    dc.SetFont(font_);
    const wxSize m = dc.GetTextExtent("M");
    if (m.x > 0 && m.y > 0) cell_ = m;
}

void CReportView::SetCellSize(wxSize cell) {
    if (cell.x <= 0 || cell.y <= 0) return;
    cell_ = cell;
    OnUpdate(nullptr, nullptr);
}

wxPoint CReportView::ScrollOffset() const {
    if (!grid_) return {};
    return grid_->CalcUnscrolledPosition(wxPoint(0, 0));
}

int CReportView::PixelToColumn(int x) const { return (x + ScrollOffset().x) / cell_.x; }
int CReportView::PixelToLine(int y) const { return (y + ScrollOffset().y) / cell_.y; }
int CReportView::ColumnToPixel(int column) const { return column * cell_.x - ScrollOffset().x; }
int CReportView::LineToPixel(int line) const { return line * cell_.y - ScrollOffset().y; }

CacheItemWindow* CReportView::WindowOf(const CacheItem* item) const {
    auto it = windows_.find(item);
    return it == windows_.end() ? nullptr : it->second;
}

CacheItemWindow* CReportView::MakeWindow(CacheItem& item) {
    if (CacheItemWindow* w = WindowOf(&item)) {
        w->Place();
        w->Refresh();
        return w;
    }
    auto* w = new CacheItemWindow(*this, grid_, item);
    w->SetFont(font_);
    windows_[&item] = w;
    return w;
}

void CReportView::DestroyWindow(const CacheItem* item) {
    auto it = windows_.find(item);
    if (it == windows_.end()) return;
    CacheItemWindow* w = it->second;
    windows_.erase(it);
    if (focused_ == item) focused_ = nullptr;
    // The window may be the one whose handler runs now (its menu's Cut, its
    // drag): it forgets its item at once and goes when the handler is done.
    w->Detach();
    w->Hide();
    wxWeakRef<wxWindow> ref(w);
    grid_->CallAfter([ref] {
        if (ref) ref->Destroy();
    });
}

void CReportView::MakeWindows() {
    std::vector<const CacheItem*> old;
    for (auto& [item, window] : windows_)
        if (item != pending_.get()) old.push_back(item);
    for (const CacheItem* item : old) DestroyWindow(item);
    CReport* doc = GetDocument();
    if (!doc) return;
    for (const auto& item : doc->Layout().Items()) MakeWindow(*item);
}

void CReportView::OnUpdate(wxView*, wxObject* hint) {
    CReport* doc = GetDocument();
    if (!grid_ || !doc) return;
    const ReportSize extent = doc->Layout().GetExtent();
    grid_->SetScrollRate(cell_.x, cell_.y);
    grid_->SetVirtualSize(extent.columns * cell_.x, extent.lines * cell_.y);
    if (auto* itemHint = dynamic_cast<ItemHint*>(hint)) {
        if (itemHint->item && doc->Contains(itemHint->item)) {
            MakeWindow(*itemHint->item);
            FocusItem(itemHint->item);
        }
        return;
    }
    CacheItem* keep = focused_;
    MakeWindows();
    if (keep && doc->Contains(keep)) FocusItem(keep);
    grid_->Refresh();
}

void CReportView::NoteFocus(CacheItem* item) {
    if (focused_ == item) return;
    if (CacheItemWindow* old = WindowOf(focused_)) old->Refresh();
    focused_ = item;
    if (!item) return;
    if (CacheItemWindow* w = WindowOf(item)) w->Refresh();
    SetStatusText(*OwnPaneText(2), 2);
}

std::optional<std::string> CReportView::OwnPaneText(int pane) const {
    if (pane != 2 || !focused_) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "Line: %3.3d  Col: %3.3d", focused_->line + 1, focused_->column + 1);
    return std::string(text);
}

void CReportView::FocusItem(CacheItem* item) {
    focused_ = nullptr;
    NoteFocus(item);
    if (CacheItemWindow* w = WindowOf(item))
        if (wxWindow::FindFocus() != w) w->SetFocus();
}

void CReportView::FocusNext(const CacheItem* from) {
    CReport* doc = GetDocument();
    if (!doc || doc->Layout().Items().empty()) return;
    const auto& items = doc->Layout().Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == from) {
            FocusItem(items[(i + 1) % items.size()].get());
            return;
        }
    }
    FocusItem(items.front().get());
}

void CReportView::AfterRemoval(const CacheItem* item) {
    // The focus goes to the item after the removed one, else the first.
    CReport* doc = GetDocument();
    if (focused_ != item || !doc) return;
    focused_ = nullptr;
    const auto& items = doc->Layout().Items();
    for (const auto& other : items) {
        if (other->line > item->line || (other->line == item->line && other->column > item->column)) {
            FocusItem(other.get());
            return;
        }
    }
    if (!items.empty()) FocusItem(items.front().get());
}

CacheItem* CReportView::NewPendingItem(int line, int column) {
    if (pending_) {
        DestroyWindow(pending_.get());
        pending_.reset();
    }
    pending_ = std::make_unique<CacheItem>(line, column, "New Item");
    MakeWindow(*pending_);
    FocusItem(pending_.get());
    return pending_.get();
}

void CReportView::OnInsert() {
    if (BusyFlag() || !GetDocument()) return;
    NewPendingItem(0, 0);
    // The dialog opens once the new item has been drawn.
    grid_->CallAfter([this] {
        if (pending_ && focused_ == pending_.get()) OnItemProperties();
    });
}

void CReportView::OnInsertHere() {
    if (BusyFlag() || !GetDocument()) return;
    NewPendingItem(PixelToLine(contextPoint_.y), PixelToColumn(contextPoint_.x));
    OnItemProperties();
}

void CReportView::OnItemProperties() {
    CReport* doc = GetDocument();
    CacheItem* item = focused_;
    if (BusyFlag() || !doc || !item) return;
    const bool isNew = item == pending_.get();
    if (!isNew && !doc->Contains(item)) return;
    const Dictionary* dictionary = doc->GetDictionary();
    if (!dictionary) return;

    ReportItemFields f;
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
        if (const size_t star = plain.find("*.*"); star != std::string::npos) plain.erase(star, 3);
        if (item->format != plain) f.alternateFormat = item->format;
    } else {
        f.format = item->format;
        f.alternateFormat = item->format;
    }

    CReportItemDlg dlg(frame_ ? static_cast<wxWindow*>(frame_) : grid_, choice_, *dictionary, doc->Layout(),
                       isNew ? nullptr : item, f);
    const int answer = runItemDialog ? runItemDialog(dlg) : dlg.ShowModal();
    if (answer != wxID_OK) {
        if (isNew) {
            DestroyWindow(item);
            std::unique_ptr<CacheItem> gone = std::move(pending_);
            if (!doc->Layout().Items().empty()) FocusItem(doc->Layout().Items().front().get());
        }
        return;
    }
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
    item->line = r.line - 1;
    item->column = r.column - 1;
    if (isNew) {
        std::unique_ptr<CacheItem> placed = std::move(pending_);
        windows_.erase(placed.get());
        CacheItemWindow* w = nullptr;
        // The pending item's window carries on as the placed item's.
        for (wxWindow* child : grid_->GetChildren())
            if (auto* candidate = dynamic_cast<CacheItemWindow*>(child); candidate && candidate->ItemPtr() == placed.get())
                w = candidate;
        CacheItem* raw = doc->InsertItemSorted(std::move(placed));
        if (!raw) return;
        if (w) windows_[raw] = w;
    } else {
        doc->Layout().ResortItem(item);
    }
    MakeWindow(*item);
    FocusItem(item);
    doc->Modify(true);
    ItemHint hint(item);
    doc->UpdateAllViews(this, &hint);
}

void CReportView::OnEditCopy() {
    CReport* doc = GetDocument();
    if (BusyFlag() || !doc || !focused_ || !doc->Contains(focused_)) return;
    const std::vector<uint8_t> entry = EncodeReportEntry(*focused_);
    if (putEntry) putEntry(entry);
    else EntryClipboard().Put(entry);
}

void CReportView::OnEditCut() {
    CReport* doc = GetDocument();
    if (BusyFlag() || !doc || !focused_ || !doc->Contains(focused_)) return;
    // What does not reach the clipboard stays in the report.
    const std::vector<uint8_t> entry = EncodeReportEntry(*focused_);
    if (!(putEntry ? putEntry(entry) : EntryClipboard().Put(entry))) return;
    DeleteFocused();
}

void CReportView::DeleteFocused() {
    CReport* doc = GetDocument();
    if (BusyFlag() || !doc || !focused_) return;
    CacheItem* item = focused_;
    std::unique_ptr<CacheItem> removed = doc->RemoveItem(item);
    if (!removed) return;
    doc->Modify(true);
    DestroyWindow(item);
    focused_ = item;
    AfterRemoval(item);
    if (focused_ == item) focused_ = nullptr;
    doc->UpdateAllViews(this);
}

bool CReportView::PlaceNew(std::unique_ptr<CacheItem> item, int line, int column, bool showRefusal) {
    CReport* doc = GetDocument();
    if (!doc || !item) return false;
    const int result = CanPlaceItem(doc->Layout(), nullptr, line, column, item->CaptionLength());
    if (result != kPlaceFree) {
        if (showRefusal) ShowMessage(result == kPlaceOverlap ? kPasteOverlapText : kPasteOutsideText);
        return false;
    }
    item->line = line;
    item->column = column;
    CacheItem* raw = doc->InsertItemSorted(std::move(item));
    if (!raw) return false;
    MakeWindow(*raw);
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
        if (const size_t nul = caption.find('\0'); nul != std::string::npos) caption.resize(nul);
        caption = ReportTextFromClipboard(caption);
        if (caption.empty()) return false;
        item = std::make_unique<CacheItem>(0, 0, caption);
    }
    return PlaceNew(std::move(item), line, column, true);
}

void CReportView::OnEditPaste() { PasteAt(PixelToLine(0), PixelToColumn(0)); }

void CReportView::OnPasteHere() { PasteAt(PixelToLine(contextPoint_.y), PixelToColumn(contextPoint_.x)); }

void CReportView::OnOptions() {
    CReport* doc = GetDocument();
    if (BusyFlag() || !doc) return;
    ReportLayout& layout = doc->Layout();
    CReportOptionsDlg dlg(frame_ ? static_cast<wxWindow*>(frame_) : grid_, layout);
    const int answer = runOptionsDialog ? runOptionsDialog(dlg) : dlg.ShowModal();
    if (answer != wxID_OK) return;
    layout.PageSize(dlg.PageSize().columns, dlg.PageSize().lines);
    layout.Pages(dlg.Pages());
    layout.SetTitle(dlg.Title());
    layout.SetFormFeed(dlg.FormFeed());
    layout.UpdateExtent();
    doc->SetTitle(ToWx(dlg.Title()));
    if (dlg.CharacterSet() != layout.GetCharacterSet()) {
        layout.CharacterSet(dlg.CharacterSet());
        // A face that holds the character set's letters.
        font_ = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
        grid_->SetFont(font_);
    }
    doc->Modify(true);
    doc->UpdateAllViews();
}

bool CReportView::HandleKey(int keyCode, bool alt) {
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
    if (!HandleKey(event.GetKeyCode(), event.AltDown())) event.Skip();
}

std::unique_ptr<wxMenu> CReportView::MakeGridMenu(wxPoint point) {
    CReport* doc = GetDocument();
    if (!doc) return nullptr;
    const ReportSize extent = doc->Layout().GetExtent();
    const int column = PixelToColumn(point.x);
    const int line = PixelToLine(point.y);
    if (column >= extent.columns || line >= extent.lines) return nullptr;
    contextPoint_ = point;
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kMenuInsertHere, "&Insert New Here...");
    menu->Append(kMenuPasteHere, "&Paste Here");
    menu->AppendSeparator();
    menu->Append(kMenuPosition, wxString::Format("{Line %d, Col %d}", line + 1, column + 1));
    menu->Enable(kMenuPosition, false);
    return menu;
}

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

void CReportView::OnGridRightDown(wxMouseEvent& event) {
    std::unique_ptr<wxMenu> menu = MakeGridMenu(event.GetPosition());
    if (!menu) return;
    Activate(true);
    menu->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { RunMenuCommand(e.GetId()); });
    grid_->PopupMenu(menu.get(), event.GetPosition());
}

void CReportView::OnGridPaint(wxPaintEvent&) {
    wxPaintDC dc(grid_);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    if (feedbackWidth_ <= 0) return;
    // Five nested frames show where the dragged item would land.
    wxPen pen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT), 1, wxPENSTYLE_DOT);
    dc.SetPen(pen);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (int i = 0; i < 5; ++i)
        dc.DrawRectangle(feedbackAt_.x, feedbackAt_.y, feedbackWidth_ * cell_.x - i, cell_.y - i);
}

void CReportView::ClearFeedback() {
    if (feedbackWidth_ == 0) return;
    feedbackWidth_ = 0;
    if (grid_) grid_->Refresh();
}

int CReportView::DragOver(const std::vector<uint8_t>& entry, const std::string&, wxPoint point, bool copy) {
    CReport* doc = GetDocument();
    const Dictionary* dictionary = doc ? doc->GetDictionary() : nullptr;
    std::unique_ptr<CacheItem> item = dictionary && !entry.empty() ? DecodeReportEntry(entry, *dictionary) : nullptr;
    if (!item) {
        ClearFeedback();
        return wxDragNone;
    }
    const int grab = CurrentDrag().active ? CurrentDrag().grabOffset : 0;
    const int column = PixelToColumn(point.x) - grab;
    const int line = PixelToLine(point.y);
    if (CanPlaceItem(doc->Layout(), nullptr, line, column, item->CaptionLength()) != kPlaceFree) {
        ClearFeedback();
        return wxDragNone;
    }
    const wxPoint at(ColumnToPixel(column), LineToPixel(line));
    if (at != feedbackAt_ || feedbackWidth_ != item->CaptionLength()) {
        feedbackAt_ = at;
        feedbackWidth_ = item->CaptionLength();
        grid_->Refresh();
    }
    return copy ? wxDragCopy : wxDragMove;
}

bool CReportView::Drop(const std::vector<uint8_t>& entry, const std::string& text, wxPoint point, bool) {
    ClearFeedback();
    CReport* doc = GetDocument();
    const Dictionary* dictionary = doc ? doc->GetDictionary() : nullptr;
    if (BusyFlag() || !dictionary) return false;
    if (!entry.empty()) {
        std::unique_ptr<CacheItem> item = DecodeReportEntry(entry, *dictionary);
        if (!item) return false;
        const int grab = CurrentDrag().active ? CurrentDrag().grabOffset : 0;
        return PlaceNew(std::move(item), PixelToLine(point.y), PixelToColumn(point.x) - grab, false);
    }
    const std::string caption = ReportTextFromClipboard(text);
    if (caption.empty()) return false;
    return PlaceNew(std::make_unique<CacheItem>(0, 0, caption), PixelToLine(point.y), PixelToColumn(point.x), false);
}

void CReportView::StartDrag(CacheItemWindow& window, wxPoint inWindow) {
    CReport* doc = GetDocument();
    CacheItem* item = window.ItemPtr();
    if (BusyFlag() || !doc || !item || !doc->Contains(item)) return;
    RunningDrag& drag = CurrentDrag();
    drag.entry = EncodeReportEntry(*item);
    drag.text = item->caption.substr(0, 127);
    // The cell of the item the pointer holds, so the drop keeps it under it.
    drag.grabOffset = std::clamp(inWindow.x / cell_.x, 0, std::max(item->CaptionLength() - 1, 0));
    drag.active = true;
    std::unique_ptr<CacheItem> taken = doc->RemoveItem(item);
    feedbackWidth_ = 0;
    bool moved = false;
    if (runDrag) {
        moved = runDrag(drag.entry, drag.text);
    } else {
        auto* composite = new wxDataObjectComposite;
        auto* entryObject = new wxCustomDataObject(wxDataFormat(kReportEntryFormatName));
        entryObject->SetData(drag.entry.size(), drag.entry.data());
        composite->Add(entryObject, true);
        composite->Add(new wxTextDataObject(ToWx(drag.text)));
        wxDropSource source(*composite, &window);
        moved = source.DoDragDrop(wxDrag_AllowMove) == wxDragMove;
        delete composite;
    }
    drag = RunningDrag();
    FinishDrag(std::move(taken), moved);
}

void CReportView::FinishDrag(std::unique_ptr<CacheItem> item, bool moved) {
    CReport* doc = GetDocument();
    if (!item || !doc) return;
    ClearFeedback();
    if (moved) {
        DestroyWindow(item.get());
        return;
    }
    // A copy or a cancelled drag leaves the item where it was.
    CacheItem* raw = item.get();
    if (!doc->InsertItemSorted(std::move(item))) return;
    MakeWindow(*raw);
}

wxPrintout* CReportView::OnCreatePrintout() {
    CReport* doc = GetDocument();
    auto* printout =
        new CReportPrintout(doc ? doc->GetUserReadableName() : wxString(), doc ? doc->PathText() : std::string());
    if (AppContext* context = ContextOf(this)) printout->SetProgressWindows(context->ProgressWindows());
    return printout;
}

void CReportView::UpdateCommand(wxUpdateUIEvent& event) {
    CReport* doc = GetDocument();
    const bool busy = BusyFlag();
    switch (event.GetId()) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: event.Enable(!busy && doc && doc->Layout().ItemCount() > 0); break;
    case ID_EDIT_PASTE: event.Enable(!busy && (EntryClipboard().Has() || TextClipboard().Has())); break;
    // Insert and the report's options need no selection.
    case ID_INSERT:
    case ID_DOC_OPTIONS: event.Enable(!busy && doc); break;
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
    default: event.Skip();
    }
}

}  // namespace ferrolyn
