// The driver database window, its card and HID dialogs, driven through
// their handlers under a display.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DocumentTestSupport.h"
#include "FrameTestApp.h"
#include "RibbonState.h"
#include "PrintDialogWatch.h"
#include "Screenshot.h"
#include "driverdb/CardList.h"
#include "driverdb/DriverDbFile.h"
#include "driverdb/HidCardData.h"
#include "driverdb/ui/CDriverDBDoc.h"
#include "driverdb/ui/CDriverDBEditDlg.h"
#include "driverdb/ui/CDriverDBPrintout.h"
#include "driverdb/ui/CDriverDBView.h"
#include "driverdb/ui/CHIDFormatDlg.h"
#include "document/AuxTransfer.h"
#include "resources/CommandIds.h"
#include "base/ui/CFindDialog.h"
#include "base/ui/CMDIChildFrame.h"
#include "frame/ui/CMainFrame.h"

using namespace ferrolyn;

namespace {

// Dispatches the new-driver-database command, pumps events, and returns the newest document only
// when exactly one was added; otherwise null, which each test asserts against.
CDriverDBDoc* NewDriverDb(FrameTestApp& t) {
    const size_t before = t.Docs().GetDocumentsVector().size();
    t.Frame().DispatchCommand(ID_NEW_DRIVERDB);
    t.Pump();
    auto docs = t.Docs().GetDocumentsVector();
    if (docs.size() != before + 1) return nullptr;
    return dynamic_cast<CDriverDBDoc*>(docs.back());
}

CDriverDBView* ViewOf(CDriverDBDoc* doc) { return dynamic_cast<CDriverDBView*>(doc->GetFirstView()); }

// Clearing the modified flag first keeps the close from prompting to save; the true argument
// forces the close, and the pump runs the queued events.
void Close(FrameTestApp& t, wxDocument* doc) {
    doc->Modify(false);
    t.Docs().CloseDocument(doc, true);
    t.Pump();
}

// Queries the frame's state for ID_EDIT_CLEAR before reading status pane 1, whose text the tests
// compare, such as "0 cards" or "Card 1 of 1".
std::string Pane1(FrameTestApp& t) {
    ShownEnabled(t.Frame(), ID_EDIT_CLEAR);
    return t.Frame().GetPaneText(1).utf8_string();
}

// Whether the dialog's keyboard focus is on the control, as the dialog holds
// it: another test's window on the shared display may be the active one.
bool HoldsFocus(wxWindow& dialog, wxWindow* control) {
    // Asks GTK for the dialog window's own focus widget rather than the active window; no focus
    // widget counts as false.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog.GetHandle()));
    return focus && focus == control->GetHandle();
}

// Replaces every card with count numbered cards and refreshes the views; i = 3 gives
// EncodeCardData(7, 3) followed by ",,0001,f3,,", so each card has facility 7 and card number i.
void Fill(CDriverDBDoc* doc, size_t count) {
    doc->Cards().clear();
    for (size_t i = 0; i < count; ++i)
        doc->Cards().push_back(CardRecord::FromText(EncodeCardData(7, static_cast<int>(i)) + ",,0001,f" +
                                                    std::to_string(i) + ",,"));
    doc->UpdateAllViews();
}

TEST(DriverDbWindow, AddingACardThroughTheDialog) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CDriverDBDoc* doc = NewDriverDb(t);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetCardCount(), 0u);
    CDriverDBView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    // With no cards the list still has one row, the new-card row.
    EXPECT_EQ(view->List()->GetItemCount(), 1);
    EXPECT_EQ(Pane1(t), "0 cards");

    int runs = 0;
    // The hook stands in for running the dialog modally; its return is taken as the dialog's
    // result.
    view->runEditDialog = [&](CDriverDBEditDlg& dlg) {
        ++runs;
        EXPECT_EQ(dlg.PinCtrl()->GetValue(), "0000");
        EXPECT_EQ(dlg.CardDataCtrl()->GetValue(), "");
        // Empty card data: the HID dialog opens on 002070000.
        dlg.runHidDialog = [](CHIDFormatDlg& hid) {
            EXPECT_EQ(hid.FacilityCtrl()->GetValue(), "7");
            EXPECT_EQ(hid.CardCtrl()->GetValue(), "0");
            EXPECT_EQ(hid.HeaderCtrl()->GetValue(), "3");
            hid.FacilityCtrl()->ChangeValue("100");
            hid.CardCtrl()->ChangeValue("12345");
            return hid.Accept() ? wxID_OK : wxID_CANCEL;
        };
        dlg.EnterHidFormat();
        // 100 and 12345 come back as 64 and 3039 in hex after header 3.
        EXPECT_EQ(dlg.CardDataCtrl()->GetValue(), "003643039");
        dlg.PinCtrl()->ChangeValue("7");
        dlg.Field1Ctrl()->ChangeValue("Bay, 3");
        EXPECT_FALSE(dlg.Accept());  // the comma is refused, the dialog stays
        dlg.Field1Ctrl()->ChangeValue("Bay 3");
        return dlg.Accept() ? wxID_OK : wxID_CANCEL;
    };
    view->List()->SetFocus();
    // Activating row 0, the new-card row here, opens the card dialog through the hook.
    wxListEvent enter(wxEVT_LIST_ITEM_ACTIVATED, view->List()->GetId());
    enter.m_itemIndex = 0;
    view->List()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(doc->GetCardCount(), 1u);
    // PIN "7" is stored padded to "0007".
    EXPECT_EQ(doc->Cards()[0], (CardRecord{"003643039", "12345", "0007", "Bay 3", "", ""}));
    // Only the comma refusal was reported; the HID dialog raised nothing.
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"Fields cannot contain ',' or '|'."});
    // The refill focuses the new-card row.
    EXPECT_EQ(view->FocusedRow(), std::optional<size_t>(1));
    EXPECT_EQ(Pane1(t), "1 cards");
    // Selecting a card row switches the status pane from the card count to that card's position.
    view->SelectRow(0);
    EXPECT_EQ(Pane1(t), "Card 1 of 1");
    EXPECT_EQ(view->List()->GetItemText(0, 1), "12345");

    // Find: a match is selected and focused; past the last card, "Text Not Found".
    view->OnEditFind();
    ASSERT_NE(view->FindDialog(), nullptr);
    view->FindDialog()->SearchBox()->SetValue("Bay 3");
    view->FindDialog()->PressFind();
    t.Pump();
    EXPECT_EQ(view->FocusedRow(), std::optional<size_t>(0));
    view->FindDialog()->PressFindNext();
    t.Pump();
    EXPECT_EQ(t.messages.Texts().back(), "Text Not Found");

    // Cancel still marks the document modified; the PIN reopens padded.
    doc->Modify(false);
    view->runEditDialog = [](CDriverDBEditDlg& dlg) {
        EXPECT_EQ(dlg.PinCtrl()->GetValue(), "0007");
        return wxID_CANCEL;
    };
    // EditCard reports true even when the dialog is cancelled.
    EXPECT_TRUE(view->EditCard(0));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->Cards()[0].pin, "0007");
    Close(t, doc);
}

