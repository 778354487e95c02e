// What the four auxiliary documents (report, equation set, translation,
// driver database) share, checked for each of them as a user sees it: the
// ribbon's drawn states, the tab's label, the status panes, pulls and pushes
// handed to the transfer runner, a document that a pull opens behind the
// transfer dialog, and Save As.
#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/aui/tabmdi.h>

#include <filesystem>
#include <string>

#include "DocumentTestSupport.h"
#include "FrameTestApp.h"
#include "RibbonState.h"
#include "Screenshot.h"
#include "document/ui/CAuxDocument.h"
#include "document/ui/CAuxView.h"
#include "document/ui/CFerrolynDoc.h"
#include "base/BusyCounter.h"
#include "frame/ui/CChildFrame.h"
#include "views/ui/CDirectoryView.h"
#include <wx/treectrl.h>
#include "driverdb/ui/CDriverDBDoc.h"
#include "model/DocumentTypes.h"
#include "reports/ui/CReport.h"
#include "reports/ui/CReportOptionsDlg.h"
#include "reports/ui/CReportView.h"
#include "resources/CommandIds.h"
#include "base/ui/CMDIChildFrame.h"
#include "frame/ui/CMainFrame.h"
#include "transfer/ui/FileTransferRunner.h"

using namespace ferrolyn;

namespace {

struct AuxCase {
    DocumentKind kind;
    TransferKind pulledKind;  // what a pull of it hands the runner's open
    bool prints;
    TransferKind requestKind;  // what its pulls and pushes ask the runner for (a report: slot 2)
};

const AuxCase kCases[] = {
    {DocumentKind::Report, TransferKind::Report, true, TransferKind::ReportBatch2},
    {DocumentKind::EquationSet, TransferKind::EquationSet, true, TransferKind::EquationSet},
    {DocumentKind::Translation, TransferKind::Translation, false, TransferKind::Translation},
    {DocumentKind::DriverDatabase, TransferKind::DriverDatabase, true, TransferKind::DriverDatabase},
};

std::string Name(DocumentKind kind) {
    return DocumentTypeOf(kind).newLabel;
}

CAuxDocument* NewAux(FrameTestApp& t, DocumentKind kind) {
    const size_t before = t.Docs().GetDocumentsVector().size();
    if (!t.Frame().DispatchCommand(DocumentTypeOf(kind).newCommand)) return nullptr;
    t.Pump();
    auto docs = t.Docs().GetDocumentsVector();
    if (docs.size() != before + 1) return nullptr;
    return dynamic_cast<CAuxDocument*>(docs.back());
}

CAuxView* ViewOf(wxDocument* doc) { return dynamic_cast<CAuxView*>(doc->GetFirstView()); }

// The label of the document window's tab, as the notebook draws it.
std::string TabLabel(FrameTestApp& t, wxDocument* doc) {
    wxAuiNotebook* book = t.Frame().GetNotebook();
    CAuxView* view = ViewOf(doc);
    if (!book || !view) return "(none)";
    const int page = book->GetPageIndex(view->ChildFrame());
    return page == wxNOT_FOUND ? "(none)" : book->GetPageText(static_cast<size_t>(page)).utf8_string();
}

void Activate(FrameTestApp& t, wxDocument* doc) {
    ViewOf(doc)->ChildFrame()->Activate();
    t.Pump();
}

// Saves the document under path through Save As, as the user would.
bool SaveAs(FrameTestApp& t, wxDocument* doc, const std::string& path) {
    ViewOf(doc)->chooseSavePath = [path](const wxString&) { return wxString::FromUTF8(path); };
    Activate(t, doc);
    return t.Frame().DispatchCommand(ID_FILE_SAVE_AS);
}

TEST(AuxDocuments, SaveAsNamesTheTabAtOnce) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    for (const AuxCase& c : kCases) {
        CAuxDocument* doc = NewAux(t, c.kind);
        ASSERT_NE(doc, nullptr) << Name(c.kind);
        const std::string file = "renamed" + SaveExtension(doc->Type());
        ASSERT_TRUE(SaveAs(t, doc, folder.File(file))) << Name(c.kind);
        EXPECT_FALSE(doc->IsModified()) << Name(c.kind);
        EXPECT_EQ(TabLabel(t, doc), file) << Name(c.kind);
        EXPECT_EQ(doc->PathText(), folder.File(file)) << Name(c.kind);
        t.Docs().CloseDocument(doc, true);
        t.Pump();
    }
}

