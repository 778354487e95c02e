#include "reports/ui/ReportGrid.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/ui/WxText.h"
#include "reports/CacheItem.h"
#include "reports/ui/CReport.h"
#include "reports/ui/CReportView.h"
#include "resources/CommandIds.h"

namespace ferrolyn {

const wxColour ReportGrid::kActiveFace(20, 20, 125);

namespace {

// How far an item's frame reaches past its last cell, right and below.
constexpr int kFrameRight = 3;
constexpr int kFrameBelow = 2;
// Texts whose size is remembered at most; then the memory starts afresh.
constexpr size_t kMaxExtents = 8192;

}  // namespace

// The theme's colours, asked once a paint rather than once an item.
struct ReportGrid::Palette {
    wxColour page = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    wxColour pressedText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
};

ReportGrid::ReportGrid(wxWindow* parent, CReportView& view)
    : wxScrolled<wxWindow>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      view_(&view) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ReportGrid::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ReportGrid::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ReportGrid::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &ReportGrid::OnDoubleClick, this);
    Bind(wxEVT_MOTION, &ReportGrid::OnMotion, this);
    Bind(wxEVT_RIGHT_DOWN, &ReportGrid::OnRightDown, this);
    Bind(wxEVT_CHAR, &ReportGrid::OnChar, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ReportGrid::OnCaptureLost, this);
}

wxRect ReportGrid::CellRect(int line, int column, int length, wxSize cell, wxPoint scroll) {
    const int left = column * cell.x - scroll.x - 1;
    const int top = line * cell.y - scroll.y;
    const int right = (column + length) * cell.x - scroll.x + kFrameRight;
    const int bottom = (line + 1) * cell.y - scroll.y + kFrameBelow;
    return wxRect(left, top, right - left, bottom - top);
}

bool ReportGrid::IsLive(const CacheItem* item) const {
    if (!view_ || !item) return false;
    if (item == view_->PendingItem()) return true;
    const CReport* doc = view_->GetDocument();
    return doc && doc->Contains(item);
}

void ReportGrid::Forget(const CacheItem* item) {
    // The item may be gone already: it is compared, not read.
    if (!item || item != pressed_) return;
    pressed_ = nullptr;
    if (HasCapture()) ReleaseMouse();
    Refresh();
}

CacheItem* ReportGrid::ItemAt(wxPoint point) const {
    CReport* doc = view_ ? view_->GetDocument() : nullptr;
    if (!doc) return nullptr;
    const int line = view_->PixelToLine(point.y);
    const int column = view_->PixelToColumn(point.x);
    const auto covers = [&](const CacheItem& item) {
        return item.line == line && item.column <= column && column < item.column + std::max(item.CaptionLength(), 1);
    };
    // A new item being placed lies above the others.
    if (CacheItem* pending = view_->PendingItem(); pending && covers(*pending)) return pending;
    const auto& items = doc->Layout().Items();
    const auto [first, last] = doc->Layout().LineSpan(line, line);
    // The later of two overlapping items is drawn above the earlier.
    for (size_t i = last; i > first; --i)
        if (covers(*items[i - 1])) return items[i - 1].get();
    return nullptr;
}

