// The report window: its grid and the items drawn on it, commands,
// clipboard, drag and drop, save and transfers, driven through their
// handlers under a display. What the grid shows is read from the pixels it
// draws.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DocumentTestSupport.h"
#include "FrameTestApp.h"
#include "Screenshot.h"
#include "RecordingTransferRunner.h"
#include "ReportSamples.h"
#include "reports/ReportFile.h"
#include "reports/ReportItemClipboard.h"
#include "reports/ui/CReport.h"
#include "reports/ui/CReportItemDlg.h"
#include "reports/ui/CReportOptionsDlg.h"
#include "reports/ui/CReportParamBrowseDlg.h"
#include "reports/ui/CReportView.h"
#include "reports/ui/ReportGrid.h"
#include "resources/CommandIds.h"
#include "base/ui/CMDIChildFrame.h"
#include "frame/ui/CMainFrame.h"

using namespace ferrolyn;

namespace {

// Counts the open documents, runs the new-report command and pumps events so the window is
// created. It returns the newest document only when exactly one was added, and null otherwise. The
// cast also gives null when that document is not a CReport.
CReport* NewReport(FrameTestApp& t) {
    const size_t before = t.Docs().GetDocumentsVector().size();
    t.Frame().DispatchCommand(ID_NEW_REPORT);
    t.Pump();
    auto docs = t.Docs().GetDocumentsVector();
    if (docs.size() != before + 1) return nullptr;
    return dynamic_cast<CReport*>(docs.back());
}

// The first view cast to the report view; null when the document has no view of that type.
CReportView* ViewOf(CReport* doc) { return dynamic_cast<CReportView*>(doc->GetFirstView()); }

// The modified flag is cleared first so that the forced close does not stop to ask about saving.
// The pump then lets the frame and view go away before the test goes on.
void Close(FrameTestApp& t, wxDocument* doc) {
    doc->Modify(false);
    t.Docs().CloseDocument(doc, true);
    t.Pump();
}

// The layout owns the item and keeps its items sorted. UpdateAllViews makes the grid draw it, so a
// Shot taken afterwards shows it. The pointer returned stays valid only while the item is in the
// layout.
CacheItem* Add(CReport* doc, int line, int column, const std::string& text) {
    CacheItem* item = doc->InsertItemSorted(test::TextItem(line, column, text));
    doc->UpdateAllViews();
    return item;
}

// Every item of the report as "line,column:caption".
std::vector<std::string> Items(const CReport* doc) {
    std::vector<std::string> out;
    // The order is the layout's sorted order, line before column, so the expected vectors in the
    // tests are written in that order.
    for (const auto& i : doc->Layout().Items())
        out.push_back(std::to_string(i->line) + "," + std::to_string(i->column) + ":" + i->caption);
    return out;
}

// A dialog run that sets the place and presses OK.
std::function<int(CReportItemDlg&)> PlaceAt(int line, int column, const std::string& text = {}) {
    return [=](CReportItemDlg& dlg) {
        dlg.LineCtrl()->ChangeValue(wxString::Format("%d", line));
        dlg.ColumnCtrl()->ChangeValue(wxString::Format("%d", column));
        if (!text.empty()) dlg.CaptionCtrl()->ChangeValue(wxString::FromUTF8(text));
        // A refused place makes Accept false, and the hook then reports Cancel, as the real dialog
        // would stay open.
        return dlg.Accept() ? wxID_OK : wxID_CANCEL;
    };
}

// The clipboard the views of a test share: the display server's clipboard is
// one for every test that runs beside this one.
struct FakeClipboard {
    // The last block the view put; it is also what paste reads first.
    std::vector<uint8_t> entry;
    // Used only when entry is empty, as text that another program copied.
    std::string text;
    // Replaces the view's three clipboard hooks with lambdas that hold this. The FakeClipboard
    // must outlive every view attached to it, and views of several reports can share one.
    void Attach(CReportView* view) {
        view->putEntry = [this](const std::vector<uint8_t>& e) {
            entry = e;
            return true;
        };
        view->getEntry = [this] { return entry; };
        view->getText = [this] { return text; };
    }
};

// Starts the app offline, opens one new report and fixes its cell size. The destructor closes that
// report.
struct ReportFixture {
    // Declared before t, so it is destroyed after the app and its views, whose hooks still point
    // at it.
    FakeClipboard clipboard;
    FrameTestApp t;
    CReport* doc = nullptr;
    CReportView* view = nullptr;
    bool Start() {
        if (!StartOffline(t)) return false;
        // Room for a whole 80-column page and its edge.
        t.Frame().SetSize(0, 0, 1000, 700);
        doc = NewReport(t);
        view = doc ? ViewOf(doc) : nullptr;
        if (!view) return false;
        // A fixed 8 x 16 cell makes the pixel arithmetic in the tests independent of the font:
        // column c starts at x 8c and line l at y 16l while unscrolled.
        view->SetCellSize({8, 16});
        clipboard.Attach(view);
        t.Pump();
        return true;
    }
    // Runs before any member is destroyed, so the report closes while the app and the clipboard
    // still exist.
    ~ReportFixture() {
        if (doc) Close(t, doc);
    }
};

// The grid's client area as the grid draws it.
wxImage Shot(CReportView* view) {
    ReportGrid* grid = view->Grid();
    const wxSize size = grid->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The memory DC is scoped so it lets go of the bitmap before ConvertToImage reads it. Draw
        // paints the whole client area at the grid's current scroll position.
        wxMemoryDC dc(bitmap);
        grid->Draw(dc, wxRect(size));
    }
    return bitmap.ConvertToImage();
}

