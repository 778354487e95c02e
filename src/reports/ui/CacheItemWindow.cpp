/*
 * Draws one report item as a flat button on the grid and turns mouse and key input on it into
 * calls to the report view. The constructor creates the window on the grid, sizes it to the item's
 * cells and binds the handlers. A left press focuses the item in the view and captures the mouse.
 * Motion past the drag threshold ends the press and starts a drag, while a release with no drag
 * opens the item's properties. The handlers check item_, which is null once the window is
 * detached.
 */
#include "reports/ui/CacheItemWindow.h"

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/WxText.h"
#include "reports/CacheItem.h"
#include "reports/ui/CReportView.h"
#include "resources/CommandIds.h"

namespace ferrolyn {

const wxColour CacheItemWindow::kActiveFace(20, 20, 125);

wxRect CacheItemWindow::CellRect(int line, int column, int length, wxSize cell, wxPoint scroll) {
    const int left = column * cell.x - scroll.x - 1;
    const int top = line * cell.y - scroll.y;
    const int right = (column + length) * cell.x - scroll.x + 3;
    const int bottom = (line + 1) * cell.y - scroll.y + 2;
    return wxRect(left, top, right - left, bottom - top);
}

CacheItemWindow::CacheItemWindow(CReportView& view, wxWindow* grid, CacheItem& item)
    : view_(view), item_(&item) {
    Create(grid, 20033, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS);
    // OnPaint clears the whole window itself, so the system erase step is turned off to avoid
    // flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Place();
    Bind(wxEVT_PAINT, &CacheItemWindow::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CacheItemWindow::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CacheItemWindow::OnLeftUp, this);
    // The properties command acts on the view's focused item, so the item is focused first.
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) {
        if (item_) view_.FocusItem(item_);
        view_.OnItemProperties();
    });
    Bind(wxEVT_MOTION, &CacheItemWindow::OnMotion, this);
    Bind(wxEVT_RIGHT_DOWN, &CacheItemWindow::OnRightDown, this);
    Bind(wxEVT_SET_FOCUS, &CacheItemWindow::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CacheItemWindow::OnKillFocus, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CacheItemWindow::OnCaptureLost, this);
    // wxWANTS_CHARS lets TAB arrive here instead of moving the dialog focus; other keys go on to
    // later handlers.
    Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_TAB && item_) view_.FocusNext(item_);
        else e.Skip();
    });
}

void CacheItemWindow::Place() {
    if (!item_) return;
    SetSize(CellRect(item_->line, item_->column, item_->CaptionLength(), view_.CellSize(), view_.ScrollOffset()));
}

void CacheItemWindow::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const bool focused = item_ && view_.FocusedItem() == item_;
    // The face is cleared even for a detached item, so such a window shows a blank button.
    dc.SetBackground(wxBrush(pressed_ ? kActiveFace : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    if (!item_) return;
    if (pressed_ || focused) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        const int l = 0, t = 0, r = size.x, b = size.y;
        dc.DrawLine(l, b - 1, l, t);
        dc.DrawLine(l, t, r, t);
        dc.DrawLine(l, b - 1, r - 1, b - 1);
        dc.DrawLine(r - 1, b - 1, r - 1, t - 1);
    }
    const wxString text = ToWx(item_->caption);
    if (!text.empty()) {
        dc.SetFont(GetFont());
        dc.SetTextForeground(wxSystemSettings::GetColour(pressed_ ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_BTNTEXT));
        const wxSize extent = dc.GetTextExtent(text);
        // Integer division centres the text; an odd leftover pixel falls to the right or below.
        dc.DrawText(text, (size.x - extent.x) / 2, (size.y - extent.y) / 2);
    }
    // The focus frame lies just inside the window: a child cannot draw on
    // its neighbours' cells.
    if (focused) wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(size).Deflate(1));
}

void CacheItemWindow::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    if (item_) view_.FocusItem(item_);
    pressed_ = true;
    downAt_ = event.GetPosition();
    // The capture makes the release arrive here even if the pointer has left the small window.
    if (!HasCapture()) CaptureMouse();
    Refresh();
}

void CacheItemWindow::OnMotion(wxMouseEvent& event) {
    if (!pressed_ || !event.LeftIsDown()) return;
    const wxPoint d = event.GetPosition() - downAt_;
    const int dx = wxSystemSettings::GetMetric(wxSYS_DRAG_X, this);
    const int dy = wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this);
    // Each axis allows at least 2 pixels: with a system metric of 4, a move of up to 4 pixels
    // still counts as a click.
    if (std::abs(d.x) <= std::max(dx, 2) && std::abs(d.y) <= std::max(dy, 2)) return;
    // Clearing pressed_ before the drag means the later release is not taken as a click.
    pressed_ = false;
    if (HasCapture()) ReleaseMouse();
    Refresh();
    view_.StartDrag(*this, downAt_);
}

void CacheItemWindow::OnLeftUp(wxMouseEvent&) {
    if (HasCapture()) ReleaseMouse();
    // After a drag or a lost capture pressed_ is false, so no properties dialog opens.
    if (!pressed_) return;
    pressed_ = false;
    Refresh();
    // A click without a drag opens the item's properties.
    if (item_) view_.OnItemProperties();
}

void CacheItemWindow::OnCaptureLost(wxMouseCaptureLostEvent&) {
    pressed_ = false;
    Refresh();
}

void CacheItemWindow::OnRightDown(wxMouseEvent&) {
    if (!item_) return;
    SetFocus();
    view_.FocusItem(item_);
    wxMenu menu;
    menu.Append(CReportView::kMenuProperties, "&Properties...");
    menu.Append(ID_EDIT_CUT, "Cu&t");
    menu.Append(ID_EDIT_COPY, "&Copy");
    // The view carries out the commands.
    menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) { view_.RunMenuCommand(e.GetId()); });
    // The menu opens at the button's top right corner.
    PopupMenu(&menu, wxPoint(GetClientSize().x, 0));
}

void CacheItemWindow::OnFocus(wxFocusEvent& event) {
    // Skip lets the default focus handling run as well.
    event.Skip();
    if (!item_) return;
    view_.NoteFocus(item_);
    Refresh();
}

void CacheItemWindow::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    Refresh();
}

}  // namespace ferrolyn