void ReportGrid::Draw(wxDC& dc, const wxRect& area) {
    const Palette colours;
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Beyond the page a darker ground, so the page's end shows.
    dc.SetBrush(wxBrush(colours.page.ChangeLightness(85)));
    dc.DrawRectangle(area);
    CReport* doc = view_ ? view_->GetDocument() : nullptr;
    if (!doc) return;
    const ReportLayout& layout = doc->Layout();
    const ReportSize extent = layout.GetExtent();
    const wxSize cell = view_->CellSize();
    const wxPoint scroll = view_->ScrollOffset();
    const wxRect sheet(-scroll.x, -scroll.y, extent.columns * cell.x + kFrameRight, extent.lines * cell.y + kFrameBelow);
    dc.SetBrush(wxBrush(colours.page));
    if (const wxRect shown = sheet.Intersect(area); !shown.IsEmpty()) dc.DrawRectangle(shown);

    dc.SetFont(GetFont());
    const CacheItem* focused = view_->FocusedItem();
    // Only the lines in the area: a frame reaches a little into the line
    // below its own.
    const int firstLine = std::max(0, view_->PixelToLine(area.y) - 1);
    const int lastLine = view_->PixelToLine(area.GetBottom());
    const auto& items = layout.Items();
    const auto [first, last] = layout.LineSpan(firstLine, lastLine);
    // Laying out a text costs far more than its length, and a window can
    // show thousands of items: the texts of items at rest that stand in a
    // row in letters one cell wide are drawn as one text, gaps as blanks.
    dc.SetTextForeground(colours.text);
    wxString row;
    wxPoint rowAt;
    int rowLine = -1, rowEnd = 0;
    const auto drawRow = [&] {
        if (!row.empty()) dc.DrawText(row, rowAt);
        row.clear();
        rowLine = -1;
    };
    for (size_t i = first; i < last; ++i) {
        const CacheItem& item = *items[i];
        if (&item == focused || &item == pressed_ || item.caption.empty()) continue;
        const wxRect r = view_->ItemRect(item);
        if (!r.Intersects(area)) continue;
        const wxString text = ToWx(item.caption);
        const int length = item.CaptionLength();
        const wxSize size = TextExtent(dc, item.caption, text);
        const wxPoint at(r.x + (r.width - size.x) / 2, r.y + (r.height - size.y) / 2);
        if (size.x != length * cell.x) {
            dc.DrawText(text, at);
            continue;
        }
        if (rowLine != item.line || item.column < rowEnd || at.y != rowAt.y) {
            drawRow();
            rowLine = item.line;
            rowAt = at;
        } else {
            row.Append(wxUniChar(' '), static_cast<size_t>(item.column - rowEnd));
        }
        row += text;
        rowEnd = item.column + length;
    }
    drawRow();
    if (pressed_ && pressed_ != focused && layout.IndexOf(pressed_) >= 0) DrawItem(dc, colours, *pressed_, false);
    if (const CacheItem* pending = view_->PendingItem(); pending && pending != focused) DrawItem(dc, colours, *pending, false);
    // Last, so that no neighbour covers its frame.
    if (focused) DrawItem(dc, colours, *focused, true);

    // The page's edge, just past the reach of its last cells' frames.
    dc.SetPen(wxPen(colours.shadow));
    dc.DrawLine(sheet.GetRight() + 1, sheet.GetTop(), sheet.GetRight() + 1, sheet.GetBottom() + 2);
    dc.DrawLine(sheet.GetLeft(), sheet.GetBottom() + 1, sheet.GetRight() + 2, sheet.GetBottom() + 1);

    const int feedbackWidth = view_->FeedbackWidth();
    if (feedbackWidth <= 0) return;
    // Five nested frames show where the dragged item would land.
    const wxPoint at = view_->FeedbackPosition();
    dc.SetPen(wxPen(colours.text, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (int i = 0; i < 5; ++i) dc.DrawRectangle(at.x, at.y, feedbackWidth * cell.x - i, cell.y - i);
}

void ReportGrid::DrawItem(wxDC& dc, const Palette& colours, const CacheItem& item, bool focused) const {
    const wxRect r = view_->ItemRect(item);
    const bool pressed = &item == pressed_;
    // The page shows through an item at rest; a focused one covers what it
    // lies over (a new item at the top left before it is placed).
    if (pressed || focused) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(pressed ? kActiveFace : colours.page));
        dc.DrawRectangle(r);
    }
    if (pressed || focused) {
        // The outline of r itself: a pixel drawn beyond it would stay on the
        // screen when the focus moves on, since only r is drawn again.
        dc.SetPen(wxPen(colours.shadow));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(r);
    }
    const wxString text = ToWx(item.caption);
    if (!text.empty()) {
        dc.SetTextForeground(pressed ? colours.pressedText : colours.text);
        const wxSize extent = TextExtent(dc, item.caption, text);
        dc.DrawText(text, r.x + (r.width - extent.x) / 2, r.y + (r.height - extent.y) / 2);
    }
    // The focus frame lies just inside the item's frame, clear of the
    // neighbours' text.
    if (focused) wxRendererNative::Get().DrawFocusRect(const_cast<ReportGrid*>(this), dc, wxRect(r).Deflate(1));
}