// Exact RGB match; a point outside the image is never a match, so a check just past the right or
// bottom edge fails.
bool Is(const wxImage& image, int x, int y, const wxColour& colour) {
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return false;
    return image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
           image.GetBlue(x, y) == colour.Blue();
}

// Taken from the system theme, so the pixel checks follow whatever colours the grid takes from the
// same settings.
wxColour PageColour() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE); }
wxColour FrameColour() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW); }

// The cells of an item at the top left of an unscrolled 8 x 16 grid.
wxRect Cells(int line, int column, int length) { return ReportGrid::CellRect(line, column, length, {8, 16}, {0, 0}); }

// Whether anything but the bare page shows in r: a text, a frame.
bool Inked(const wxImage& image, wxRect r) {
    // Only the part of r inside the image is scanned, and an r wholly outside gives false. The
    // bounds are inclusive.
    r.Intersect(wxRect(image.GetSize()));
    const wxColour page = PageColour();
    for (int y = r.GetTop(); y <= r.GetBottom(); ++y)
        for (int x = r.GetLeft(); x <= r.GetRight(); ++x)
            if (!Is(image, x, y, page)) return true;
    return false;
}

// Whether the frame of a focused item is drawn exactly on r: each side in
// the frame colour, the page just outside it. A side beyond the window's
// edge (an item in the first column or line) cannot be seen and is skipped.
bool FramedAt(const wxImage& image, const wxRect& r) {
    const wxColour frame = FrameColour(), page = PageColour();
    const int midX = r.x + r.width / 2, midY = r.y + r.height / 2;
    // A side whose coordinate is negative is skipped. Otherwise its midpoint must be in the frame
    // colour, and the pixel just outside must be page colour unless that pixel's coordinate is
    // negative.
    const auto side = [&](int x, int y, int outX, int outY) {
        if (x < 0 || y < 0) return true;
        return Is(image, x, y, frame) && (outX < 0 || outY < 0 || Is(image, outX, outY, page));
    };
    return side(r.GetLeft(), midY, r.GetLeft() - 1, midY) && side(r.GetRight(), midY, r.GetRight() + 1, midY) &&
           side(midX, r.GetTop(), midX, r.GetTop() - 1) && side(midX, r.GetBottom(), midX, r.GetBottom() + 1);
}

// A char event with the key code set directly, processed by the window's own handlers as if typed.
void SendKey(wxWindow* window, int code) {
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = code;
    key.SetEventObject(window);
    window->ProcessWindowEvent(key);
}

void SendMouse(wxWindow* window, wxEventType type, wxPoint at) {
    wxMouseEvent mouse(type);
    mouse.SetPosition(at);
    // Only a press reports the left button as held, so handlers that read LeftIsDown see it held
    // during the press alone.
    mouse.m_leftDown = type == wxEVT_LEFT_DOWN;
    mouse.SetEventObject(window);
    window->ProcessWindowEvent(mouse);
}

TEST(ReportWindow, NewReportAndCellGeometry) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    const ReportLayout& layout = f.doc->Layout();
    // The defaults of a new report: an 80 x 60 page, one page, form feed on, character set 0, the
    // title taken from the document's name and no unsaved change.
    EXPECT_EQ(layout.GetPageSize(), (ReportSize{80, 60}));
    EXPECT_EQ(layout.GetPages(), 1);
    EXPECT_TRUE(layout.FormFeed());
    EXPECT_EQ(layout.GetCharacterSet(), 0);
    EXPECT_EQ(layout.Title(), f.doc->GetUserReadableName().utf8_string());
    EXPECT_FALSE(f.doc->IsModified());

    f.view->Grid()->Scroll(0, 0);
    EXPECT_EQ(f.view->PixelToColumn(17), 2);
    EXPECT_EQ(f.view->PixelToLine(40), 2);
    EXPECT_EQ(f.view->ColumnToPixel(2), 16);
    CacheItem* item = Add(f.doc, 2, 3, "ABCDE");
    f.view->FocusItem(item);
    f.view->Grid()->Scroll(0, 0);
    // The focused item's frame spans x 23-67 and y 32-50, its text inside.
    const wxImage shot = Shot(f.view);
    EXPECT_TRUE(FramedAt(shot, wxRect(23, 32, 44, 18)));
    EXPECT_TRUE(Inked(shot, wxRect(26, 34, 38, 14)));
    EXPECT_FALSE(Inked(shot, wxRect(0, 0, 300, 31)));
}

// When the focus moves, only the two items' cells are drawn again: what a
// focused item draws beyond its cells would stay on the screen.
TEST(ReportWindow, AFocusMoveLeavesNothingOfTheOldFrameBehind) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    CacheItem* a = Add(f.doc, 2, 3, "ABCDE");
    CacheItem* b = Add(f.doc, 6, 10, "XY");
    f.view->Grid()->Scroll(0, 0);
    f.view->FocusItem(a);
    const wxImage focusedA = Shot(f.view);
    const wxRect cellsA = f.view->ItemRect(*a), cellsB = f.view->ItemRect(*b);
    f.view->FocusItem(b);
    const wxImage focusedB = Shot(f.view);
    // Counts every pixel outside both items' cells that differs between the two shots. The first
    // one found is kept for the failure message.
    int differing = 0;
    wxPoint first;
    for (int y = 0; y < focusedA.GetHeight(); ++y)
        for (int x = 0; x < focusedA.GetWidth(); ++x) {
            if (cellsA.Contains(x, y) || cellsB.Contains(x, y)) continue;
            const bool same = focusedA.GetRed(x, y) == focusedB.GetRed(x, y) &&
                              focusedA.GetGreen(x, y) == focusedB.GetGreen(x, y) &&
                              focusedA.GetBlue(x, y) == focusedB.GetBlue(x, y);
            // The post-increment records the position only when the count was still zero.
            if (!same && differing++ == 0) first = {x, y};
        }
    EXPECT_EQ(differing, 0) << "first at " << first.x << "," << first.y << ", item cells at " << cellsA.x << ","
                            << cellsA.y << " " << cellsA.width << "x" << cellsA.height;
}