TEST(AuxDocuments, StatusPanesBelongToTheActiveWindow) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CMainFrame& f = t.Frame();
    CAuxDocument* translation = NewAux(t, DocumentKind::Translation);
    CAuxDocument* cards = NewAux(t, DocumentKind::DriverDatabase);
    CAuxDocument* report = NewAux(t, DocumentKind::Report);
    ASSERT_TRUE(translation && cards && report);

    Activate(t, translation);
    EXPECT_EQ(f.GetPaneText(0), "Translation Ready");
    EXPECT_EQ(f.GetPaneText(1), "   ");
    Activate(t, cards);
    EXPECT_EQ(f.GetPaneText(0), "Driver Database is Ready");
    EXPECT_EQ(f.GetPaneText(1), "0 cards");
    // The report owns neither text: its window shows none of them.
    Activate(t, report);
    EXPECT_EQ(f.GetPaneText(0), "Ferrolyn Ready");
    EXPECT_EQ(f.GetPaneText(1), "   ");
    Activate(t, translation);
    EXPECT_EQ(f.GetPaneText(1), "   ");
    EXPECT_EQ(f.GetPaneText(2), "   ");
}

TEST(AuxDocuments, PrintIsOfferedByTheViewsThatPrint) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CAuxDocument* translation = nullptr;
    for (const AuxCase& c : kCases) {
        CAuxDocument* doc = NewAux(t, c.kind);
        ASSERT_NE(doc, nullptr) << Name(c.kind);
        if (c.kind == DocumentKind::Translation) translation = doc;
        Activate(t, doc);
        EXPECT_EQ(RibbonDrawsEnabled(t.Frame(), RIBBON_PAGE_FILE, ID_FILE_PRINT), c.prints) << Name(c.kind);
        EXPECT_EQ(RibbonDrawsEnabled(t.Frame(), RIBBON_PAGE_FILE, ID_FILE_PRINT_DIRECT), c.prints) << Name(c.kind);
        EXPECT_EQ(RibbonDrawsEnabled(t.Frame(), RIBBON_PAGE_FILE, ID_FILE_SAVE_AS), true) << Name(c.kind);
    }
    // A greyed command does not run however it arrives: the translation's
    // window has nothing to print.
    ASSERT_NE(translation, nullptr);
    Activate(t, translation);
    EXPECT_FALSE(t.Frame().DispatchCommand(ID_FILE_PRINT));
    wxCommandEvent ctrlP(wxEVT_MENU, ID_FILE_PRINT);
    EXPECT_TRUE(t.Frame().ProcessWindowEvent(ctrlP));  // taken, and dropped
}