// A facility code or card number beyond its range is refused at its field,
// as typed, and the dialog stays open; the card gets the numbers only once
// both fit.
TEST(DriverDbWindow, HidFieldsBeyondTheirRangeAreRefusedAtTheField) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    CDriverDBDoc* doc = NewDriverDb(t);
    ASSERT_NE(doc, nullptr);
    CDriverDBView* view = ViewOf(doc);
    int hidDialogs = 0;
    view->runEditDialog = [&](CDriverDBEditDlg& dlg) {
        dlg.runHidDialog = [&](CHIDFormatDlg& hid) {
            ++hidDialogs;
            // Only a window on the screen holds a focus.
            hid.Show();
            t.Pump();
            struct Step {
                const char* facility;
                const char* card;
                wxTextCtrl* refusedAt;
                const char* message;
            };
            // First only the facility is beyond its range, then only the card, then both fit; 7000
            // is within 65535, so the first refusal is the facility's alone.
            const Step steps[] = {
                {"300", "7000", hid.FacilityCtrl(), "Please enter an integer between 0 and 255."},
                {"30", "70000", hid.CardCtrl(), "Please enter an integer between 0 and 65535."},
                {"30", "7000", nullptr, ""},
            };
            for (const Step& step : steps) {
                t.messages.Clear();
                hid.FacilityCtrl()->ChangeValue(step.facility);
                hid.CardCtrl()->ChangeValue(step.card);
                const bool accepted = hid.Accept();
                t.Pump();
                // Accept succeeds exactly when no field is expected to refuse; the loop stops
                // there.
                EXPECT_EQ(accepted, step.refusedAt == nullptr) << step.facility << " " << step.card;
                if (accepted) break;
                EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{step.message});
                // The refused field holds the focus with its whole text selected.
                EXPECT_TRUE(HoldsFocus(hid, step.refusedAt)) << step.message;
                EXPECT_EQ(step.refusedAt->GetStringSelection(), step.refusedAt->GetValue());
                // The typed values stay as they were, neither clamped nor wrapped.
                EXPECT_EQ(hid.FacilityCtrl()->GetValue(), step.facility);
                EXPECT_EQ(hid.CardCtrl()->GetValue(), step.card);
                EXPECT_TRUE(hid.IsShown());
                // CardData still holds the data the dialog opened with, untouched by the refused
                // attempts.
                EXPECT_EQ(hid.CardData(), "002070000");
            }
            hid.Hide();
            return wxID_OK;
        };
        dlg.EnterHidFormat();
        // 30 and 7000 are 1E and 1B58 in hex, after header 3.
        EXPECT_EQ(dlg.CardDataCtrl()->GetValue(), "0031E1B58");
        return dlg.Accept() ? wxID_OK : wxID_CANCEL;
    };
    view->List()->SetFocus();
    wxListEvent enter(wxEVT_LIST_ITEM_ACTIVATED, view->List()->GetId());
    enter.m_itemIndex = 0;
    view->List()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(hidDialogs, 1);
    ASSERT_EQ(doc->GetCardCount(), 1u);
    // One card plus the new-card row.
    EXPECT_EQ(view->List()->GetItemCount(), 2);
    EXPECT_EQ(view->List()->GetItemText(0, 0), "0031E1B58");
    EXPECT_EQ(view->List()->GetItemText(0, 1), "7000");

    const std::string path = folder.File("hid.tw4ddb");
    // The hook returns a fixed path in place of a save dialog.
    view->chooseSavePath = [&](const wxString&) { return wxString::FromUTF8(path); };
    view->OnFileSave();
    ASSERT_FALSE(doc->IsModified());
    std::vector<CardRecord> saved;
    std::string error;
    ASSERT_TRUE(LoadDriverDb(path, saved, error)) << error;
    // The card keeps the dialog's opening PIN, 0000.
    EXPECT_EQ(saved, (std::vector<CardRecord>{{"0031E1B58", "7000", "0000", "", "", ""}}));
    Close(t, doc);
}

