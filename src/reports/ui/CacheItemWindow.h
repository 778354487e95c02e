#pragma once
// The window of one report item on the report view's grid: a flat button
// sized to the item's text on the view's cells. It draws itself (GTK cannot
// owner-draw a native button), shows its place in the status bar when it
// takes the focus, opens its menu, moves on with TAB and starts a drag.
#include <wx/window.h>

namespace ferrolyn {

class CacheItem;
class CReportView;

class CacheItemWindow : public wxWindow {
public:
    CacheItemWindow(CReportView& view, wxWindow* grid, CacheItem& item);

    CacheItem& Item() const { return *item_; }
    // Null once the view has let the item go.
    CacheItem* ItemPtr() const { return item_; }
    void Detach() { item_ = nullptr; }
    // Puts the window on its item's cells at the grid's scroll position.
    void Place();
    // The rectangle of the item's cells, in the grid's client coordinates.
    static wxRect CellRect(int line, int column, int length, wxSize cell, wxPoint scroll);

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    // Pressed colours.
    static const wxColour kActiveFace;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    CReportView& view_;
    CacheItem* item_;
    bool pressed_ = false;
    wxPoint downAt_;
};

}  // namespace ferrolyn