// Pull and Push are offered once a configuration document is online over the
// network (a serial link has no file server) and hand the runner one request
// each, naming that document's address; only a saved document is pushed.
TEST(AuxDocuments, PullAndPushGoToTheRunner) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ASSERT_NE(t.transfers, nullptr);
    const std::vector<TransferRequest>& requests = t.transfers->requests;
    std::vector<CAuxDocument*> docs;
    for (const AuxCase& c : kCases) {
        docs.push_back(NewAux(t, c.kind));
        ASSERT_NE(docs.back(), nullptr) << Name(c.kind);
        if (auto* report = dynamic_cast<CReport*>(docs.back())) report->chooseSlot = [] { return 2; };
    }
    auto expectGreyed = [&](const char* why) {
        for (size_t i = 0; i < docs.size(); ++i) {
            Activate(t, docs[i]);
            EXPECT_FALSE(ShownEnabled(t.Frame(), ID_READALL)) << Name(kCases[i].kind) << ", " << why;
            EXPECT_FALSE(ShownEnabled(t.Frame(), ID_DUMPALL)) << Name(kCases[i].kind) << ", " << why;
        }
    };
    expectGreyed("no configuration document");
    AddStandInConfig(t, "", "serial.tw4", 1);
    expectGreyed("online over a serial line only");
    AddStandInConfig(t, "127.0.0.28");

    test::ScratchFolder folder;
    for (size_t i = 0; i < docs.size(); ++i) {
        const AuxCase& c = kCases[i];
        CAuxDocument* doc = docs[i];
        Activate(t, doc);
        ASSERT_TRUE(ShownEnabled(t.Frame(), ID_READALL)) << Name(c.kind);
        ASSERT_TRUE(ShownEnabled(t.Frame(), ID_DUMPALL)) << Name(c.kind);
        const size_t before = requests.size();
        EXPECT_TRUE(t.Frame().DispatchCommand(ID_READALL)) << Name(c.kind);
        doc->Modify(true);
        EXPECT_TRUE(t.Frame().DispatchCommand(ID_DUMPALL)) << Name(c.kind);
        EXPECT_EQ(t.messages.Texts().back(), "Please save file before attempting to push it to Tarnwick.")
            << Name(c.kind);
        EXPECT_EQ(requests.size(), before + 1) << Name(c.kind) << ": a modified document was pushed";
        const std::string path = folder.File("pushed" + SaveExtension(doc->Type()));
        ASSERT_TRUE(SaveAs(t, doc, path)) << Name(c.kind);
        ASSERT_FALSE(doc->IsModified()) << Name(c.kind);
        EXPECT_TRUE(t.Frame().DispatchCommand(ID_DUMPALL)) << Name(c.kind);

        ASSERT_EQ(requests.size(), before + 2) << Name(c.kind);
        const TransferRequest& pull = requests[before];
        EXPECT_EQ(pull.kind, c.requestKind) << Name(c.kind);
        EXPECT_EQ(pull.direction, TransferDirection::Pull) << Name(c.kind);
        EXPECT_EQ(pull.controllerAddress, "127.0.0.28") << Name(c.kind);
        EXPECT_EQ(pull.localPath, "") << Name(c.kind);
        EXPECT_FALSE(pull.doNotOpen) << Name(c.kind);
        const TransferRequest& push = requests[before + 1];
        EXPECT_EQ(push.kind, c.requestKind) << Name(c.kind);
        EXPECT_EQ(push.direction, TransferDirection::Push) << Name(c.kind);
        EXPECT_EQ(push.controllerAddress, "127.0.0.28") << Name(c.kind);
        EXPECT_EQ(push.localPath, path) << Name(c.kind);
    }
}

// A pull opens its document while the transfer dialog is up, behind it; the
// window the user had (a configuration) kept the focus. The pulled document
// is the active one at once: its commands are drawn for it and run on it.
TEST(AuxDocuments, APulledDocumentTakesItsCommandsAtOnce) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    for (const AuxCase& c : kCases) {
        // The file a pull leaves, saved and closed beforehand.
        CAuxDocument* made = NewAux(t, c.kind);
        ASSERT_NE(made, nullptr) << Name(c.kind);
        const std::string path = folder.File("pulled" + SaveExtension(made->Type()));
        ASSERT_TRUE(SaveAs(t, made, path)) << Name(c.kind);
        t.Docs().CloseDocument(made, true);
        t.Pump();

        wxDocument* config = t.NewConfigDocument();
        ASSERT_NE(config, nullptr);
        // A save that reached it by mistake writes this file, without a dialog.
        config->SetFilename(wxString::FromUTF8(folder.File("config.TW4")));
        config->SetDocumentSaved(true);
        config->GetFirstView()->GetFrame()->SetFocus();
        t.Pump();
        wxDocument* pulled = OpenPulledDocument(&t.Frame(), c.pulledKind, path);
        ASSERT_NE(pulled, nullptr) << Name(c.kind);
        // The focus goes back to where it was when the dialog closes.
        config->GetFirstView()->Activate(true);
        t.Pump();

        EXPECT_EQ(t.Frame().ActiveDocument(), pulled) << Name(c.kind);
        for (int id : {ID_FILE_SAVE_AS, ID_FILE_CLOSE})
            EXPECT_EQ(RibbonDrawsEnabled(t.Frame(), RIBBON_PAGE_FILE, id), true) << Name(c.kind) << " " << id;
        EXPECT_EQ(RibbonDrawsEnabled(t.Frame(), RIBBON_PAGE_FILE, ID_FILE_PRINT), c.prints) << Name(c.kind);
        SaveScreenshot(t.Frame(), "pulled_" + SaveExtension(DocumentTypeOf(c.kind)).substr(1));
        // Save is offered for it at once; once changed, Ctrl+S saves this
        // document.
        EXPECT_EQ(RibbonDrawsEnabled(t.Frame(), RIBBON_PAGE_FILE, ID_FILE_SAVE), true) << Name(c.kind);
        pulled->Modify(true);
        EXPECT_EQ(RibbonDrawsEnabled(t.Frame(), RIBBON_PAGE_FILE, ID_FILE_SAVE), true) << Name(c.kind);
        wxCommandEvent ctrlS(wxEVT_MENU, ID_FILE_SAVE);
        t.Frame().ProcessWindowEvent(ctrlS);
        EXPECT_FALSE(pulled->IsModified()) << Name(c.kind);
        EXPECT_TRUE(config->IsModified()) << "the configuration was saved instead";

        t.Docs().CloseDocument(pulled, true);
        config->Modify(false);
        t.Docs().CloseDocument(config, true);
        t.Pump();
    }
    EXPECT_TRUE(t.messages.Requests().empty()) << t.messages.Texts()[0];
}