TEST(ReportWindow, InsertCancelledLeavesNothingAndOkPlacesOffScreen) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    // While its dialog is open the new item stands focused at the top left.
    bool shownNew = false;
    // The hook takes the place of the modal dialog and runs while the new item is pending. This
    // check shows that item framed over 8 cells at 0,0 before anything is chosen.
    f.view->runItemDialog = [&](CReportItemDlg&) {
        shownNew = FramedAt(Shot(f.view), Cells(0, 0, 8));
        return wxID_CANCEL;
    };
    f.view->OnInsert();
    f.t.Pump();
    EXPECT_TRUE(shownNew);
    EXPECT_TRUE(Items(f.doc).empty());
    // Cancel drops the pending item entirely: no item, no pending pointer, no ink and no change to
    // the document.
    EXPECT_EQ(f.view->PendingItem(), nullptr);
    EXPECT_FALSE(Inked(Shot(f.view), Cells(0, 0, 8)));
    EXPECT_FALSE(f.doc->IsModified());

    // Line 150 of a three-page report, far below what the window shows.
    f.doc->Layout().Pages(3);
    f.doc->Layout().UpdateExtent();
    f.doc->UpdateAllViews();
    f.view->runItemDialog = PlaceAt(151, 5, "Far");
    f.view->OnInsert();
    f.t.Pump();
    EXPECT_EQ(Items(f.doc), std::vector<std::string>{"150,4:Far"});
    EXPECT_TRUE(f.doc->IsModified());
    // The window scrolled to it, and shows it focused.
    const wxRect far = f.view->ItemRect(*f.doc->Layout().Items().front());
    // ItemRect is in the grid's scrolled client coordinates, so containment means the view
    // scrolled the item into sight.
    EXPECT_TRUE(wxRect(f.view->Grid()->GetClientSize()).Contains(far));
    EXPECT_TRUE(FramedAt(Shot(f.view), far));
}

TEST(ReportWindow, RefusedPlaceKeepsTheItemAsItWas) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    Add(f.doc, 0, 0, "ABCDE");
    CacheItem* item = Add(f.doc, 1, 0, "XY");
    f.view->FocusItem(item);
    // A wider text that would overlap is refused; Cancel then keeps the
    // item's text and width as they were.
    f.view->runItemDialog = [&](CReportItemDlg& dlg) {
        dlg.LineCtrl()->ChangeValue("1");
        dlg.ColumnCtrl()->ChangeValue("4");
        dlg.CaptionCtrl()->ChangeValue("LONGER");
        // Accept fails and shows the overlap message.
        EXPECT_FALSE(dlg.Accept());
        return wxID_CANCEL;
    };
    f.view->OnItemProperties();
    EXPECT_EQ(f.t.messages.Texts().back(),
              "Placing a report item at this position would cause overlap with an existing item. Please choose a "
              "different line and/or column.");
    EXPECT_EQ(Items(f.doc), (std::vector<std::string>{"0,0:ABCDE", "1,0:XY"}));
    // The item still has its old two-character caption, so the refused text did not leak into it.
    EXPECT_EQ(item->CaptionLength(), 2);
    EXPECT_FALSE(f.doc->IsModified());
}

TEST(ReportWindow, KeysAndMenus) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    CacheItem* first = Add(f.doc, 0, 5, "One");
    CacheItem* last = Add(f.doc, 3, 1, "Two");
    // TAB on the last item goes round to the first, and on again.
    f.view->FocusItem(last);
    f.view->Grid()->Scroll(0, 0);
    // Tab from the last item in sorted order wraps to the first.
    SendKey(f.view->Grid(), WXK_TAB);
    EXPECT_EQ(f.view->FocusedItem(), first);
    EXPECT_TRUE(FramedAt(Shot(f.view), Cells(0, 5, 3)));
    SendKey(f.view->Grid(), WXK_TAB);
    EXPECT_EQ(f.view->FocusedItem(), last);
    EXPECT_TRUE(FramedAt(Shot(f.view), Cells(3, 1, 3)));
    EXPECT_FALSE(FramedAt(Shot(f.view), Cells(0, 5, 3)));
    EXPECT_EQ(wxWindow::FindFocus(), f.view->Grid());
    EXPECT_EQ(f.t.Frame().GetPaneText(2), "Line: 004  Col: 002");

    // Alt+"-": a new item at the top left through its dialog.
    f.view->runItemDialog = PlaceAt(2, 10, "Alt");
    // The true argument is Alt. Alt plus minus inserts through the dialog hook, and PlaceAt(2, 10)
    // lands at 1,9.
    EXPECT_TRUE(f.view->HandleKey('-', true));
    EXPECT_EQ(Items(f.doc), (std::vector<std::string>{"0,5:One", "1,9:Alt", "3,1:Two"}));
    // Alt+".": the focused item goes, and the focus moves on.
    EXPECT_TRUE(f.view->HandleKey('.', true));
    EXPECT_EQ(Items(f.doc), (std::vector<std::string>{"0,5:One", "3,1:Two"}));
    // Deleting the inserted item at 1,9 passes the focus to the next item in sorted order, Two at
    // 3,1.
    EXPECT_EQ(f.view->FocusedItem(), last);
    f.t.Pump();
    f.view->Grid()->Scroll(0, 0);
    EXPECT_FALSE(Inked(Shot(f.view), Cells(1, 9, 3)));
    EXPECT_TRUE(FramedAt(Shot(f.view), Cells(3, 1, 3)));

    // The grid's menu names the cell; none below the last line.
    f.view->Grid()->Scroll(0, 0);
    std::unique_ptr<wxMenu> menu = f.view->MakeGridMenu({8 * 2 + 1, 16 * 2 + 1});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetLabelText(CReportView::kMenuPosition), "{Line 3, Col 3}");
    EXPECT_FALSE(menu->IsEnabled(CReportView::kMenuPosition));
    EXPECT_EQ(menu->GetLabel(CReportView::kMenuInsertHere), "&Insert New Here...");
    EXPECT_EQ(f.view->MakeGridMenu({1, 16 * 60 + 1}), nullptr);
    EXPECT_EQ(f.view->MakeGridMenu({8 * 80 + 1, 1}), nullptr);
}