// The HID dialog's Help asks the program's help, past the card dialog that
// opened it; the print dialog offers no page numbers but a Selection, which
// prints every card too.
TEST(DriverDbWindow, HidHelpAndThePrintDialog) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CDriverDBDoc* doc = NewDriverDb(t);
    ASSERT_NE(doc, nullptr);
    CDriverDBView* view = ViewOf(doc);
    int helps = 0;
    // Counts help commands that reach the main frame; Skip lets any other handler still run.
    t.Frame().Bind(wxEVT_MENU, [&](wxCommandEvent& e) { ++helps, e.Skip(); }, ID_HELP);
    view->runEditDialog = [&](CDriverDBEditDlg& dlg) {
        dlg.runHidDialog = [&](CHIDFormatDlg& hid) {
            auto* help = dynamic_cast<wxButton*>(hid.FindWindow(wxID_HELP));
            EXPECT_NE(help, nullptr);
            // Without the button the hook ends early rather than use a null pointer.
            if (!help) return wxID_CANCEL;
            EXPECT_TRUE(help->IsShown());
            EXPECT_EQ(help->GetLabelText(), "Help");
            wxCommandEvent click(wxEVT_BUTTON, wxID_HELP);
            click.SetEventObject(help);
            // The click goes through the button's own handler; a count of 1 at the frame shows the
            // request passed beyond both dialogs.
            help->GetEventHandler()->ProcessEvent(click);
            return wxID_CANCEL;
        };
        dlg.EnterHidFormat();
        return wxID_CANCEL;
    };
    // With no cards, row 0 is the new-card row, so this opens the dialog for a new card.
    view->EditCard(0);
    EXPECT_EQ(helps, 1);

    Fill(doc, 3);
    ViewOf(doc)->ChildFrame()->Activate();
    t.Pump();
    // ShownRanges runs the print command and reports which range choices the print dialog offered.
    const test::RangeShown shown = test::ShownRanges([&] { t.Frame().DispatchCommand(ID_FILE_PRINT); });
    ASSERT_TRUE(shown.shown);
    EXPECT_TRUE(shown.allPages);
    EXPECT_FALSE(shown.pageRange);
    EXPECT_TRUE(shown.selection);
    Close(t, doc);
}

