// The equation window, its line and options dialogs and the document's
// commands, driven through their handlers under a display.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DocumentTestSupport.h"
#include "EquationTestSupport.h"
#include "FrameTestApp.h"
#include "Screenshot.h"
#include "RibbonState.h"
#include "Sha256.h"
#include "FileServerBench.h"
#include "TransferDialogWait.h"
#include "document/AuxTransfer.h"
#include "equations/EquationClip.h"
#include "equations/EquationEdit.h"
#include "equations/EquationFile.h"
#include "equations/ui/CEquationDlg.h"
#include "equations/ui/CEquationDoc.h"
#include "equations/ui/CEquationOptionsDlg.h"
#include "equations/ui/CEquationView.h"
#include "model/Dictionary.h"
#include "model/Param.h"
#include "reports/DataItemOffsets.h"
#include "reports/DataItemChoice.h"
#include "reports/ui/CReportParamBrowseDlg.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "base/ui/CMDIChildFrame.h"
#include "frame/ui/CMainFrame.h"
#include "base/Startup.h"
#include "frame/ui/CFerrolynApp.h"
#include "base/ui/ClipboardBlock.h"
#include "sim/Simulator.h"
#include "transfer/ui/FileTransferRunner.h"
#include "base/ui/CLinePrintout.h"

using namespace ferrolyn;
using ferrolyn::test::MakeLine;
using ferrolyn::test::PumpsSet;

namespace {

// Sends the frame's New command and returns the one document it added. Returns null if the count
// did not grow by exactly one or the new document is not an equation set.
CEquationDoc* NewEquationSet(FrameTestApp& t) {
    const size_t before = t.Docs().GetDocumentsVector().size();
    t.Frame().DispatchCommand(ID_NEW_EQUATIONSET);
    t.Pump();
    auto docs = t.Docs().GetDocumentsVector();
    if (docs.size() != before + 1) return nullptr;
    return dynamic_cast<CEquationDoc*>(docs.back());
}

CEquationDoc* Open(FrameTestApp& t, const std::string& path) {
    // wxDOC_SILENT keeps the document manager from adding its own error box, so the messages a
    // test sees are the document's own. A failed open returns null.
    return dynamic_cast<CEquationDoc*>(t.Docs().CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT));
}

CEquationView* ViewOf(CEquationDoc* doc) { return dynamic_cast<CEquationView*>(doc->GetFirstView()); }

void Close(FrameTestApp& t, wxDocument* doc) {
    // The modified flag is cleared first so that closing does not stop to ask about saving.
    doc->Modify(false);
    t.Docs().CloseDocument(doc, true);
    t.Pump();
}