TEST(ReportWindow, PasteRefusalsLeaveNothing) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    CacheItem* item = Add(f.doc, 0, 10, "ABCDEF");
    f.view->FocusItem(item);
    f.view->OnEditCopy();
    f.doc->Modify(false);
    f.view->Grid()->Scroll(0, 0);
    struct Case {
        int column;
        const char* text;
    };
    const Case cases[] = {{12, "Cannot paste over existing item."},
                          {76, "Cannot paste over edge of report, item exceeds page boundaries."}};
    for (const Case& c : cases) {
        f.t.messages.Clear();
        // Each refusal returns false and shows exactly one message, naming the reason, without
        // changing the items or marking the document.
        EXPECT_FALSE(f.view->PasteAt(0, c.column));
        ASSERT_EQ(f.t.messages.Texts().size(), 1u);
        EXPECT_EQ(f.t.messages.Texts()[0], c.text);
        EXPECT_EQ(Items(f.doc), std::vector<std::string>{"0,10:ABCDEF"});
        EXPECT_FALSE(f.doc->IsModified());
    }
    EXPECT_FALSE(Inked(Shot(f.view), Cells(0, 76, 4)));
    // At 74 the six characters take columns 74-79 and just fit.
    EXPECT_TRUE(f.view->PasteAt(0, 74));
    EXPECT_EQ(Items(f.doc), (std::vector<std::string>{"0,10:ABCDEF", "0,74:ABCDEF"}));
    EXPECT_TRUE(f.doc->IsModified());
}

TEST(ReportWindow, ClipboardBetweenReportsAndProgramsAndCut) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    const Dictionary& dict = *f.doc->GetDictionary();
    // A data item built from the dictionary with a register and a print format. The caption is set
    // by hand so the copy and paste can be checked by text.
    auto data = test::DataItem(dict, 4, 4, kReportDataValue, 0x42103002, "%10.1f");
    data->caption = "1234567.8";
    CacheItem* item = f.doc->InsertItemSorted(std::move(data));
    f.doc->UpdateAllViews();
    f.view->FocusItem(item);
    f.view->OnEditCopy();

    CReport* other = NewReport(f.t);
    ASSERT_NE(other, nullptr);
    CReportView* otherView = ViewOf(other);
    otherView->SetCellSize({8, 16});
    // The second view shares the first one's fake clipboard, so a copy in one report pastes in the
    // other.
    f.clipboard.Attach(otherView);
    EXPECT_TRUE(otherView->PasteAt(7, 2));
    ASSERT_EQ(other->Layout().ItemCount(), 1u);
    const CacheItem& pasted = *other->Layout().Items().front();
    EXPECT_EQ(pasted.line, 7);
    EXPECT_EQ(pasted.registerId, 0x42103002u);
    EXPECT_EQ(pasted.format, "%10.1f");
    EXPECT_EQ(pasted.caption, "1234567.8");
    // The pasted item keeps the register, format, caption and column info, not just its text.
    EXPECT_EQ(pasted.columnInfo, item->columnInfo);

    // A block as a second running program writes it.
    CacheItem foreign(0, 0, "Foreign");
    // EncodeReportEntry produces the block a second running instance would put on the clipboard.
    f.clipboard.entry = EncodeReportEntry(foreign);
    EXPECT_TRUE(otherView->PasteAt(9, 0));
    EXPECT_EQ(Items(other).back(), "9,0:Foreign");
    // Garbage under the same name is ignored.
    const size_t count = other->Layout().ItemCount();
    f.t.messages.Clear();
    // Bytes that are not an encoded entry. Paste then returns false, adds nothing and shows no
    // message.
    f.clipboard.entry = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                         26, 27, 28, 29, 30, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(otherView->PasteAt(11, 0));
    EXPECT_EQ(other->Layout().ItemCount(), count);
    EXPECT_TRUE(f.t.messages.Texts().empty());
    // Text from other programs becomes a text item on one line.
    f.clipboard.entry.clear();
    // The entry is cleared so paste falls back to text. The expected caption has two spaces where
    // the \r\n stood, keeping the item on one line.
    f.clipboard.text = "two\r\nlines";
    EXPECT_TRUE(otherView->PasteAt(12, 0));
    EXPECT_EQ(Items(other).back(), "12,0:two  lines");

    // Cut takes the item out and leaves it on the clipboard.
    f.view->FocusItem(item);
    f.view->OnEditCut();
    f.t.Pump();
    EXPECT_TRUE(Items(f.doc).empty());
    f.view->Grid()->Scroll(0, 0);
    // The cut item was nine characters long, so its nine cells at 4,4 must be blank.
    EXPECT_FALSE(Inked(Shot(f.view), Cells(4, 4, 9)));
    EXPECT_TRUE(f.view->PasteAt(1, 1));
    EXPECT_EQ(Items(f.doc), std::vector<std::string>{"1,1:1234567.8"});
    Close(f.t, other);
}