TEST(AuxDocuments, ReportOptionsOpenFromTheRibbon) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CAuxDocument* report = NewAux(t, DocumentKind::Report);
    ASSERT_NE(report, nullptr);
    Activate(t, report);
    EXPECT_EQ(RibbonDrawsEnabled(t.Frame(), RIBBON_PAGE_HOME, ID_DOC_OPTIONS), true);
    EXPECT_EQ(RibbonDrawsEnabled(t.Frame(), RIBBON_PAGE_HOME, ID_INSERT), true);
    auto* view = dynamic_cast<CReportView*>(ViewOf(report));
    ASSERT_NE(view, nullptr);
    int shown = 0;
    view->runOptionsDialog = [&](CReportOptionsDlg& dlg) {
        SaveScreenshot(dlg, "report_options_from_ribbon");
        return ++shown, wxID_CANCEL;
    };
    EXPECT_TRUE(t.Frame().DispatchCommand(ID_DOC_OPTIONS));
    EXPECT_EQ(shown, 1);
}

TEST(AuxDocuments, ADriverDatabaseSavedUnderAnOldNameIsWrittenInTheNewFormat) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    const std::string old = folder.File("drivers.3DB");
    {
        std::ofstream(old) << "1234,a,b,c\r\n";
    }
    const std::string before = test::FileBytes(old);
    CAuxDocument* doc = NewAux(t, DocumentKind::DriverDatabase);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(SaveAs(t, doc, old));
    // The user's old text file is left alone; the database goes beside it.
    EXPECT_EQ(test::FileBytes(old), before);
    EXPECT_EQ(doc->PathText(), folder.File("drivers.tw4ddb"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.File("drivers.tw4ddb")));
    EXPECT_EQ(TabLabel(t, doc), "drivers.tw4ddb");
}

// Save is offered for every open document of the five types while nothing
// runs, modified or not: a saved document whose file has since been moved
// away is saved again, under a name the user confirms.
TEST(AuxDocuments, SaveIsEnabledUnlessBusyForEveryDocumentType) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    const DocumentKind kinds[] = {DocumentKind::Configuration, DocumentKind::Report, DocumentKind::EquationSet,
                                  DocumentKind::Translation, DocumentKind::DriverDatabase};
    for (DocumentKind kind : kinds) {
        SCOPED_TRACE(Name(kind));
        wxDocument* doc = kind == DocumentKind::Configuration ? t.NewConfigDocument() : NewAux(t, kind);
        ASSERT_NE(doc, nullptr);
        auto* config = dynamic_cast<CFerrolynDoc*>(doc);
        std::string asked;
        std::string answer = folder.File("first" + SaveExtension(DocumentTypeOf(kind)));
        auto chooser = [&](const wxString& proposed) {
            asked = proposed.utf8_string();
            return wxString::FromUTF8(answer);
        };
        if (config) config->chooseSavePath = chooser;
        else ViewOf(doc)->chooseSavePath = chooser;
        if (auto* frame = dynamic_cast<wxAuiMDIChildFrame*>(doc->GetFirstView()->GetFrame())) frame->Activate();
        t.Pump();
        ASSERT_TRUE(t.Frame().DispatchCommand(ID_FILE_SAVE_AS));
        ASSERT_FALSE(doc->IsModified());
        EXPECT_TRUE(ShownEnabled(t.Frame(), ID_FILE_SAVE));
        {
            BusyGuard busy;
            EXPECT_FALSE(ShownEnabled(t.Frame(), ID_FILE_SAVE));
        }
        EXPECT_TRUE(ShownEnabled(t.Frame(), ID_FILE_SAVE));

        std::filesystem::remove(answer);
        asked.clear();
        answer = folder.File("again" + SaveExtension(DocumentTypeOf(kind)));
        ASSERT_TRUE(t.Frame().DispatchCommand(ID_FILE_SAVE));
        EXPECT_FALSE(asked.empty()) << "Save of a file that has gone asked for no name";
        EXPECT_TRUE(std::filesystem::is_regular_file(answer));
        t.Docs().CloseDocument(doc, true);
        t.Pump();
    }
}