void Show(CEquationDoc* doc, const EquationSet& set) {
    // Replaces the document's set wholesale and has every view rebuild its list from it.
    doc->Set() = set;
    doc->UpdateAllViews();
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Target numbers in list order, comment lines included, so a test can check order and position
// after inserts, moves and pastes.
std::vector<int> Targets(const CEquationDoc* doc) {
    std::vector<int> out;
    for (const CEquation& line : doc->Set().Lines()) out.push_back(line.target);
    return out;
}

// The golden set with a line whose temporary no line assigns.
EquationSet PumpsWithUndefined() {
    EquationSet set = PumpsSet();
    set.Append(MakeLine(1, 4, {{2.0, 6, 0}}));  // USERBOOL4 = TEMPBOOL2
    return set;
}

// The dialog typed into and confirmed as the user would.
int Type(CEquationDlg& dlg, const std::string& expression) {
    // ChangeValue sets the text without sending a text event. Accept then decides, and its result
    // is turned into the id a modal run would return.
    dlg.ExpressionCtrl()->ChangeValue(wxString::FromUTF8(expression));
    return dlg.Accept() ? wxID_OK : wxID_CANCEL;
}

TEST(EquationWindow, InsertEditDeleteAndMove) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CEquationDoc* doc = NewEquationSet(t);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsModified());
    CEquationView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->List()->GetItemCount(), 0);

    // A new line starts as TEMPBOOL1 = 0 and goes first without a selection.
    view->runLineDialog = [](CEquationDlg& dlg) {
        EXPECT_EQ(dlg.TargetCtrl()->GetSelection(), 0);
        EXPECT_EQ(dlg.IndexCtrl()->GetValue(), "1");
        EXPECT_EQ(dlg.ExpressionCtrl()->GetValue(), "0");
        EXPECT_EQ(dlg.PreviewCtrl()->GetLabel(), "TEMPBOOL1 = 0");
        // Typed in lower case; the row below shows it upper case and with the target in front.
        return Type(dlg, "userbool5 and true");
    };
    view->OnInsert();
    ASSERT_EQ(doc->Set().Lines().size(), 1u);
    EXPECT_EQ(view->RowTexts(), std::vector<std::string>{"TEMPBOOL1 = USERBOOL5 AND TRUE"});
    EXPECT_EQ(view->SelectedRow(), std::optional<size_t>(0));
    view->runLineDialog = [](CEquationDlg& dlg) {
        // Entry 99 is the comment target. The typed words get the ";  " prefix, and the line goes
        // after the selected one.
        dlg.TargetCtrl()->SetSelection(99);
        dlg.OnTargetChanged();
        return Type(dlg, "end of pumps");
    };
    view->OnInsert();  // after the selected first line
    EXPECT_EQ(view->RowTexts(), (std::vector<std::string>{"TEMPBOOL1 = USERBOOL5 AND TRUE", ";  end of pumps"}));
    EXPECT_EQ(Targets(doc), (std::vector<int>{0, 99}));

    // Cancel adds nothing.
    view->runLineDialog = [](CEquationDlg&) { return wxID_CANCEL; };
    view->OnInsert();
    EXPECT_EQ(doc->Set().Lines().size(), 2u);

    // Edit works on a copy: Cancel leaves the line, OK copies it back.
    doc->Modify(false);
    view->SelectRow(0);
    const CEquation before = doc->Set().Lines()[0];
    view->runLineDialog = [](CEquationDlg& dlg) {
        Type(dlg, "FALSE");
        return wxID_CANCEL;
    };
    view->OnEditLine();
    EXPECT_EQ(doc->Set().Lines()[0], before);
    EXPECT_FALSE(doc->IsModified());
    view->runLineDialog = [](CEquationDlg& dlg) {
        // The disable box goes into the line's disabled field. The row text shows no sign of it.
        dlg.DisableCtrl()->SetValue(true);
        return Type(dlg, "FALSE");
    };
    view->OnEditLine();
    EXPECT_EQ(doc->Set().Lines()[0].GetExpressionText(), "FALSE");
    EXPECT_EQ(doc->Set().Lines()[0].disabled, 1);
    EXPECT_EQ(view->RowTexts()[0], "TEMPBOOL1 = FALSE");
    EXPECT_TRUE(doc->IsModified());

    // Move up on the first and down on the last do nothing; a move keeps
    // list, document and selection together.
    view->SelectRow(0);
    // The first line cannot move up, so nothing changes. Moving it down swaps it with the comment,
    // and the selection follows it to row 1.
    view->OnMoveUp();
    EXPECT_EQ(Targets(doc), (std::vector<int>{0, 99}));
    view->OnMoveDown();
    EXPECT_EQ(Targets(doc), (std::vector<int>{99, 0}));
    EXPECT_EQ(view->RowTexts(), (std::vector<std::string>{";  end of pumps", "TEMPBOOL1 = FALSE"}));
    EXPECT_EQ(view->SelectedRow(), std::optional<size_t>(1));
    view->OnMoveDown();
    EXPECT_EQ(Targets(doc), (std::vector<int>{99, 0}));

    // Delete while busy, and with no selection, does nothing.
    {
        // While the guard lives, delete and insert are refused and copy is shown disabled. Both
        // lines must still be there afterwards.
        BusyGuard busy;
        view->OnEditClear();
        view->OnInsert();
        EXPECT_FALSE(ShownEnabled(t.Frame(), ID_EDIT_COPY));
    }
    EXPECT_EQ(doc->Set().Lines().size(), 2u);
    // Deselecting row 1 leaves no row selected, so delete has nothing to act on.
    view->List()->SetItemState(1, 0, wxLIST_STATE_SELECTED);
    ASSERT_FALSE(view->SelectedRow().has_value());
    view->OnEditClear();
    EXPECT_EQ(doc->Set().Lines().size(), 2u);
    view->SelectRow(0);
    // Row 0 is now the comment, so deleting it leaves only the TEMPBOOL1 line.
    view->OnEditClear();
    EXPECT_EQ(Targets(doc), std::vector<int>{0});
    EXPECT_EQ(view->RowTexts(), std::vector<std::string>{"TEMPBOOL1 = FALSE"});

    // Options: name and option go to the document on OK.
    doc->Modify(false);
    view->runOptionsDialog = [](CEquationOptionsDlg& dlg) {
        // A new set has an empty name.
        EXPECT_EQ(dlg.NameCtrl()->GetValue(), "");
        dlg.NameCtrl()->ChangeValue("Bay pumps");
        dlg.DisableAllCtrl()->SetValue(true);
        return wxID_OK;
    };
    view->OnDocOptions();
    EXPECT_EQ(doc->Set().Name(), "Bay pumps");
    EXPECT_TRUE(doc->Set().DisableAllInitially());
    EXPECT_TRUE(doc->IsModified());
    Close(t, doc);
}

TEST(EquationWindow, CommandStatesAndDoubleClick) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CEquationDoc* doc = NewEquationSet(t);
    ASSERT_NE(doc, nullptr);
    Show(doc, PumpsSet());
    CEquationView* view = ViewOf(doc);
    // Activating the child frame and pumping makes the main frame route commands and update states
    // through this view.
    view->ChildFrame()->Activate();
    t.Pump();
    CMainFrame& f = t.Frame();
    // The ribbon's buttons, and the view's own commands that the keyboard
    // and the list's double click send.
    for (int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_MOVEUP, ID_EDIT_MOVEDOWN}) EXPECT_FALSE(ShownEnabled(f, id)) << id;
    // Without a selection the line commands are off. Insert stays on, and delete is shown on, but
    // delete does nothing without a selection.
    for (int id : {ID_EDIT_LINE, ID_EQUATION_EDIT}) EXPECT_FALSE(f.IsCommandEnabled(id)) << id;
    EXPECT_TRUE(ShownEnabled(f, ID_INSERT));
    EXPECT_TRUE(ShownEnabled(f, ID_EDIT_CLEAR));
    EXPECT_FALSE(f.IsCommandEnabled(ID_WINDOW_NEW));
    // Row 1 is the TEMPBOOL1 line, the first that is not a comment.
    view->SelectRow(1);
    for (int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_MOVEUP, ID_EDIT_MOVEDOWN}) EXPECT_TRUE(ShownEnabled(f, id)) << id;
    for (int id : {ID_EDIT_LINE, ID_EQUATION_EDIT, ID_EQUATION_MOVEUP, ID_EQUATION_SELECTION_2})
        EXPECT_TRUE(f.IsCommandEnabled(id)) << id;
    {
        BusyGuard busy;
        // While busy, commands that change or copy lines are off even with a selection.
        for (int id : {ID_EDIT_COPY, ID_EDIT_PASTE, ID_INSERT}) EXPECT_FALSE(ShownEnabled(f, id)) << id;
        EXPECT_FALSE(f.IsCommandEnabled(ID_EDIT_LINE));
    }

    // A double click (or Enter) on a line posts the edit command.
    int runs = 0;
    view->runLineDialog = [&](CEquationDlg& dlg) {
        ++runs;
        // The stored expression text ends in a blank, and the dialog shows it that way.
        EXPECT_EQ(dlg.ExpressionCtrl()->GetValue(), "USERBOOL5 AND NOT TRUE ");
        return wxID_CANCEL;
    };
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, view->List()->GetId());
    activate.m_itemIndex = 1;
    view->List()->GetEventHandler()->ProcessEvent(activate);
    // The handler posts the command rather than running it, so the test pumps until the hook has
    // run, giving up after 50 rounds.
    for (int i = 0; i < 50 && runs == 0; ++i) t.Pump();
    EXPECT_EQ(runs, 1);
    // The alias ids reach the same handlers.
    EXPECT_TRUE(f.DispatchCommand(ID_EQUATION_EDIT));
    EXPECT_EQ(runs, 2);
    Close(t, doc);
}