TEST(ReportWindow, DragMovesAndCtrlDragCopies) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    CacheItem* item = Add(f.doc, 2, 3, "DRAG");
    f.view->Grid()->Scroll(0, 0);
    for (bool copy : {true, false}) {
        int feedback = -1;
        bool feedbackShown = false;
        // Over an empty cell, grabbed at the item's second character.
        const wxPoint over(8 * 21 + 2, 16 * (copy ? 5 : 7) + 2);
        // The hook stands in for the drag loop: it calls DragOver and Drop as a drop target would
        // and returns what the loop would report. It reports a move even for the copy case, and
        // the copy still stays a copy.
        f.view->runDrag = [&](const std::vector<uint8_t>& entry, const std::string& text) {
            feedback = f.view->DragOver(entry, text, over, copy);
            EXPECT_EQ(f.view->FeedbackWidth(), 4);
            EXPECT_EQ(f.view->FeedbackPosition(), wxPoint(8 * 20, 16 * (copy ? 5 : 7)));
            feedbackShown = Inked(Shot(f.view), wxRect(8 * 20, 16 * (copy ? 5 : 7), 8 * 4, 16));
            EXPECT_TRUE(f.view->Drop(entry, text, over, copy));
            return wxDragMove;
        };
        f.view->StartDrag(*item, {8 + 3, 4});
        f.t.Pump();
        // The copy runs first and leaves the item at 2,3; the move that follows relocates that
        // same item. The feedback is cleared to width 0 once the drag ends.
        EXPECT_EQ(feedback, copy ? wxDragCopy : wxDragMove);
        EXPECT_TRUE(feedbackShown);
        EXPECT_EQ(f.view->FeedbackWidth(), 0);
    }
    EXPECT_EQ(Items(f.doc), (std::vector<std::string>{"5,20:DRAG", "7,20:DRAG"}));
    // The moved item is the one that was dragged, focused at its new place.
    EXPECT_EQ(f.doc->FindItem(7, 20), item);
    f.view->Grid()->Scroll(0, 0);
    const wxImage shot = Shot(f.view);
    EXPECT_FALSE(Inked(shot, Cells(2, 3, 4)));
    EXPECT_TRUE(Inked(shot, Cells(5, 20, 4)));
    EXPECT_TRUE(FramedAt(shot, Cells(7, 20, 4)));

    // A move may land on the item's own cells.
    f.view->runDrag = [&](const std::vector<uint8_t>& entry, const std::string& text) {
        EXPECT_TRUE(f.view->Drop(entry, text, {8 * 22 + 1, 16 * 7 + 1}, false));
        return wxDragMove;
    };
    f.view->StartDrag(*item, {1, 1});
    EXPECT_EQ(Items(f.doc), (std::vector<std::string>{"5,20:DRAG", "7,22:DRAG"}));
}

// A drag the report refuses (onto another item, past the page's edge, a
// copy onto the item itself) or lets go nowhere: GTK reports a move for
// each, and the item stays, the report unchanged to its saved bytes.
TEST(ReportWindow, RefusedOrCancelledDragKeepsTheItem) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    test::ScratchFolder folder;
    // Both files are written by Save As, so equal bytes afterwards show that no refused or
    // cancelled drag changed what the report saves.
    const std::string before = folder.File("before.tw4rep"), after = folder.File("after.tw4rep");
    Add(f.doc, 0, 0, "ABCDE");
    CacheItem* item = Add(f.doc, 1, 0, "XY");
    f.view->chooseSavePath = [&](const wxString&) { return wxString::FromUTF8(before); };
    f.view->OnFileSaveAs();
    ASSERT_FALSE(f.doc->IsModified());
    f.view->Grid()->Scroll(0, 0);
    struct Case {
        const char* what;
        bool drops;
        wxPoint at;
        bool copy;
    };
    const Case cases[] = {
        {"onto another item", true, {8 * 2 + 1, 1}, false},
        {"past the page's edge", true, {8 * 79 + 1, 16 * 4 + 1}, false},
        {"a copy onto the item itself", true, {8 * 1 + 1, 16 + 1}, true},
        {"let go outside any report", false, {}, false},
    };
    for (const Case& c : cases) {
        f.view->runDrag = [&](const std::vector<uint8_t>& entry, const std::string& text) {
            if (c.drops) {
                EXPECT_EQ(f.view->DragOver(entry, text, c.at, c.copy), wxDragNone) << c.what;
                EXPECT_FALSE(f.view->Drop(entry, text, c.at, c.copy)) << c.what;
            }
            // A move is reported in every case, so the item survives only because no drop took it.
            return wxDragMove;
        };
        f.view->StartDrag(*item, {1, 1});
        f.t.Pump();
        EXPECT_EQ(Items(f.doc), (std::vector<std::string>{"0,0:ABCDE", "1,0:XY"})) << c.what;
        EXPECT_FALSE(f.doc->IsModified()) << c.what;
        EXPECT_TRUE(Inked(Shot(f.view), Cells(1, 0, 2))) << c.what;
    }
    f.view->chooseSavePath = [&](const wxString&) { return wxString::FromUTF8(after); };
    f.view->OnFileSaveAs();
    // The second file must match the first byte for byte, and it must still open with both items.
    EXPECT_EQ(test::FileBytes(after), test::FileBytes(before));
    ReportFileLayout back = OpenReportFile(after, *f.doc->GetDictionary());
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.layout->ItemCount(), 2u);
}

