#pragma once
// The window of a report: the page grid, on which every item is drawn as a
// small flat button at its line and column, with the editing commands
// (insert, edit, cut, copy, paste, drag and drop between places and
// reports), the report's options, save and a sample printout. All places
// are character cells of one cell size, measured from the view's font.
#include <wx/dnd.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/ui/CAuxView.h"
#include "reports/DataItemChoice.h"
#include "reports/ui/ReportGrid.h"

class wxMenu;

namespace ferrolyn {

class CReport;
class CacheItem;
class CReportItemDlg;
class CReportOptionsDlg;

class CReportView : public CAuxView {
public:
    CReportView() = default;
    ~CReportView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    // A hint that is an item focuses that item; any update draws the page
    // again.
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;
    wxPrintout* OnCreatePrintout() override;

    CReport* GetDocument() const;
    ReportGrid* Grid() const { return grid_; }
    wxSize CellSize() const { return cell_; }
    // Tests set a cell size in place of the measured one.
    void SetCellSize(wxSize cell);

    // Cell geometry at the grid's scroll position.
    int PixelToColumn(int x) const;
    int PixelToLine(int y) const;
    int ColumnToPixel(int column) const;
    int LineToPixel(int line) const;
    wxPoint ScrollOffset() const;

    // Where an item is drawn, in the grid's client coordinates.
    wxRect ItemRect(const CacheItem& item) const;
    // The item the user works on: drawn with the focus frame, the one the
    // keys and commands act on.
    CacheItem* FocusedItem() const { return focused_; }
    // Makes item the focused one, scrolls it into sight and gives the grid
    // the keyboard focus.
    void FocusItem(CacheItem* item);
    // A new item the user has not placed yet (Insert before its OK).
    CacheItem* PendingItem() const { return pending_.get(); }

    // The commands.
    void OnInsert();
    void OnInsertHere();
    void OnItemProperties();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnPasteHere();
    void OnOptions();
    // Deletes the focused item as Cut does, without the clipboard.
    void DeleteFocused();

    // A key from the grid; true when used.
    bool HandleKey(int keyCode, bool alt);
    // TAB from an item: the next item of the report, or the first.
    void FocusNext(const CacheItem* from);
    // Menu items stand for the commands by these ids (menus take ids below
    // 32767 only); the view maps them back.
    enum MenuItemId : int {
        kMenuProperties = 20001,
        kMenuInsertHere = 20002,
        kMenuPasteHere = 20003,
        kMenuPosition = 20004,
    };
    // A menu command by its menu item id.
    void RunMenuCommand(int menuId);
    // The grid's context menu at a client point, or null below or right of
    // the report.
    std::unique_ptr<wxMenu> MakeGridMenu(wxPoint point);
    wxPoint ContextPoint() const { return contextPoint_; }

    // Pastes the clipboard's item or text at a cell; false when nothing was
    // placed (refusals are shown).
    bool PasteAt(int line, int column);
    // The last drop feedback: top-left pixel and width in cells (0: none).
    wxPoint FeedbackPosition() const { return feedbackAt_; }
    int FeedbackWidth() const { return feedbackWidth_; }

    // Drag and drop, as the grid and the drop target call them.
    // entry: the "FerrolynReportEntry" block, or empty with text.
    int DragOver(const std::vector<uint8_t>& entry, const std::string& text, wxPoint point, bool copy);
    // Places what was dropped if it fits; a move of an item dragged from
    // this report takes the item itself there, a move from another report
    // tells that report to let its item go. False when nothing was placed.
    bool Drop(const std::vector<uint8_t>& entry, const std::string& text, wxPoint point, bool copy);
    void ClearFeedback();
    // Drags an item, held at a point of its rectangle. The item stays in
    // the report unless a drop moved it: what the drag reports as its
    // result is not taken for the drop's decision.
    void StartDrag(CacheItem& item, wxPoint inItem);

    // Tests answer these in place of the modal dialogs and the drag loop.
    std::function<int(CReportItemDlg&)> runItemDialog;
    std::function<int(CReportOptionsDlg&)> runOptionsDialog;
    // The clipboard (the system's when unset): the item record, and text.
    std::function<bool(const std::vector<uint8_t>& entry)> putEntry;
    std::function<std::vector<uint8_t>()> getEntry;
    std::function<std::string()> getText;
    // The drag loop: returns the result the system would report.
    std::function<wxDragResult(const std::vector<uint8_t>& entry, const std::string& text)> runDrag;

    const DataItemChoice& Choice() const { return choice_; }

protected:
    // Pane 2: the focused item's line and column.
    std::optional<std::string> OwnPaneText(int pane) const override;

private:
    void OnCommand(wxCommandEvent& event);
    void UpdateCommand(wxUpdateUIEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // An item leaves the view (removed or dropped): nothing points at it.
    void Forget(const CacheItem* item);
    void ScrollIntoSight(const CacheItem& item);
    wxRect FeedbackRect() const;
    CacheItem* NewPendingItem(int line, int column);
    void DropPending();
    // Places a new item (pasted or dropped) if it fits; shows the refusal.
    bool PlaceNew(std::unique_ptr<CacheItem> item, int line, int column, bool showRefusal);
    // Moves an item of this report to another place if it fits there.
    bool MoveItem(CacheItem& item, int line, int column);
    void AfterRemoval(const CacheItem* item);
    void MeasureCell();

    wxWeakRef<ReportGrid> grid_;
    wxFont font_;
    wxSize cell_{8, 16};
    CacheItem* focused_ = nullptr;
    std::unique_ptr<CacheItem> pending_;
    wxPoint contextPoint_;
    wxPoint feedbackAt_;
    int feedbackWidth_ = 0;
    DataItemChoice choice_;

    wxDECLARE_DYNAMIC_CLASS(CReportView);
};

}  // namespace ferrolyn