TEST(EquationWindow, CopyPasteBetweenDocuments) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CEquationDoc* a = NewEquationSet(t);
    ASSERT_NE(a, nullptr);
    Show(a, PumpsSet());
    CEquationView* va = ViewOf(a);
    va->SelectRow(2);  // USERFLOAT2 = @ref_temperature * 2.5, disabled
    va->OnEditCopy();
    // Copy must show no message box.
    ASSERT_TRUE(t.messages.Texts().empty());

    CEquationDoc* b = NewEquationSet(t);
    ASSERT_NE(b, nullptr);
    CEquationView* vb = ViewOf(b);
    Show(b, PumpsSet());
    b->Modify(false);
    // Item -1 deselects every row. With nothing selected, the paste goes to the top, making 5
    // lines.
    vb->List()->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    vb->OnEditPaste();
    ASSERT_EQ(b->Set().Lines().size(), 5u);
    const CEquation& original = a->Set().Lines()[2];
    const CEquation& pasted = b->Set().Lines()[0];
    EXPECT_EQ(pasted.target, original.target);
    EXPECT_EQ(pasted.index, original.index);
    EXPECT_EQ(pasted.disabled, original.disabled);
    // Every field the line holds arrives unchanged, disabled flag included, and the row reads the
    // same in both windows.
    EXPECT_EQ(pasted.operand, original.operand);
    EXPECT_EQ(pasted.kind, original.kind);
    EXPECT_EQ(pasted.op, original.op);
    EXPECT_EQ(vb->RowTexts()[0], va->RowTexts()[2]);
    EXPECT_TRUE(b->IsModified());
    // With the third selected, the pasted line becomes the fourth.
    vb->SelectRow(2);
    vb->OnEditPaste();
    // After the first paste the rows hold targets 3, 99, 0, 3, 10. Pasting after row 2 (target 0)
    // gives 3, 99, 0, 3, 3, 10, with the new row 3 selected.
    EXPECT_EQ(Targets(b), (std::vector<int>{3, 99, 0, 3, 3, 10}));
    EXPECT_EQ(vb->SelectedRow(), std::optional<size_t>(3));

    // Cut takes the line away after it reached the clipboard.
    vb->SelectRow(5);
    // The cut DIGOUT7 line (target 10) reaches the clipboard before it leaves. Pasting it again
    // puts it at the top.
    vb->OnEditCut();
    EXPECT_EQ(Targets(b), (std::vector<int>{3, 99, 0, 3, 3}));
    vb->OnEditPaste();
    EXPECT_EQ(Targets(b), (std::vector<int>{10, 3, 99, 0, 3, 3}));

    // A short block, or one whose fields a line cannot hold, pastes nothing.
    ClipboardBlock clip(kEquationClipFormatName);
    const EquationClipImage image = EncodeEquationClip(original);
    // Only the first 100 bytes of the block are put on the clipboard.
    ASSERT_TRUE(clip.Put(std::vector<std::uint8_t>(image.begin(), image.begin() + 100)));
    vb->OnEditPaste();
    std::vector<std::uint8_t> bad(image.begin(), image.end());
    bad[8] = 107;
    ASSERT_TRUE(clip.Put(bad));
    vb->OnEditPaste();
    // Both bad blocks were ignored without a message, so the count stays at 6.
    EXPECT_EQ(b->Set().Lines().size(), 6u);
    EXPECT_TRUE(t.messages.Texts().empty());

    // A pasted line that does not validate here shows "?" and keeps its fields.
    const EquationClipImage undefined = EncodeEquationClip(MakeLine(1, 4, {{2.0, 6, 0}}));
    ASSERT_TRUE(clip.Put(std::vector<std::uint8_t>(undefined.begin(), undefined.end())));
    // Pasted after row 5, so it becomes row 6. Its temporary kind survives even though the row
    // cannot be shown.
    vb->SelectRow(5);
    vb->OnEditPaste();
    ASSERT_EQ(b->Set().Lines().size(), 7u);
    EXPECT_EQ(vb->RowTexts()[6], "?");
    EXPECT_EQ(b->Set().Lines()[6].kind[0], kKindTempBool);

    // At 200 lines insert and paste refuse with the message.
    EquationSet full;
    // kMaxEquationLines copies of one line fill the set to the limit.
    for (int i = 0; i < kMaxEquationLines; ++i) full.Append(MakeLine(0, 1, {{1.0, 2, 0}}));
    Show(b, full);
    int dialogs = 0;
    // The hook counts dialogs, so the refusal is seen to come before any dialog opens.
    vb->runLineDialog = [&](CEquationDlg&) { return ++dialogs, wxID_OK; };
    vb->OnInsert();
    vb->OnEditPaste();
    EXPECT_EQ(dialogs, 0);
    // One limit message for insert and one for paste. The set stays at 200 lines.
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>(2, kMaxEquationLinesText));
    EXPECT_EQ(b->Set().Lines().size(), 200u);
    Close(t, b);
    Close(t, a);
}