TEST(ReportWindow, DragToAnotherReportMovesTheItemOnlyWhenThatReportTakesIt) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    CacheItem* item = Add(f.doc, 1, 1, "MOVE");
    f.doc->Modify(false);
    CReport* other = NewReport(f.t);
    ASSERT_NE(other, nullptr);
    CReportView* otherView = ViewOf(other);
    otherView->SetCellSize({8, 16});
    otherView->Grid()->Scroll(0, 0);
    Add(other, 3, 0, "BUSY");
    other->Modify(false);
    struct Case {
        const char* what;
        wxPoint at;
        bool copy;
        bool taken;
        std::vector<std::string> here, there;
    };
    const Case cases[] = {
        {"refused there", {1, 16 * 3 + 1}, false, false, {"1,1:MOVE"}, {"3,0:BUSY"}},
        {"copied there", {8 * 10 + 1, 16 * 4 + 1}, true, true, {"1,1:MOVE"}, {"3,0:BUSY", "4,10:MOVE"}},
        {"moved there", {8 * 10 + 1, 16 * 5 + 1}, false, true, {}, {"3,0:BUSY", "4,10:MOVE", "5,10:MOVE"}},
    };
    for (const Case& c : cases) {
        f.view->runDrag = [&](const std::vector<uint8_t>& entry, const std::string& text) {
            EXPECT_EQ(otherView->Drop(entry, text, c.at, c.copy), c.taken) << c.what;
            return wxDragMove;
        };
        f.view->StartDrag(*item, {1, 1});
        f.t.Pump();
        EXPECT_EQ(Items(f.doc), c.here) << c.what;
        EXPECT_EQ(Items(other), c.there) << c.what;
        // The source changes only when the item actually leaves it, which happens in the last case
        // alone. The target is marked only when it took the item.
        EXPECT_EQ(f.doc->IsModified(), c.here.empty()) << c.what;
        EXPECT_EQ(other->IsModified(), c.taken) << c.what;
    }
    f.view->Grid()->Scroll(0, 0);
    EXPECT_FALSE(Inked(Shot(f.view), Cells(1, 1, 4)));
    Close(f.t, other);
}

// The page, its right and bottom edges and what lies beyond them, scrolled
// to its far corner.
TEST(ReportWindow, ThePageEdgeShowsWhereThePageEnds) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    struct Case {
        int columns, lines, pages;
    };
    // The full default page and a small three-page one, whose bottom edge falls after 30 lines.
    for (const Case& c : {Case{80, 60, 1}, Case{40, 10, 3}}) {
        ReportLayout& layout = f.doc->Layout();
        layout.ClearItems();
        layout.PageSize(c.columns, c.lines);
        layout.Pages(c.pages);
        // A two-character item in the last two columns of the last line, so the scroll to the
        // bottom must show the far corner.
        Add(f.doc, c.lines * c.pages - 1, c.columns - 2, "YZ");
        f.view->Grid()->Scroll(0, 100000);
        const wxImage shot = Shot(f.view);
        // The edge is looked for 3 pixels right of the first column past the page and 2 pixels
        // below the first line past the last page.
        const int right = f.view->ColumnToPixel(c.columns) + 3;
        const int bottom = f.view->LineToPixel(c.lines * c.pages) + 2;
        ASSERT_LT(right + 8, shot.GetWidth()) << c.columns;
        ASSERT_LT(bottom + 8, shot.GetHeight()) << c.lines;
        // The sample points sit 60 pixels left and 40 above the corner, away from the item. Each
        // edge reads page colour 8 pixels inside, frame colour on the edge, and not page colour 8
        // pixels beyond.
        const int y = bottom - 40, x = right - 60;
        EXPECT_TRUE(Is(shot, right - 8, y, PageColour())) << c.columns;
        EXPECT_TRUE(Is(shot, right, y, FrameColour())) << c.columns;
        EXPECT_FALSE(Is(shot, right + 8, y, PageColour())) << c.columns;
        EXPECT_TRUE(Is(shot, x, bottom - 8, PageColour())) << c.lines;
        EXPECT_TRUE(Is(shot, x, bottom, FrameColour())) << c.lines;
        EXPECT_FALSE(Is(shot, x, bottom + 8, PageColour())) << c.lines;
        // The last cells' item lies inside.
        EXPECT_TRUE(Inked(shot, f.view->ItemRect(*f.doc->Layout().Items().back())));
    }
}

// Share of the pixels of r in a colour.
double Share(const wxImage& image, const wxRect& r, const wxColour& colour) {
    int n = 0;
    for (int y = r.GetTop(); y <= r.GetBottom(); ++y)
        for (int x = r.GetLeft(); x <= r.GetRight(); ++x) n += Is(image, x, y, colour);
    // Pixels of r outside the image never match, and count against the share.
    return static_cast<double>(n) / (r.width * r.height);
}

