// The translation window, its edit and options dialogs, Find and Save,
// driven through their handlers under a display.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>

#include "../LgxFixture.h"
#include "DocumentTestSupport.h"
#include "FrameTestApp.h"
#include "RibbonState.h"
#include "Screenshot.h"
#include "document/AuxTransfer.h"
#include "resources/CommandIds.h"
#include "base/ui/CFindDialog.h"
#include "base/ui/CMDIChildFrame.h"
#include "frame/ui/CMainFrame.h"
#include "translations/TranslationData.h"
#include "translations/TranslationFile.h"
#include "translations/ui/CTextEditDlg.h"
#include "translations/ui/CTransOptions.h"
#include "translations/ui/CTransView.h"
#include "translations/ui/CTranslation.h"

using namespace ferrolyn;

namespace {

// Returns nullptr unless the command added exactly one document.
CTranslation* NewTranslation(FrameTestApp& t) {
    const size_t before = t.Docs().GetDocumentsVector().size();
    t.Frame().DispatchCommand(ID_NEW_TRANSLATION);
    t.Pump();
    auto docs = t.Docs().GetDocumentsVector();
    if (docs.size() != before + 1) return nullptr;
    return dynamic_cast<CTranslation*>(docs.back());
}

// wxDOC_SILENT opens without asking the user. The cast gives null when the open fails or the
// document is not a translation.
CTranslation* Open(FrameTestApp& t, const std::string& path) {
    return dynamic_cast<CTranslation*>(t.Docs().CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT));
}

CTransView* ViewOf(CTranslation* doc) { return dynamic_cast<CTransView*>(doc->GetFirstView()); }

// Clearing the modified flag first leaves the close no changes to ask about.
void Close(FrameTestApp& t, wxDocument* doc) {
    doc->Modify(false);
    t.Docs().CloseDocument(doc, true);
    t.Pump();
}

// Linear search by id; -1 when no entry has it. Callers use the entry index as the list row, which
// holds because the list has one row per entry.
long RowOf(CTranslation* doc, uint16_t id) {
    for (size_t i = 0; i < doc->GetEntryCount(); ++i)
        if (doc->Entries()[i].id == id) return static_cast<long>(i);
    return -1;
}

// Column 0 shows the English text and column 1 the translation.
std::string Cell(CTransView* view, long row, int column) { return view->List()->GetItemText(row, column).utf8_string(); }

// An .LGX file in Windows-1252 with a few translations.
std::string WriteLgx(const test::ScratchFolder& folder, const std::string& name, int characterSet,
                     std::map<int, std::string> texts) {
    test::LgxFixture fixture;
    fixture.characterSet = characterSet;
    fixture.texts = std::move(texts);
    const std::string path = folder.File(name);
    fixture.Write(path);
    return path;
}

// A new translation starts modified, with no path, the default name and character set 0. Its list
// holds every entry in two columns.
TEST(TranslationWindow, NewDocument) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CTranslation* doc = NewTranslation(t);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->PathText(), "");
    EXPECT_EQ(doc->Name(), "New Translation");
    EXPECT_EQ(doc->CharacterSet(), 0);
    EXPECT_GT(doc->GetEntryCount(), 1000u);
    CTransView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->List()->GetItemCount(), static_cast<long>(doc->GetEntryCount()));
    EXPECT_EQ(view->List()->GetColumnCount(), 2);
    Close(t, doc);
}