TEST(EquationWindow, OpenSaveAndReopen) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    // The second golden set adds a fifth line whose temporary is never assigned. That line shows
    // as "?" but must still load and save unchanged.
    for (const EquationSet& golden : {PumpsSet(), PumpsWithUndefined()}) {
        const std::vector<std::uint8_t> bytes = StoreEquationSetBytes(golden);
        const std::string path = folder.File("pumps.tw4equ");
        WriteFile(path, bytes);
        CEquationDoc* doc = Open(t, path);
        ASSERT_NE(doc, nullptr);
        // A freshly opened file is unmodified, and the status bar shows the window ready.
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(t.Frame().GetPaneText(0), "Equations Ready");
        CEquationView* view = ViewOf(doc);
        ASSERT_EQ(view->List()->GetItemCount(), static_cast<long>(golden.Lines().size()));
        EXPECT_EQ(view->RowTexts()[3], "DIGOUT7 = ON IF TEMPBOOL1");
        if (golden.Lines().size() == 5) {
            EXPECT_EQ(view->RowTexts()[4], "?");
        }

        // Not modified: Save writes nothing.
        int asked = 0;
        // Counts any request for a path, so the test can show that saving to the document's own
        // path asks for none.
        view->chooseSavePath = [&](const wxString& p) { return ++asked, p; };
        // Overwritten from outside, so that both saves can be checked against the file's content.
        std::ofstream(path, std::ios::binary) << "sentinel";
        // An unmodified document writes nothing, so the sentinel remains.
        view->OnFileSave();
        EXPECT_EQ(test::FileBytes(path), "sentinel");
        // Modified: written to its own path without a dialog, byte for byte;
        // the sentinel is another program's write, so overwriting it is asked.
        doc->Modify(true);
        t.messages.Clear();
        // The YES is queued in advance for the overwrite question this save will ask.
        t.messages.Answer(IDYES);
        view->OnFileSave();
        EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"pumps.tw4equ has been changed by another program "
                                                                "since it was opened. Overwrite it?"});
        t.messages.Clear();
        EXPECT_EQ(asked, 0);
        EXPECT_FALSE(doc->IsModified());
        // The save reproduces the golden bytes exactly, including the unresolved line of the
        // second set.
        EXPECT_EQ(test::FileBytes(path), std::string(bytes.begin(), bytes.end()));
        Close(t, doc);
    }

    // A missing file and a file of another kind are refused with one message.
    EXPECT_EQ(Open(t, folder.File("none.tw4equ")), nullptr);
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{folder.File("none.tw4equ") + " not found."});
    t.messages.Clear();
    // Content that is not an equation file is refused with exactly one message.
    std::ofstream(folder.File("junk.tw4equ"), std::ios::binary) << "not an equation file at all";
    EXPECT_EQ(Open(t, folder.File("junk.tw4equ")), nullptr);
    EXPECT_EQ(t.messages.Texts().size(), 1u);
}

TEST(EquationWindow, PreviousGenerationFileSavesUnderANewName) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    EquationSet old;
    old.Append(ferrolyn::test::Comment(";  old set"));
    old.Append(MakeLine(82, 0, {{4.0, 2, kTokIf}, {261.0, 5, 0}}));  // alarm 4 in the old layout
    // The mixed-case extension still counts as the previous generation.
    const std::string path = folder.File("OLD.Eqx");
    WriteFile(path, StoreEquationSetBytes(old));
    const std::string before = test::FileBytes(path);
    CEquationDoc* doc = Open(t, path);
    ASSERT_NE(doc, nullptr);
    // Conversion marks the document modified. The alarm's number is now its index and shows in the
    // row text.
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->Set().Lines()[1].index, 4);
    EXPECT_EQ(ViewOf(doc)->RowTexts()[1], "Set User Alarm 4 IF USERBOOL5");

    t.messages.Answer(IDCANCEL);
    // Answering Cancel to the save question keeps the document open and unsaved.
    EXPECT_FALSE(doc->OnSaveModified());
    EXPECT_EQ(t.messages.Texts().back(), "Save changes to OLD.Eqx?");

    // Receives the path the save dialog would suggest, and returns it unchanged as the user's
    // choice.
    wxString proposed;
    ViewOf(doc)->chooseSavePath = [&](const wxString& p) {
        proposed = p;
        return p;
    };
    // Save from the ribbon reaches the view's own Save.
    ViewOf(doc)->ChildFrame()->Activate();
    t.Pump();
    EXPECT_TRUE(t.Frame().DispatchCommand(ID_FILE_SAVE));
    // The suggestion is the same folder and name with the current extension. The old file keeps
    // its bytes, and the document now belongs to the new path.
    EXPECT_EQ(proposed.utf8_string(), folder.File("OLD.tw4equ"));
    EXPECT_EQ(test::FileBytes(path), before);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->PathText(), folder.File("OLD.tw4equ"));
    EquationSet saved;
    const std::string written = test::FileBytes(folder.File("OLD.tw4equ"));
    LoadEquationSetBytes(std::vector<std::uint8_t>(written.begin(), written.end()), saved);
    // The new file holds the converted alarm index, not the old layout.
    EXPECT_EQ(saved.Lines()[1].index, 4);
    Close(t, doc);
}

TEST(EquationWindow, PrintingPagesOf52And56Lines) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CEquationDoc* doc = NewEquationSet(t);
    ASSERT_NE(doc, nullptr);
    EquationSet set;
    // Indices run 1 to 100 and repeat, so all 120 lines are valid.
    for (int i = 0; i < 120; ++i) set.Append(MakeLine(0, 1 + i % 100, {{1.0, 2, 0}}));
    Show(doc, set);
    std::unique_ptr<wxPrintout> printout(ViewOf(doc)->OnCreatePrintout());
    auto* lines = dynamic_cast<CLinePrintout*>(printout.get());
    ASSERT_NE(lines, nullptr);
    // An 850 by 1100 bitmap serves as the page the layout measures against.
    wxBitmap page(850, 1100);
    wxMemoryDC dc(page);
    lines->Layout(dc);
    // The header plus 120 lines make 121 entries, and they fill 53 + 56 + 12, so three pages. The
    // first page gives one of its slots to the header.
    ASSERT_EQ(lines->GetPageCount(), 3);
    int perPage[3] = {};
    for (const CLinePrintout::Line& l : lines->Lines()) ++perPage[l.page - 1];
    EXPECT_EQ(perPage[0], 53);  // the header and 52 lines
    EXPECT_EQ(perPage[1], 56);
    EXPECT_EQ(perPage[2], 12);
    EXPECT_NE(lines->Lines()[0].text.find(" - Printed "), std::string::npos);
    // Entry 1 is the first equation, TEMPBOOL1 with index 1.
    EXPECT_EQ(lines->Lines()[1].text, "TEMPBOOL1 = 1");
    Close(t, doc);
}

