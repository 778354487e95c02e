#pragma once
// The page of a report view: one window that draws the page, its edge and
// every item on the lines it shows, and turns clicks, drags, menus and TAB
// into the view's commands. Items are drawn, not windows of their own, so a
// report of many thousand items costs no more to show than the part of it
// that fits the window.
#include <wx/font.h>
#include <wx/scrolwin.h>

#include <string>
#include <unordered_map>

namespace ferrolyn {

class CacheItem;
class CReportView;

class ReportGrid : public wxScrolled<wxWindow> {
public:
    ReportGrid(wxWindow* parent, CReportView& view);
    // The view is gone; the window may still be painted until it is
    // destroyed, and then shows an empty page.
    void Detach() { view_ = nullptr; }
    // An item is about to go: it is no longer the one held down.
    void Forget(const CacheItem* item);

    // The rectangle of an item's cells, in client coordinates: a pixel to
    // the left and a few to the right and below, so that neighbouring
    // items' frames meet.
    static wxRect CellRect(int line, int column, int length, wxSize cell, wxPoint scroll);
    // The item drawn at a client point (the topmost where two overlap), or
    // null.
    CacheItem* ItemAt(wxPoint point) const;
    // Draws what lies in area (client coordinates): the page, its edge, the
    // items, the focused item's frame and the drop feedback. The window's
    // paint draws through it.
    void Draw(wxDC& dc, const wxRect& area);

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    // Pressed colours.
    static const wxColour kActiveFace;

private:
    struct Palette;
    void DrawItem(wxDC& dc, const Palette& colours, const CacheItem& item, bool focused) const;
    wxSize TextExtent(wxDC& dc, const std::string& caption, const wxString& text) const;
    bool IsLive(const CacheItem* item) const;
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void Release();

    CReportView* view_;
    // The item the left button went down on, while it is held.
    CacheItem* pressed_ = nullptr;
    wxPoint downAt_;
    // Sizes of texts drawn in extentsFont_.
    mutable std::unordered_map<std::string, wxSize> extents_;
    mutable wxFont extentsFont_;
};

}  // namespace ferrolyn