TEST(TranslationWindow, ImportEditOptionsSaveAndReopen) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    // Texts keyed 1 and 2 land on ids 10000 and 10001 (both show "Prêt") and on 10003, whose
    // original is "Printing". The 1252 byte in "Pr\xeat" must therefore read back as the cell text
    // Prêt.
    const std::string lgx = WriteLgx(folder, "x.LGX", 0, {{1, "Pr\xeat"}, {2, "Impression"}});
    const std::string before = test::FileBytes(lgx);
    CTranslation* doc = Open(t, lgx);
    ASSERT_NE(doc, nullptr);
    // An imported .LGX opens as modified, since it is not yet a .tw4lang file.
    EXPECT_TRUE(doc->IsModified());
    CTransView* view = ViewOf(doc);
    const long press = RowOf(doc, 10000), pressUpper = RowOf(doc, 10001), printing = RowOf(doc, 10003);
    ASSERT_GE(press, 0);
    EXPECT_EQ(view->List()->GetItemCount(), static_cast<long>(doc->GetEntryCount()));
    EXPECT_EQ(Cell(view, press, 0), "Press SET key");
    EXPECT_EQ(Cell(view, press, 1), "Prêt");
    EXPECT_EQ(Cell(view, pressUpper, 0), "PRESS SET KEY");
    EXPECT_EQ(Cell(view, pressUpper, 1), "Prêt");

    // Enter on a row: OK takes the new text, Cancel keeps the old one; both
    // leave the document modified.
    view->runEditDialog = [](CTextEditDlg& dlg) {
        EXPECT_EQ(dlg.OriginalCtrl()->GetValue(), "Printing");
        EXPECT_EQ(dlg.NewTextCtrl()->GetValue(), "Impression");
        dlg.NewTextCtrl()->ChangeValue(wxString::FromUTF8("Печать"));
        return dlg.Accept() ? wxID_OK : wxID_CANCEL;
    };
    view->SelectRow(static_cast<size_t>(printing));
    // Enter is simulated as a list activation carrying the row index.
    wxListEvent enter(wxEVT_LIST_ITEM_ACTIVATED, view->List()->GetId());
    enter.m_itemIndex = printing;
    view->List()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(doc->Entries()[static_cast<size_t>(printing)].user, "Печать");
    EXPECT_EQ(Cell(view, printing, 1), "Печать");
    doc->Modify(false);
    view->runEditDialog = [](CTextEditDlg& dlg) {
        dlg.NewTextCtrl()->ChangeValue("discarded");
        return wxID_CANCEL;
    };
    // EditEntry returns true even when the dialog is cancelled, and the old text stays.
    EXPECT_TRUE(view->EditEntry(static_cast<size_t>(printing)));
    EXPECT_EQ(doc->Entries()[static_cast<size_t>(printing)].user, "Печать");
    EXPECT_TRUE(doc->IsModified());

    // Options: the six texts in order; OK without a change still modifies.
    doc->Modify(false);
    // The choice index equals the CharacterSet value: 0 selects the Latin-1 default, and a Chinese
    // file (set 5) selects the last entry.
    doc->runOptionsDialog = [](CTransOptions& dlg) {
        std::vector<std::string> texts;
        for (unsigned i = 0; i < dlg.CharacterSetCtrl()->GetCount(); ++i)
            texts.push_back(dlg.CharacterSetCtrl()->GetString(i).utf8_string());
        EXPECT_EQ(texts, (std::vector<std::string>{"Default  (1252 - ISO Latin-1)", "Cyrillic (866 - Russian DOS)",
                                                   "Cyrillic (1251 - Russian Windows)", "East European (1250)",
                                                   "Greek (1253)", "Chinese (936 - GB2312 subset)"}));
        EXPECT_EQ(dlg.CharacterSetCtrl()->GetSelection(), 0);
        EXPECT_EQ(dlg.NameCtrl()->GetValue(), "New Translation");
        return dlg.Accept() ? wxID_OK : wxID_CANCEL;
    };
    // The command reaches the document through the frame.
    view->ChildFrame()->Activate();
    t.Pump();
    EXPECT_TRUE(t.Frame().DispatchCommand(ID_DOC_OPTIONS));
    EXPECT_TRUE(doc->IsModified());
    // Changes made in a cancelled dialog reach neither the name nor the character set.
    doc->runOptionsDialog = [](CTransOptions& dlg) {
        dlg.NameCtrl()->ChangeValue("Deutsch");
        dlg.CharacterSetCtrl()->SetSelection(3);
        return wxID_CANCEL;
    };
    doc->OnDocOptions();
    EXPECT_EQ(doc->Name(), "New Translation");
    EXPECT_EQ(doc->CharacterSet(), 0);

    // Save proposes x.tw4lang beside the .LGX and never writes the .LGX.
    wxString proposed;
    // Records the proposed path and accepts it unchanged.
    view->chooseSavePath = [&](const wxString& p) {
        proposed = p;
        return p;
    };
    view->OnFileSave();
    // The proposal keeps the .LGX base name and folder with the .tw4lang extension. The source
    // file's bytes stay the same.
    EXPECT_EQ(proposed.utf8_string(), folder.File("x.tw4lang"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->PathText(), folder.File("x.tw4lang"));
    EXPECT_EQ(test::FileBytes(lgx), before);
    // Copied before closing, to compare against the reopened file.
    const std::vector<TranslationEntry> saved = doc->Entries();
    Close(t, doc);

    CTranslation* reopened = Open(t, folder.File("x.tw4lang"));
    ASSERT_NE(reopened, nullptr);
    // Unlike the imported .LGX, a reopened .tw4lang is not modified.
    EXPECT_FALSE(reopened->IsModified());
    ASSERT_EQ(reopened->GetEntryCount(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(reopened->Entries()[i].user, saved[i].user);

    // A modified ".tw4lang" saves in place without a dialog.
    int dialogs = 0;
    // Counts any save dialog; the comma operator still returns the path.
    ViewOf(reopened)->chooseSavePath = [&](const wxString& p) { return ++dialogs, p; };
    reopened->Entries()[static_cast<size_t>(press)].user = "Appuyez sur SET";
    reopened->Modify(true);
    ViewOf(reopened)->OnFileSave();
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(reopened->IsModified());
    // Reads the saved row straight from the file, checking the write and not just the in-memory
    // entry.
    EXPECT_EQ(test::QueryOne(folder.File("x.tw4lang"), "SELECT user FROM core_literals WHERE core_literals_id = 10000"),
              "Appuyez sur SET");
    // Not modified and on disk: nothing to do.
    ViewOf(reopened)->OnFileSave();
    EXPECT_EQ(dialogs, 0);
    Close(t, reopened);
}

TEST(TranslationWindow, ChineseFileShowsItsCharacterSet) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    // Character set 5 must survive the import, and the key-2 text again lands on row 10003.
    CTranslation* doc = Open(t, WriteLgx(folder, "cn.lgx", 5, {{2, "\xb4\xf2\xd3\xa1"}}));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->CharacterSet(), 5);
    EXPECT_EQ(Cell(ViewOf(doc), RowOf(doc, 10003), 1), "打印");
    doc->runOptionsDialog = [](CTransOptions& dlg) {
        EXPECT_EQ(dlg.CharacterSetCtrl()->GetStringSelection(), "Chinese (936 - GB2312 subset)");
        return wxID_CANCEL;
    };
    doc->OnDocOptions();
    Close(t, doc);
}