// The program's own transfer dialog against a simulated controller's file
// server on its own loopback address, through a configuration document online
// over the network.
std::unique_ptr<sim::Simulator> StartFileServer(FrameTestApp& t, const std::string& address) {
    std::unique_ptr<sim::Simulator> sim = test::StartFileServer(t, address);
    // The configuration is added only when the simulator started. The caller checks for null.
    if (sim) AddStandInConfig(t, address);
    return sim;
}

// Push All of the document, then Pull All into a new document saved as
// pulled; the pulled document, or null.
CEquationDoc* PushAndPull(FrameTestApp& t, CEquationDoc* doc, const std::string& pulled) {
    // The first transfer pushes, and the second pulls into a new document saved at pulled. That
    // document is then found by its file name.
    EXPECT_TRUE(test::TransferThroughTheDialog(t.Frame(), *ViewOf(doc), ID_DUMPALL));
    EXPECT_TRUE(test::TransferThroughTheDialog(t.Frame(), *ViewOf(doc), ID_READALL, pulled));
    for (wxDocument* d : t.Docs().GetDocumentsVector())
        if (d->GetFilename().utf8_string() == pulled) return dynamic_cast<CEquationDoc*>(d);
    return nullptr;
}

// Push All and Pull All through the program's transfer dialog against the
// simulated controller's file server.
TEST(EquationWindow, PushAndPullThroughTheControllersFileServer) {
    FrameTestApp t;
    // The real transfer runner is used, so the dialog's transfers actually reach the simulated
    // server.
    t.realTransferRunner = true;
    ASSERT_TRUE(StartOffline(t));
    // Each test of this kind uses its own loopback address.
    const std::unique_ptr<sim::Simulator> sim = StartFileServer(t, "127.0.46.1");
    ASSERT_NE(sim, nullptr);

    test::ScratchFolder folder;
    const std::string path = folder.File("pumps.tw4equ");
    WriteFile(path, StoreEquationSetBytes(PumpsSet()));
    CEquationDoc* doc = Open(t, path);
    ASSERT_NE(doc, nullptr);
    const std::string pulled = folder.File("pulled.tw4equ");
    CEquationDoc* opened = PushAndPull(t, doc, pulled);
    // One completion message for each transfer.
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>(2, "File transfer complete."));
    ASSERT_TRUE(sim->File("equation.cfg"));
    const std::string sent = *sim->File("equation.cfg");
    // The compiled file on the simulated controller must have exactly this size and hash. Nothing
    // may be written to the local data folder.
    EXPECT_EQ(sent.size(), 351u);
    EXPECT_EQ(test::Sha256Hex(std::vector<std::uint8_t>(sent.begin(), sent.end())),
              "4e5d4628bcf36c6f51303cb882c9b5b73366e7536107b47d52ac2dfafb87d80c");
    EXPECT_FALSE(std::filesystem::exists(DataFolderPath + "equation.cfg"));

    // The pulled set opens as a new document; this one is not changed.
    ASSERT_NE(opened, nullptr);
    // Three lines: the controller file keeps no comment lines, so the comment of the four-line set
    // is gone.
    ASSERT_EQ(opened->Set().Lines().size(), 3u);
    // The controller keeps ON as the byte 1.
    EXPECT_EQ(ViewOf(opened)->RowTexts()[2], "DIGOUT7 = 1 IF TEMPBOOL1");
    EXPECT_EQ(doc->Set().Lines().size(), 4u);
    EXPECT_FALSE(doc->IsModified());
}

// Chooses the column in the data-item dialog with every offset at its last
// instance, as a user would.
int ChooseLastInstance(CReportParamBrowseDlg& browser, const ColumnInfo& table, const ColumnInfo& column) {
    wxTreeCtrl* tree = browser.Tree();
    wxTreeItemIdValue cookie, inner;
    // Walks the top-level items for the table's label and selects the child with the column's
    // display name.
    for (wxTreeItemId t = tree->GetFirstChild(tree->GetRootItem(), cookie); t.IsOk(); t = tree->GetNextSibling(t)) {
        if (tree->GetItemText(t) != wxString::FromUTF8(table.label)) continue;
        for (wxTreeItemId c = tree->GetFirstChild(t, inner); c.IsOk(); c = tree->GetNextSibling(c))
            if (tree->GetItemText(c) == wxString::FromUTF8(column.displayName)) tree->SelectItem(c);
    }
    // Only offset fields the selected column uses are set, each to its highest allowed value.
    for (int k = 0; k < 3; ++k) {
        const OffsetField& field = browser.Offsets().Fields()[static_cast<size_t>(k)];
        if (field.inUse) browser.OffsetCtrl(k)->ChangeValue(wxString::Format("%d", field.maximum));
    }
    // OK only if the browser accepts and its selection is this very column object.
    return browser.Accept() && browser.Selected() == &column ? wxID_OK : wxID_CANCEL;
}