wxSize ReportGrid::TextExtent(wxDC& dc, const std::string& caption, const wxString& text) const {
    // Measured once per text and font: reports repeat their texts, and
    // measuring costs nearly as much as drawing.
    if (!extentsFont_.IsSameAs(dc.GetFont()) || extents_.size() > kMaxExtents) {
        extents_.clear();
        extentsFont_ = dc.GetFont();
    }
    auto [it, added] = extents_.try_emplace(caption);
    if (added) it->second = dc.GetTextExtent(text);
    return it->second;
}

void ReportGrid::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Draw(dc, GetUpdateRegion().GetBox());
}

void ReportGrid::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    CacheItem* item = ItemAt(event.GetPosition());
    if (!item || !view_) return;
    view_->FocusItem(item);
    pressed_ = item;
    downAt_ = event.GetPosition();
    if (!HasCapture()) CaptureMouse();
    RefreshRect(view_->ItemRect(*item));
}

void ReportGrid::Release() {
    if (HasCapture()) ReleaseMouse();
    if (!pressed_) return;
    if (view_) RefreshRect(view_->ItemRect(*pressed_));
    pressed_ = nullptr;
}

void ReportGrid::OnMotion(wxMouseEvent& event) {
    if (!pressed_ || !event.LeftIsDown()) return;
    const wxPoint d = event.GetPosition() - downAt_;
    const int dx = wxSystemSettings::GetMetric(wxSYS_DRAG_X, this);
    const int dy = wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this);
    if (std::abs(d.x) <= std::max(dx, 2) && std::abs(d.y) <= std::max(dy, 2)) return;
    CacheItem* item = pressed_;
    const wxPoint grabbed = downAt_;
    Release();
    if (!IsLive(item)) return;
    view_->StartDrag(*item, grabbed - view_->ItemRect(*item).GetTopLeft());
}

void ReportGrid::OnLeftUp(wxMouseEvent&) {
    CacheItem* item = pressed_;
    Release();
    // A click without a drag opens the item's properties.
    if (item && IsLive(item)) view_->OnItemProperties();
}

void ReportGrid::OnDoubleClick(wxMouseEvent& event) {
    CacheItem* item = ItemAt(event.GetPosition());
    if (!item || !view_) return;
    view_->FocusItem(item);
    view_->OnItemProperties();
}

void ReportGrid::OnCaptureLost(wxMouseCaptureLostEvent&) { Release(); }

void ReportGrid::OnRightDown(wxMouseEvent& event) {
    if (!view_) return;
    SetFocus();
    if (CacheItem* item = ItemAt(event.GetPosition())) {
        view_->FocusItem(item);
        wxMenu menu;
        menu.Append(CReportView::kMenuProperties, "&Properties...");
        menu.Append(ID_EDIT_CUT, "Cu&t");
        menu.Append(ID_EDIT_COPY, "&Copy");
        // The view carries out the commands.
        menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            if (view_) view_->RunMenuCommand(e.GetId());
        });
        const wxRect r = view_->ItemRect(*item);
        PopupMenu(&menu, wxPoint(r.GetRight() + 1, r.GetTop()));
        return;
    }
    std::unique_ptr<wxMenu> menu = view_->MakeGridMenu(event.GetPosition());
    if (!menu) return;
    view_->Activate(true);
    menu->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        if (view_) view_->RunMenuCommand(e.GetId());
    });
    PopupMenu(menu.get(), event.GetPosition());
}

void ReportGrid::OnChar(wxKeyEvent& event) {
    CReport* doc = view_ ? view_->GetDocument() : nullptr;
    // TAB goes round the items in reading order and stays on the page.
    if (event.GetKeyCode() == WXK_TAB && doc && doc->Layout().ItemCount() > 0) view_->FocusNext(view_->FocusedItem());
    else event.Skip();
}

}  // namespace ferrolyn