// Answering Yes saves only the document being closed, even though another window is active. The
// prompt names the imported file, a.lgx.
TEST(TranslationWindow, YesOnCloseSavesThisDocument) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    CTranslation* imported = Open(t, WriteLgx(folder, "a.lgx", 0, {{1, "Yes-save"}}));
    ASSERT_NE(imported, nullptr);
    CTranslation* other = NewTranslation(t);
    ASSERT_NE(other, nullptr);
    ViewOf(other)->ChildFrame()->Activate();
    t.Pump();
    const std::string path = folder.File("a.tw4lang");
    ViewOf(imported)->chooseSavePath = [&](const wxString&) { return wxString::FromUTF8(path); };
    int otherDialogs = 0;
    ViewOf(other)->chooseSavePath = [&](const wxString&) { return ++otherDialogs, wxString(); };
    t.messages.Answer(IDYES);
    EXPECT_TRUE(imported->OnSaveModified());
    EXPECT_EQ(t.messages.Texts().back(), "Save changes to a.lgx?");
    EXPECT_EQ(otherDialogs, 0);
    EXPECT_FALSE(imported->IsModified());
    EXPECT_TRUE(other->IsModified());
    EXPECT_EQ(test::QueryOne(path, "SELECT user FROM core_literals WHERE core_literals_id = 10000"), "Yes-save");

    // A failed save keeps the document modified and the close is refused.
    imported->Modify(true);
    // Makes the save step "commit" fail. OnSaveModified then returns false, the flag stays set and
    // the file's bytes stay as they were.
    imported->SetFailStep([](const std::string& s) { return s == "commit"; });
    const std::string saved = test::FileBytes(path);
    t.messages.Answer(IDYES);
    ViewOf(imported)->chooseSavePath = [&](const wxString&) { return wxString::FromUTF8(path); };
    EXPECT_FALSE(imported->OnSaveModified());
    EXPECT_TRUE(imported->IsModified());
    EXPECT_EQ(test::FileBytes(path), saved);
    Close(t, other);
    Close(t, imported);
}