// References put in with the line dialog's "@Register..." come back from a
// push and pull with the same numbers: a column whose dictionary class is
// not its parameter's, one with two offsets, and the batch product table.
TEST(EquationWindow, ReferencesChosenInTheDialogKeepTheirNumbersThroughPushAndPull) {
    FrameTestApp t;
    t.realTransferRunner = true;
    ASSERT_TRUE(StartOffline(t));
    const std::unique_ptr<sim::Simulator> sim = StartFileServer(t, "127.0.46.2");
    ASSERT_NE(sim, nullptr);
    const Dictionary& dict = t.Frame().Context().Data().GetDictionary();
    const DataItemChoice items = DataItemChoice::Build(dict, kEditorMaskEquations);
    std::vector<std::pair<const ColumnInfo*, const ColumnInfo*>> chosen;  // table, column
    bool otherClass = false, twoOffsets = false, batchProduct = false;
    // Takes the first column found for each of the three kinds. Columns without a parameter, and
    // text parameters without enumerated texts, are skipped.
    for (size_t i = 0; i < items.tables.size(); ++i) {
        for (const ColumnInfo* column : items.columns[i]) {
            const CParam* param = dict.FindParamById(column->paramId);
            if (!param || (param->GetDataType() == kTypeText && param->EnumTexts().empty())) continue;
            DataItemOffsets offsets(dict, false);
            offsets.Select(column);
            bool wanted = false;
            // "Other class": the top four bits of the column's id differ from the low four bits of
            // its parameter's data type.
            if (!otherClass && static_cast<int>(column->paramId >> 28) != (param->GetDataType() & 0xF))
                wanted = otherClass = true;
            else if (!twoOffsets && offsets.Fields()[0].inUse && offsets.Fields()[1].inUse)
                wanted = twoOffsets = true;
            else if (!batchProduct && column->tableName == "batch_product_data")
                wanted = batchProduct = true;
            if (wanted) chosen.emplace_back(items.tables[i], column);
        }
    }
    // All three kinds must exist in the built dictionary, or the test would prove less than it
    // claims.
    ASSERT_TRUE(otherClass && twoOffsets && batchProduct);

    CEquationDoc* doc = NewEquationSet(t);
    ASSERT_NE(doc, nullptr);
    CEquationView* view = ViewOf(doc);
    for (size_t i = 0; i < chosen.size(); ++i) {
        // The hook runs inside OnInsert while i still holds this round's value. It puts USERFLOAT
        // i+1 together with the reference the Register button writes into the empty expression.
        view->runLineDialog = [&](CEquationDlg& dlg) {
            dlg.TargetCtrl()->SetSelection(kTargetUserFloat);
            dlg.OnTargetChanged();
            dlg.IndexCtrl()->ChangeValue(wxString::Format("%zu", i + 1));
            dlg.ExpressionCtrl()->ChangeValue("");
            dlg.runBrowser = [&](CReportParamBrowseDlg& browser) {
                return ChooseLastInstance(browser, *chosen[i].first, *chosen[i].second);
            };
            dlg.OnRegisterButton();
            return dlg.Accept() ? wxID_OK : wxID_CANCEL;
        };
        // Selecting the previous row makes each new line go after the one inserted before it, so
        // list order follows chosen.
        view->SelectRow(i == 0 ? 0 : i - 1);
        view->OnInsert();
    }
    ASSERT_EQ(doc->Set().Lines().size(), chosen.size());
    // Each line's first operand must be a reference, not a number the text happened to parse to.
    for (const CEquation& line : doc->Set().Lines()) ASSERT_EQ(line.kind[0], kKindReference) << line.displayText;

    test::ScratchFolder folder;
    const std::string path = folder.File("references.tw4equ");
    // A new document has no path, so the save hook supplies one. The save must succeed before the
    // push.
    view->chooseSavePath = [&](const wxString&) { return wxString::FromUTF8(path); };
    view->OnFileSave();
    ASSERT_FALSE(doc->IsModified());
    CEquationDoc* pulled = PushAndPull(t, doc, folder.File("pulled.tw4equ"));
    ASSERT_NE(pulled, nullptr);
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>(2, "File transfer complete."));
    ASSERT_EQ(pulled->Set().Lines().size(), chosen.size());
    // Expression text and row text must match line by line after push and pull, so the reference
    // numbers were kept.
    for (size_t i = 0; i < chosen.size(); ++i)
        EXPECT_EQ(pulled->Set().Lines()[i].GetExpressionText(), doc->Set().Lines()[i].GetExpressionText())
            << chosen[i].second->tableName << "." << chosen[i].second->columnName;
    EXPECT_EQ(ViewOf(pulled)->RowTexts(), view->RowTexts());
}

// Cut and Paste of a comment keeps its words, in the list and in the saved
// file; other programs still read the 112-byte block, and a block from one
// of them pastes a comment without words.
TEST(EquationWindow, CutAndPasteKeepAComment) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    EquationSet golden = PumpsSet();
    // This comment is stored without the ";  " prefix and must come back as it was stored.
    golden.Append(test::Comment("stored without the prefix, 100%"));
    const std::vector<std::uint8_t> bytes = StoreEquationSetBytes(golden);
    const std::string path = folder.File("comments.tw4equ");
    WriteFile(path, bytes);
    CEquationDoc* doc = Open(t, path);
    ASSERT_NE(doc, nullptr);
    CEquationView* view = ViewOf(doc);
    ASSERT_EQ(view->List()->GetItemCount(), 5);

    // The first line out and back to the top.
    view->SelectRow(0);
    view->OnEditCut();
    ASSERT_EQ(view->List()->GetItemCount(), 4);
    ClipboardBlock block(kEquationClipFormatName);
    const EquationClipImage image = EncodeEquationClip(golden.Lines()[0]);
    // The clipboard holds exactly the 112-byte encoding of the cut line.
    EXPECT_EQ(block.Get(), std::vector<std::uint8_t>(image.begin(), image.end()));
    // With every row deselected, the paste goes back to the top.
    view->List()->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    view->OnEditPaste();
    ASSERT_EQ(view->List()->GetItemCount(), 5);
    EXPECT_EQ(view->RowTexts()[0], ";  check pumps");
    // The last out and back after the fourth.
    view->SelectRow(4);
    view->OnEditCut();
    view->SelectRow(3);
    view->OnEditPaste();
    ASSERT_EQ(view->List()->GetItemCount(), 5);
    EXPECT_EQ(view->RowTexts()[4], "stored without the prefix, 100%");
    EXPECT_TRUE(doc->IsModified());
    view->OnFileSave();
    EXPECT_FALSE(doc->IsModified());
    // Cut and paste left the set as it was, so saving writes the original bytes again.
    EXPECT_EQ(test::FileBytes(path), std::string(bytes.begin(), bytes.end()));

    // Another program's block alone: the comment comes without its words.
    ASSERT_TRUE(block.Put(std::vector<std::uint8_t>(image.begin(), image.end())));
    view->SelectRow(4);
    view->OnEditPaste();
    ASSERT_EQ(view->List()->GetItemCount(), 6);
    EXPECT_EQ(view->RowTexts()[5], ";  ");
    EXPECT_TRUE(t.messages.Texts().empty());
    Close(t, doc);
}

class EquationDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts offline with the Pumps set and the items the equation editor offers.
        ASSERT_TRUE(StartOffline(t));
        set = PumpsSet();
        items = DataItemChoice::Build(Dict(), kEditorMaskEquations);
    }
    const Dictionary& Dict() { return t.Frame().Context().Data().GetDictionary(); }
    // The dialog validates against the fixture's set and dictionary. The test owns it through
    // unique_ptr and never runs it modally.
    std::unique_ptr<CEquationDlg> Dialog(const CEquation& line) {
        auto dlg = std::make_unique<CEquationDlg>(&t.Frame(), set, Dict(), items);
        dlg->SetLine(line);
        return dlg;
    }
    FrameTestApp t;
    EquationSet set;
    DataItemChoice items;
};

TEST_F(EquationDialog, ChoosingATargetSetsItsIndex) {
    struct Case {
        int target;
        const char* text;
        const char* index;
        bool indexEnabled;
    };
    // Each line starts as index 42. Output, analog and timer targets fix the index to their own
    // number and lock the edit. Comment, alarm and register targets reset it to 1 and leave it
    // editable.
    const Case cases[] = {
        {10, "Digital Output #7 (AC)", "7", false}, {101, "Analog I/O #2 Out", "2", false},
        {85, "Timer #3 (100ms)", "3", false},       {99, "Comment Only", "1", true},
        {82, "User Alarm", "1", true},              {3, "User FLOAT register (accessible via comm, etc.)", "1", true},
    };
    for (const Case& c : cases) {
        auto dlg = Dialog(MakeLine(1, 42, {{1.0, 1, 0}}));
        EXPECT_TRUE(dlg->IndexCtrl()->IsEnabled());
        EXPECT_EQ(dlg->TargetCtrl()->GetString(static_cast<unsigned>(c.target)), c.text);
        dlg->TargetCtrl()->SetSelection(c.target);
        dlg->OnTargetChanged();
        EXPECT_EQ(dlg->IndexCtrl()->GetValue(), c.index) << c.text;
        EXPECT_EQ(dlg->IndexCtrl()->IsEnabled(), c.indexEnabled) << c.text;
    }
    // The target choice has 107 entries.
    EXPECT_EQ(Dialog(MakeLine(1, 1, {{1.0, 1, 0}}))->TargetCtrl()->GetCount(), 107u);
    // A comment line opens with the index edit closed.
    CEquation comment;
    comment.target = kTargetComment;
    comment.displayText = ";  c";
    EXPECT_FALSE(Dialog(comment)->IndexCtrl()->IsEnabled());
}

TEST_F(EquationDialog, HelpAsksTheProgramsHelp) {
    int helps = 0;
    // Skip lets the frame's own handling go on after the count.
    t.Frame().Bind(wxEVT_MENU, [&](wxCommandEvent& e) { ++helps, e.Skip(); }, ID_HELP);
    auto dlg = Dialog(MakeLine(1, 1, {{1.0, 1, 0}}));
    auto* help = dynamic_cast<wxButton*>(dlg->FindWindow(2006));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->IsShown());
    EXPECT_EQ(help->GetLabelText(), "Help");
    wxCommandEvent click(wxEVT_BUTTON, 2006);
    click.SetEventObject(help);
    // A click on the dialog's Help button (id 2006) must reach the frame as one ID_HELP command.
    help->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(helps, 1);
}

TEST_F(EquationDialog, OffsetsOutsideTheRangeAreRefused) {
    struct Case {
        int target, index, limit;
    };
    // USERBOOL indices 0 and 101 are outside 1..100, and alarm 11 is outside 1..10. Each is
    // refused with the message for its own limit.
    for (const Case& c : {Case{1, 0, 100}, Case{1, 101, 100}, Case{82, 11, 10}}) {
        t.messages.Clear();
        auto dlg = Dialog(MakeLine(c.target, c.index, {{1.0, 1, 0}}));
        EXPECT_FALSE(dlg->Accept());
        EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{InvalidOffsetText(c.limit)});
    }
    t.messages.Clear();
    auto dlg = Dialog(MakeLine(1, 1, {{1.0, 1, 0}}));
    // 100 is accepted, so the upper limit is inclusive.
    dlg->IndexCtrl()->ChangeValue("100");
    EXPECT_TRUE(dlg->Accept());
    EXPECT_EQ(dlg->Line().index, 100);
    EXPECT_TRUE(t.messages.Texts().empty());
}