TEST(DriverDbWindow, CopyPasteSaveAndReopen) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    CDriverDBDoc* a = NewDriverDb(t);
    ASSERT_NE(a, nullptr);
    a->Cards() = {CardRecord::FromText("002070001,1,1234,John,,Bay 3"), CardRecord::FromText("1A2B,0,0042,,x,")};
    a->UpdateAllViews();
    CDriverDBView* va = ViewOf(a);
    va->List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    va->List()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    va->OnEditCopy();
    // No message means both cards went into the block.
    ASSERT_TRUE(t.messages.Texts().empty());

    CDriverDBDoc* b = NewDriverDb(t);
    ASSERT_NE(b, nullptr);
    CDriverDBView* vb = ViewOf(b);
    // Cleared so the paste alone is seen to mark the document.
    b->Modify(false);
    vb->OnEditPaste();
    ASSERT_EQ(b->GetCardCount(), 2u);
    EXPECT_EQ(b->Cards()[1].field2, "x");
    EXPECT_TRUE(b->IsModified());
    // The same cards once more: both are duplicates.
    vb->SelectRow(2);
    vb->OnEditPaste();
    EXPECT_EQ(t.messages.Texts().back(), "There were 2 duplicate records skipped while pasting.");

    // A card the block cannot carry is neither copied nor cut.
    b->Cards().push_back({"FF", "", "0001", "a,b", "", ""});
    b->UpdateAllViews();
    vb->SelectRow(2);
    // The whole cut is refused: the card stays and a message explains.
    vb->OnEditCut();
    EXPECT_EQ(t.messages.Texts().back(), "A selected card holds ',' or '|' and cannot be copied.");
    ASSERT_EQ(b->GetCardCount(), 3u);
    // Removed again before saving; the reopen below compares against the cards present at save.
    b->Cards().pop_back();
    b->UpdateAllViews();

    const std::string path = folder.File("pasted.tw4ddb");
    vb->chooseSavePath = [&](const wxString&) { return wxString::FromUTF8(path); };
    vb->OnFileSave();
    EXPECT_FALSE(b->IsModified());
    const std::vector<CardRecord> saved = b->Cards();
    Close(t, b);
    // Reopened through the document manager without prompts, as opening a file would.
    wxDocument* reopened = t.Docs().CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
    auto* c = dynamic_cast<CDriverDBDoc*>(reopened);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Cards(), saved);
    EXPECT_EQ(c->Cards()[0].hidNum, "1");  // 002070001 decodes to card 1
    EXPECT_FALSE(c->IsModified());
    Close(t, c);
    Close(t, a);
}

TEST(DriverDbWindow, LimitsDeleteAndPrint) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CDriverDBDoc* doc = NewDriverDb(t);
    ASSERT_NE(doc, nullptr);
    CDriverDBView* view = ViewOf(doc);

    // At the limit, the new-card row at index kMaxCards is refused before any dialog runs, with
    // kMaxCardsText shown.
    Fill(doc, kMaxCards);
    int dialogs = 0;
    view->runEditDialog = [&](CDriverDBEditDlg&) { return ++dialogs, wxID_CANCEL; };
    EXPECT_FALSE(view->EditCard(kMaxCards));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(t.messages.Texts().back(), kMaxCardsText);

    // Three cards and the new-card row: three go, one beep.
    int beeps = 0;
    view->beep = [&] { ++beeps; };
    Fill(doc, 5);
    // Rows 0, 2 and 4 are cards and row 5 is the new-card row, so five cards become two.
    for (long row : {0, 2, 4, 5}) view->List()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    view->OnEditClear();
    EXPECT_EQ(doc->GetCardCount(), 2u);
    EXPECT_EQ(beeps, 1);

    Fill(doc, 10000);
    // Every tenth row of 10000, rows 0 to 9990: 1000 go, and the two-second limit bounds the cost
    // of a large deletion.
    for (long row = 0; row < 1000; ++row)
        view->List()->SetItemState(row * 10, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    const auto start = std::chrono::steady_clock::now();
    view->OnEditClear();
    t.Pump();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(doc->GetCardCount(), 9000u);
    EXPECT_LT(seconds, 2.0);

    Fill(doc, 120);
    // The printout is laid out on an 850 by 1100 memory bitmap with no printer involved, and 120
    // cards fill three pages.
    std::unique_ptr<wxPrintout> printout(view->OnCreatePrintout());
    auto* cards = dynamic_cast<CDriverDBPrintout*>(printout.get());
    ASSERT_NE(cards, nullptr);
    wxBitmap page(850, 1100);
    wxMemoryDC dc(page);
    cards->Layout(dc);
    EXPECT_EQ(cards->GetPageCount(), 3);
    Close(t, doc);
}