TEST(ReportWindow, TheMouseActsOnTheItemUnderIt) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    CacheItem* left = Add(f.doc, 1, 2, "LEFT");
    CacheItem* right = Add(f.doc, 1, 10, "RIGHT");
    ReportGrid* grid = f.view->Grid();
    grid->Scroll(0, 0);
    std::string opened;
    f.view->runItemDialog = [&](CReportItemDlg& dlg) {
        opened = dlg.CaptionCtrl()->GetValue().utf8_string();
        return wxID_CANCEL;
    };
    // Held down, the item shows pressed and takes the focus; let go, its
    // properties open.
    const wxPoint onRight(8 * 12 + 3, 16 + 5);
    SendMouse(grid, wxEVT_LEFT_DOWN, onRight);
    EXPECT_EQ(f.view->FocusedItem(), right);
    // While the button is held, more than a quarter of RIGHT's cells are in the pressed face
    // colour, and no dialog has opened yet.
    EXPECT_GT(Share(Shot(f.view), Cells(1, 10, 5), ReportGrid::kActiveFace), 0.25);
    EXPECT_TRUE(opened.empty());
    SendMouse(grid, wxEVT_LEFT_UP, onRight);
    EXPECT_EQ(opened, "RIGHT");
    EXPECT_EQ(Share(Shot(f.view), Cells(1, 10, 5), ReportGrid::kActiveFace), 0.0);
    // On the page between them nothing opens and the focus stays.
    opened.clear();
    // Column 7 lies between LEFT (2-5) and RIGHT (10-14).
    SendMouse(grid, wxEVT_LEFT_DOWN, {8 * 7 + 3, 16 + 5});
    SendMouse(grid, wxEVT_LEFT_UP, {8 * 7 + 3, 16 + 5});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(f.view->FocusedItem(), right);
    // A double click opens the one under the pointer; moved there, it
    // leaves its old place blank.
    f.view->runItemDialog = [&](CReportItemDlg& dlg) {
        opened = dlg.CaptionCtrl()->GetValue().utf8_string();
        // The item under the pointer already has the focus, and shows it framed, while its dialog
        // runs. The dialog then moves it to typed 5,3, stored as 4,2.
        EXPECT_TRUE(FramedAt(Shot(f.view), Cells(1, 2, 4)));
        return PlaceAt(5, 3)(dlg);
    };
    SendMouse(grid, wxEVT_LEFT_DCLICK, {8 * 3 + 1, 16 + 5});
    EXPECT_EQ(opened, "LEFT");
    EXPECT_EQ(f.view->FocusedItem(), left);
    f.t.Pump();
    grid->Scroll(0, 0);
    EXPECT_EQ(Items(f.doc), (std::vector<std::string>{"1,10:RIGHT", "4,2:LEFT"}));
    EXPECT_FALSE(Inked(Shot(f.view), Cells(1, 2, 4)));
    EXPECT_TRUE(FramedAt(Shot(f.view), Cells(4, 2, 4)));
}

TEST(ReportWindow, SaveLeavesAnUnchangedFileAloneAndNeverOverwritesAnOldOne) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    test::ScratchFolder folder;
    const std::string path = folder.File("daily.tw4rep");
    // Written in the current format, so the document opens unmodified.
    ASSERT_TRUE(SaveReportFile(test::DailyLayout(), path));
    auto* doc = dynamic_cast<CReport*>(f.t.Docs().CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Items(doc), std::vector<std::string>{"1,1:TOTAL"});
    bool asked = false;
    ViewOf(doc)->chooseSavePath = [&](const wxString&) {
        asked = true;
        return wxString();
    };
    const auto stamp = std::filesystem::last_write_time(path);
    ViewOf(doc)->OnFileSave();
    EXPECT_FALSE(asked);
    // An unchanged document saved with Save neither asks for a path nor touches the file, as its
    // write time shows.
    EXPECT_EQ(std::filesystem::last_write_time(path), stamp);
    Close(f.t, doc);

    // An upper-case and a mixed-case extension, each converted on open and so marked modified.
    for (const char* name : {"OLD.RPX", "OLD.Rpx"}) {
        const std::string old = folder.File(name);
        // A file in the older format holding one item.
        const std::vector<uint8_t> bytes = test::OldReportFile({{0, 0, 2, 0, "%s", "HELLO", 0, 0, 0}});
        std::ofstream(old, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        auto* converted = dynamic_cast<CReport*>(f.t.Docs().CreateDocument(wxString::FromUTF8(old), wxDOC_SILENT));
        ASSERT_NE(converted, nullptr) << name;
        EXPECT_TRUE(converted->IsModified());
        wxString proposed;
        ViewOf(converted)->chooseSavePath = [&](const wxString& p) {
            proposed = p;
            return p;
        };
        ViewOf(converted)->OnFileSave();
        // Saving proposes the same name with the current extension in the same folder, and writes
        // there; the old file keeps its bytes and the document takes the new path.
        EXPECT_EQ(proposed.utf8_string(), folder.File("OLD.tw4rep")) << name;
        EXPECT_EQ(test::FileBytes(old), std::string(bytes.begin(), bytes.end())) << name;
        EXPECT_FALSE(converted->IsModified());
        EXPECT_EQ(converted->PathText(), folder.File("OLD.tw4rep"));
        ReportFileLayout back = OpenReportFile(folder.File("OLD.tw4rep"), *converted->GetDictionary());
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.layout->ItemCount(), 1u);
        Close(f.t, converted);
        // Removed so the next case starts without the converted file.
        std::filesystem::remove(folder.File("OLD.tw4rep"));
    }
}

TEST(ReportWindow, OptionsDialog) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    ReportLayout& layout = f.doc->Layout();
    layout.PageSize(132, 60);
    layout.UpdateExtent();
    Add(f.doc, 0, 35, "ABCDEFGHIJ");
    int runs = 0;
    f.view->runOptionsDialog = [&](CReportOptionsDlg& dlg) {
        ++runs;
        // A 132 x 60 page is preset choice 1, whose size fields stay disabled; only choice 2
        // enables them.
        EXPECT_EQ(dlg.PageChoice(), 1);
        EXPECT_TRUE(dlg.PageButton(1)->GetValue());
        EXPECT_FALSE(dlg.ColumnsCtrl()->IsEnabled());
        EXPECT_FALSE(dlg.LinesCtrl()->IsEnabled());
        dlg.ChoosePage(2);
        EXPECT_TRUE(dlg.ColumnsCtrl()->IsEnabled());
        // A letter in the number makes Accept fail and puts the word Invalid into the field.
        dlg.ColumnsCtrl()->ChangeValue("8O");
        EXPECT_FALSE(dlg.Accept());
        EXPECT_EQ(dlg.ColumnsCtrl()->GetValue(), "Invalid");
        dlg.ColumnsCtrl()->ChangeValue("40");
        // Forty columns cannot hold the ten characters at column 35, which reach column 44.
        EXPECT_FALSE(dlg.Accept());
        EXPECT_EQ(f.t.messages.Texts().back(), "New page boundaries won't fit the current report items");
        dlg.ColumnsCtrl()->ChangeValue("100");
        dlg.PagesCtrl()->ChangeValue("3");
        dlg.TitleCtrl()->ChangeValue("Shift");
        dlg.CharacterSetCtrl()->SetSelection(2);
        EXPECT_TRUE(dlg.Accept());
        return wxID_OK;
    };
    f.view->OnOptions();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(layout.GetPageSize(), (ReportSize{100, 60}));
    // The extent is one page wide and three pages of 60 lines tall.
    EXPECT_EQ(layout.GetExtent(), (ReportSize{100, 180}));
    EXPECT_EQ(layout.Title(), "Shift");
    EXPECT_EQ(layout.GetCharacterSet(), 2);
    EXPECT_TRUE(f.doc->IsModified());
    f.view->Grid()->Scroll(0, 0);
    EXPECT_TRUE(Inked(Shot(f.view), Cells(0, 35, 10)));
}