// The tab of a document's window and the main window's title name the
// document alike, "*" while it is modified, whatever changed the name or
// the flag: a rename in Report Options, an edit, a click in the tree.
TEST(AuxDocuments, TheTabAndTheMainTitleNameTheDocumentAlike) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto tabOf = [&](wxWindow* frame) {
        wxAuiNotebook* book = t.Frame().GetNotebook();
        const int page = book ? book->GetPageIndex(frame) : wxNOT_FOUND;
        return page == wxNOT_FOUND ? std::string("(none)") : book->GetPageText(static_cast<size_t>(page)).utf8_string();
    };
    auto mainTitle = [&] { return t.Frame().GetTitle().utf8_string(); };
    const std::string app = " - Ferrolyn for Tarnwick";

    CAuxDocument* report = NewAux(t, DocumentKind::Report);
    ASSERT_NE(report, nullptr);
    Activate(t, report);
    report->Modify(true);
    auto* view = dynamic_cast<CReportView*>(ViewOf(report));
    ASSERT_NE(view, nullptr);
    view->runOptionsDialog = [](CReportOptionsDlg& dlg) {
        dlg.TitleCtrl()->ChangeValue("Bay 4 Tickets");
        return dlg.Accept() ? wxID_OK : wxID_CANCEL;
    };
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_DOC_OPTIONS));
    t.Pump();
    EXPECT_EQ(tabOf(view->ChildFrame()), "Bay 4 Tickets*");
    EXPECT_EQ(mainTitle(), "Bay 4 Tickets*" + app);
    report->Modify(false);
    t.Pump();
    EXPECT_EQ(tabOf(view->ChildFrame()), "Bay 4 Tickets");
    EXPECT_EQ(mainTitle(), "Bay 4 Tickets" + app);

    for (const AuxCase& c : kCases) {
        CAuxDocument* doc = NewAux(t, c.kind);
        ASSERT_NE(doc, nullptr) << Name(c.kind);
        Activate(t, doc);
        doc->Modify(true);
        t.Pump();
        const std::string tab = tabOf(ViewOf(doc)->ChildFrame());
        EXPECT_EQ(tab.back(), '*') << Name(c.kind);
        EXPECT_EQ(mainTitle(), tab + app) << Name(c.kind);
        doc->Modify(false);
    }

    // A new configuration is modified from the start; clicks in its tree
    // change neither name.
    wxDocument* config = t.NewConfigDocument();
    ASSERT_NE(config, nullptr);
    CDirectoryView* tree = nullptr;
    for (wxView* v : config->GetViewsVector())
        if (auto* d = dynamic_cast<CDirectoryView*>(v)) tree = d;
    ASSERT_NE(tree, nullptr);
    wxWindow* frame = tree->GetFrame();
    t.Pump();
    const std::string expected = config->GetUserReadableName().utf8_string() + "*";
    wxTreeItemIdValue cookie;
    wxTreeItemId item = tree->Tree()->GetFirstChild(tree->Tree()->GetRootItem(), cookie);
    for (int click = 0; click < 4 && item.IsOk(); ++click, item = tree->Tree()->GetNextSibling(item)) {
        tree->Tree()->SelectItem(item);
        t.Pump();
        EXPECT_EQ(tabOf(frame), expected) << "after click " << click;
        EXPECT_EQ(mainTitle(), expected + app) << "after click " << click;
    }
    config->Modify(false);
}

}  // namespace