TEST(DriverDbWindow, OldFileOpensModifiedAndSavesUnderANewName) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    const std::string old = folder.File("Site.3Db");
    // Two lines in comma text, the same as the first two lines of the import fuzz text.
    std::ofstream(old, std::ios::binary) << "ABC123,John,Smith,,12,4660\r\n,,7F00,a,b,c,123,5\r\n";
    auto* doc = dynamic_cast<CDriverDBDoc*>(t.Docs().CreateDocument(wxString::FromUTF8(old), wxDOC_SILENT));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetCardCount(), 2u);
    // An imported file opens already modified.
    EXPECT_TRUE(doc->IsModified());
    // The refill shows the HID number of the raw data, not the file's.
    EXPECT_EQ(doc->Cards()[0].hidNum, "3");  // "ABC123" from its sixth character
    // PIN 123 is padded to 0123.
    EXPECT_EQ(doc->Cards()[1].pin, "0123");

    // Closing asks; Cancel keeps it open.
    t.messages.Answer(IDCANCEL);
    EXPECT_FALSE(doc->OnSaveModified());
    EXPECT_EQ(t.messages.Texts().back(), "Save changes to Site.3Db?");
    // Save never writes over the old file: it asks for a name without ".3Db".
    wxString proposed;
    // Records the proposed path and accepts it unchanged.
    ViewOf(doc)->chooseSavePath = [&](const wxString& p) {
        proposed = p;
        return p;
    };
    // The old file's bytes are kept to show the save left it alone.
    const std::string before = test::FileBytes(old);
    ViewOf(doc)->OnFileSave();
    // The whole new name: the save dialog adds no extension of its own.
    EXPECT_EQ(proposed.utf8_string(), folder.File("Site.tw4ddb"));
    EXPECT_EQ(test::FileBytes(old), before);
    EXPECT_FALSE(doc->IsModified());
    // The document now names the new file.
    EXPECT_EQ(doc->PathText(), folder.File("Site.tw4ddb"));
    std::vector<CardRecord> saved;
    std::string error;
    // The saved file reloads to exactly the cards held by the document.
    ASSERT_TRUE(LoadDriverDb(folder.File("Site.tw4ddb"), saved, error)) << error;
    EXPECT_EQ(saved, doc->Cards());
    Close(t, doc);
}

TEST(DriverDbWindow, Screenshot) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CDriverDBDoc* doc = NewDriverDb(t);
    ASSERT_NE(doc, nullptr);
    doc->Cards() = {CardRecord::FromText("002070001,,1234,John Miller,Haulage North,Bay 3"),
                    CardRecord::FromText("003643039,,0042,Ann Ortiz,,Bay 1"),
                    CardRecord::FromText("1A2B,,0007,Depot card,spare,")};
    doc->UpdateAllViews();
    CMainFrame& f = t.Frame();
    // A fixed frame size and a size event give the capture the same layout on each run.
    f.SetSize(0, 0, 1100, 600);
    ViewOf(doc)->ChildFrame()->Activate();
    f.SendSizeEvent();
    // Pane1 is called for its query of the frame's command state before the capture.
    Pane1(t);
    SaveScreenshot(f, "driverdb_window");
    Close(t, doc);
}

}  // namespace