// The slot chosen names the report a pull or a push asks for.
TEST(ReportWindow, PullAndPushNameTheSlot) {
    ReportFixture f;
    ASSERT_TRUE(f.Start());
    RecordingTransferRunner& runner = *f.t.transfers;
    // A config document for the requests to go through; it is closed at the end.
    TestConfigDoc* config = AddStandInConfig(f.t, "127.0.0.29");
    int slot = 2;
    // The hook replaces the slot choice, so the test changes the slot between calls.
    f.doc->chooseSlot = [&] { return slot; };

    f.doc->OnReadAll();
    ASSERT_EQ(runner.requests.size(), 1u);
    EXPECT_EQ(runner.requests[0].kind, TransferKind::ReportBatch2);
    // Slot 2 on a pull asks for ReportBatch2.
    EXPECT_EQ(runner.requests[0].direction, TransferDirection::Pull);

    test::ScratchFolder folder;
    const std::string path = folder.File("slot.tw4rep");
    ViewOf(f.doc)->chooseSavePath = [&](const wxString&) { return wxString::FromUTF8(path); };
    ViewOf(f.doc)->OnFileSave();
    ASSERT_FALSE(f.doc->IsModified());
    // The report was saved first, so the push can send the saved file's path; slot 4 asks for
    // ReportProve.
    slot = 4;
    f.doc->OnDumpAll();
    ASSERT_EQ(runner.requests.size(), 2u);
    EXPECT_EQ(runner.requests[1].kind, TransferKind::ReportProve);
    EXPECT_EQ(runner.requests[1].direction, TransferDirection::Push);
    EXPECT_EQ(runner.requests[1].localPath, path);
    // Cancel in the slot choice hands nothing over.
    slot = -1;
    // A slot of -1 stands for Cancel, and neither call adds a request.
    f.doc->OnReadAll();
    f.doc->OnDumpAll();
    EXPECT_EQ(runner.requests.size(), 2u);
    Close(f.t, config);
}

TEST(ReportWindow, Screenshot) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CReport* doc = NewReport(t);
    ASSERT_NE(doc, nullptr);
    const Dictionary& dict = *doc->GetDictionary();
    // A sample layout whose items carry the caption x; the loop below gives each one readable text
    // by kind.
    doc->Layout() = test::DailyWithData(dict);
    doc->Layout().UpdateExtent();
    for (const auto& i : doc->Layout().Items())
        if (i->caption == "x") i->caption = i->kind == kReportDescription ? "Batch Gross Vol" : "1234567.8";
    // Two text items are added so the picture shows a title and a signature line.
    doc->InsertItemSorted(test::TextItem(0, 30, "SHIFT REPORT"));
    doc->InsertItemSorted(test::TextItem(12, 4, "Signed: ________"));
    doc->UpdateAllViews();
    CMainFrame& f = t.Frame();
    f.SetSize(0, 0, 1100, 600);
    ViewOf(doc)->ChildFrame()->Activate();
    f.SendSizeEvent();
    // The second item in sorted order gets the focus so the picture shows a frame.
    ViewOf(doc)->FocusItem(doc->Layout().Items()[1].get());
    SaveScreenshot(f, "report_window");
    // A second picture taken after scrolling two columns and three lines.
    ViewOf(doc)->Grid()->Scroll(2, 3);
    SaveScreenshot(f, "report_window_scrolled");

    CReportOptionsDlg options(&f, doc->Layout());
    options.Move(100, 100);
    SaveScreenshot(options, "report_options");
    options.Hide();
    ReportItemFields fields;
    fields.kind = kReportDataValue;
    fields.registerId = 0x42103002;
    fields.column_ = dict.FindColumnInfo(0x42103002);
    // When the dictionary has no column info for the register, the format is left empty.
    fields.format = fields.column_ ? fields.column_->printFormat : "";
    // The dialogs are built directly, not through the view's commands, so each can be placed and
    // pictured without running modally.
    CReportItemDlg item(&f, ViewOf(doc)->Choice(), dict, doc->Layout(), nullptr, fields);
    item.Move(100, 100);
    SaveScreenshot(item, "report_item");
    item.Hide();
    CReportItemAdvancedDlg advanced(&f, ViewOf(doc)->Choice(), dict, fields);
    advanced.Move(100, 100);
    SaveScreenshot(advanced, "report_item_advanced");
    advanced.Hide();
    CReportParamBrowseDlg browse(&f, ViewOf(doc)->Choice(), dict, fields.column_, 2, 1, false);
    browse.Move(100, 100);
    SaveScreenshot(browse, "report_data_item");
    browse.Hide();
    Close(t, doc);
}

}  // namespace