// Each window owns its find dialog and its position. Searching in one leaves the other's focus and
// texts untouched.
TEST(TranslationWindow, FindKeepsItsOwnPositionAndTheWordUpperCases) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CTranslation* a = NewTranslation(t);
    CTranslation* b = NewTranslation(t);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CTransView* va = ViewOf(a);
    CTransView* vb = ViewOf(b);
    va->OnEditFind();
    vb->OnEditFind();
    ASSERT_NE(va->FindDialog(), nullptr);
    ASSERT_NE(vb->FindDialog(), nullptr);
    va->FindDialog()->SearchBox()->SetValue("Press SET key");
    va->FindDialog()->PressFind();
    t.Pump();
    // The exact, case-respected text focuses row 10000.
    EXPECT_EQ(va->FocusedRow(), std::optional<size_t>(static_cast<size_t>(RowOf(a, 10000))));
    // A search in the other window does not move this one's position.
    vb->FindDialog()->SearchBox()->SetValue("Printing");
    vb->FindDialog()->PressFind();
    t.Pump();
    EXPECT_EQ(vb->FocusedRow(), std::optional<size_t>(static_cast<size_t>(RowOf(b, 10003))));
    va->FindDialog()->PressFindNext();
    t.Pump();
    // Case is not ignored: only the mixed-case row matched, so Next ends.
    EXPECT_EQ(t.messages.Texts().back(), "Text Not Found");

    a->Modify(false);
    va->FindDialog()->SearchBox()->SetValue("QUIVERSTONEHALT");
    const size_t before = t.messages.Texts().size();
    va->FindDialog()->PressFind();
    t.Pump();
    // Searching for the word adds no message, not even "Text Not Found".
    EXPECT_EQ(t.messages.Texts().size(), before);
    // The word upper-cases the English texts, in the list and in the entries, of window a only.
    // Window b still shows "Printing".
    EXPECT_EQ(Cell(va, RowOf(a, 10003), 0), "PRINTING");
    EXPECT_EQ(a->Entries()[static_cast<size_t>(RowOf(a, 10000))].english, "PRESS SET KEY");
    EXPECT_FALSE(a->IsModified());
    EXPECT_EQ(Cell(vb, RowOf(b, 10003), 0), "Printing");
    Close(t, b);
    Close(t, a);
}

TEST(TranslationWindow, Screenshot) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    CTranslation* doc = Open(t, WriteLgx(folder, "site.LGX", 0, {{1, "Appuyez sur la touche SET"}, {2, "Impression en cours"},
                                                                  {3, "Pr\xe9sentez votre carte"}}));
    ASSERT_NE(doc, nullptr);
    // Entries edited directly are shown only after UpdateAllViews refreshes the list.
    doc->Entries()[static_cast<size_t>(RowOf(doc, 10005))].user = "Неверная карта";
    doc->Entries()[static_cast<size_t>(RowOf(doc, 10006))].user = "Требуется карта";
    doc->Entries()[static_cast<size_t>(RowOf(doc, 10007))].user = "Ne retirez pas la carte";
    doc->UpdateAllViews();
    CMainFrame& f = t.Frame();
    // Fixed frame size and size event, so the capture has a stable layout.
    f.SetSize(0, 0, 1100, 600);
    ViewOf(doc)->ChildFrame()->Activate();
    f.SendSizeEvent();
    t.Pump();
    // Scrolls first so row 10014 is on screen, then selects row 10003 for the capture.
    ViewOf(doc)->List()->EnsureVisible(RowOf(doc, 10014));
    ViewOf(doc)->SelectRow(static_cast<size_t>(RowOf(doc, 10003)));
    SaveScreenshot(f, "translation_window");
    Close(t, doc);
}

}  // namespace