TEST_F(EquationDialog, ExpressionsAndComments) {
    CEquation comment;
    comment.target = kTargetComment;
    comment.displayText = ";  ";
    // Typed words get the ";  " prefix unless they already start with it, and a % is kept as a
    // character.
    const std::pair<const char*, const char*> comments[] = {
        {"check pumps", ";  check pumps"}, {";  check pumps", ";  check pumps"}, {"50% done", ";  50% done"}};
    for (const auto& [typed, shown] : comments) {
        auto dlg = Dialog(comment);
        EXPECT_EQ(Type(*dlg, typed), wxID_OK) << typed;
        EXPECT_EQ(dlg->Line().displayText, shown);
    }

    // Typed without blanks and in lower case into a TEMPFLOAT line.
    auto dlg = Dialog(MakeLine(2, 1, {{1.0, 2, 0}}));
    // Without a blank and in lower case, the text is still split into TEMPBOOL1, AND and TRUE. The
    // expression text ends in a blank, while the display text is trimmed and starts with the
    // target.
    EXPECT_EQ(Type(*dlg, "tempbool1and true"), wxID_OK);
    EXPECT_EQ(dlg->Line().GetExpressionText(), "TEMPBOOL1 AND TRUE ");
    EXPECT_EQ(dlg->Line().displayText, "TEMPFLOAT1 = TEMPBOOL1 AND TRUE");

    // A parse error keeps the dialog open with the failing token selected.
    auto bad = Dialog(MakeLine(1, 1, {{1.0, 2, 0}}));
    const CEquation before = bad->Line();
    // Two operands with no operator between them are a syntax error. The offending 5 is selected,
    // and the line's operands stay as they were.
    EXPECT_EQ(Type(*bad, "TRUE 5"), wxID_CANCEL);
    EXPECT_EQ(bad->PreviewCtrl()->GetLabel(), "Error 5 - SYNTAX ERROR");
    EXPECT_EQ(bad->ExpressionCtrl()->GetStringSelection(), "5");
    EXPECT_EQ(bad->Line().operand, before.operand);

    // Calculator buttons put their caption at the caret; ENDIF too.
    auto pad = Dialog(MakeLine(2, 1, {{1.0, 2, 0}}));
    // The line's expression is "1", and the caret goes after it. "+" and "0" are inserted there in
    // turn, and ENDIF is added at the end.
    pad->ExpressionCtrl()->SetSelection(1, 1);
    pad->PressButton(2018);  // "+"
    pad->PressButton(2016);  // "0"
    EXPECT_EQ(pad->ExpressionCtrl()->GetValue(), "1+0");
    pad->PressButton(2037);
    EXPECT_EQ(pad->ExpressionCtrl()->GetValue(), "1+0ENDIF");
}

TEST_F(EquationDialog, RegisterOfABatchProductItem) {
    // The batch product table's first column for equations.
    const ColumnInfo* table = nullptr;
    const ColumnInfo* column = nullptr;
    // The batch product table's first column among those offered for equations.
    for (size_t i = 0; i < items.tables.size() && !column; ++i) {
        if (items.tables[i]->tableName != "batch_product_data") continue;
        table = items.tables[i];
        column = items.columns[i].front();
    }
    ASSERT_NE(column, nullptr);
    // A USERFLOAT1 line with an empty expression, so the Register button's text is all there is.
    auto dlg = Dialog(MakeLine(3, 1, {{1.0, 2, 0}}));
    dlg->ExpressionCtrl()->ChangeValue("");
    int row = 0, product = 0;
    dlg->runBrowser = [&](CReportParamBrowseDlg& browser) {
        wxTreeCtrl* tree = browser.Tree();
        wxTreeItemIdValue cookie, inner;
        for (wxTreeItemId t = tree->GetFirstChild(tree->GetRootItem(), cookie); t.IsOk(); t = tree->GetNextSibling(t)) {
            if (tree->GetItemText(t) != wxString::FromUTF8(table->label)) continue;
            tree->SelectItem(tree->GetFirstChild(t, inner));
        }
        // The instance offset(s), then the product.
        for (int k = 0; k < 2; ++k)
            if (browser.OffsetCtrl(k)->IsShown()) browser.OffsetCtrl(k)->ChangeValue("2");
        browser.OffsetCtrl(2)->ChangeValue("3");
        if (!browser.Accept()) return wxID_CANCEL;
        row = browser.Row();
        product = browser.Product();
        return wxID_OK;
    };
    dlg->OnRegisterButton();
    EXPECT_EQ(product, 3);
    EXPECT_EQ(row, 2);
    // Offsets 2 and 3: the column's reference + 2 * 16 + 3, with the class
    // of the parameter, which a pull gives it.
    const CParam* param = Dict().FindParamById(column->paramId);
    ASSERT_NE(param, nullptr);
    // The class bits come from the parameter's data type, replacing the column id's top four bits.
    // The offsets add 2 * 16 + 3 = 35.
    const std::uint32_t reference =
        (static_cast<std::uint32_t>(param->GetDataType()) << 28) | ((column->paramId + 35) & 0x0FFFFFFF);
    // The expression holds the reference as a decimal number, and the preview shows no error.
    EXPECT_NE(dlg->Expression().find(std::to_string(reference)), std::string::npos) << dlg->Expression();
    EXPECT_EQ(dlg->PreviewCtrl()->GetLabel().Find("Error"), wxNOT_FOUND) << dlg->PreviewCtrl()->GetLabel();
}

TEST(EquationWindow, Screenshots) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CEquationDoc* doc = NewEquationSet(t);
    ASSERT_NE(doc, nullptr);
    Show(doc, PumpsWithUndefined());
    CMainFrame& f = t.Frame();
    // A fixed frame size with row 3 selected, so each screenshot shows the same layout.
    f.SetSize(0, 0, 1100, 600);
    ViewOf(doc)->ChildFrame()->Activate();
    ViewOf(doc)->SelectRow(3);
    f.SendSizeEvent();
    SaveScreenshot(f, "equation_window");

    const DataItemChoice items = DataItemChoice::Build(doc->Dict(), kEditorMaskEquations);
    // Created with new and freed by Destroy. The pump then lets wx delete it before the document
    // is closed.
    auto* dlg = new CEquationDlg(&f, doc->Set(), doc->Dict(), items);
    dlg->SetLine(doc->Set().Lines()[3]);
    dlg->Move(40, 40);
    SaveScreenshot(*dlg, "equation_dialog");
    dlg->Destroy();
    t.Pump();
    Close(t, doc);
}

}  // namespace
