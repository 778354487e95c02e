// A translation file pushed through the program's own runner to the
// simulated controller and pulled back: the link announces the new file
// with "DC1" before the upload, and the pulled file opens equal.
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "FrameTestApp.h"
#include "FileServerBench.h"
#include "TransferDialogWait.h"
#include "document/ui/CFerrolynDoc.h"
#include "resources/CommandIds.h"
#include "frame/ui/CFerrolynApp.h"
#include "base/ui/CMDIChildFrame.h"
#include "frame/ui/CMainFrame.h"
#include "sim/Simulator.h"
#include "transfer/ui/CFileTransferDlg.h"
#include "transfer/ui/FileTransferRunner.h"
#include "translations/ui/CTransView.h"
#include "translations/ui/CTranslation.h"

using namespace ferrolyn;
using ferrolyn::test::TransferThroughTheDialog;

namespace {

// Needs the configuration online at the simulator's address before a translation is created. The
// translation is saved first, since a modified document is refused a push.
TEST(TranslationTransfer, PushThenPullThroughTheSimulatedController) {
    FrameTestApp t;
    // Transfers go through the program's own runner and dialog rather than a recorder.
    t.realTransferRunner = true;
    ASSERT_TRUE(StartOffline(t));
    // The controller answers the link too: a translation's push is announced there.
    const std::unique_ptr<sim::Simulator> sim = test::StartFileServer(t, "127.0.27.1", true);
    ASSERT_NE(sim, nullptr);

    auto* config = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(config, nullptr);
    ConfigDocument& data = config->Session().Document();
    // The address set here has to be the simulator's, so Connect below reaches it.
    data.SetIPAddress(0x7F001B01u);
    data.FormatIPAddress();
    // Without an online link the transfer commands are refused and the dialog never runs.
    ASSERT_EQ(config->Connect(false, false), kLinkOnline);
    // Answers any chooser with its first choice, so no dialog waits for a user.
    t.Frame().chooserOverride = [](const std::vector<std::string>&) { return 0; };

    t.Frame().DispatchCommand(ID_NEW_TRANSLATION);
    // Pumping lets the new document and its view exist before they are read back.
    t.Pump();
    auto* doc = dynamic_cast<CTranslation*>(t.Docs().GetDocumentsVector().back());
    ASSERT_NE(doc, nullptr);
    // The non-Latin texts in three different rows check that the round trip keeps UTF-8 intact.
    doc->Entries()[0].user = "Première";
    doc->Entries()[1].user = "Вторая";
    doc->Entries().back().user = "最后";
    test::ScratchFolder folder;
    const std::string saved = folder.File("site.tw4lang");
    auto* view = dynamic_cast<CTransView*>(doc->GetFirstView());
    // Returns the scratch path instead of showing a save dialog.
    view->chooseSavePath = [&](const wxString&) { return wxString::FromUTF8(saved); };
    view->OnFileSave();
    // A push of a modified document would be refused, so the save must have cleared the flag.
    ASSERT_FALSE(doc->IsModified());

    ASSERT_TRUE(TransferThroughTheDialog(t.Frame(), *view, ID_DUMPALL));
    EXPECT_EQ(t.messages.Texts().back(), "File transfer complete.");
    std::vector<std::string> events;
    // rfind(prefix, 0) == 0 is a prefix test, so only DC1 and FTP_STORED… events are kept.
    for (const auto& e : sim->Controller().Events())
        if (e.name == "DC1" || e.name.rfind("FTP_STORED", 0) == 0) events.push_back(e.name + " " + e.detail);
    // Exactly one announcement, then one upload, in that order. The controller stores the file as
    // newtrans.tw4lang, not under the local name site.tw4lang.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].rfind("DC1", 0), 0u);
    EXPECT_EQ(events[1].rfind("FTP_STORED newtrans.tw4lang", 0), 0u) << events[1];

    t.messages.Clear();
    const std::string pulled = folder.File("pulled.tw4lang");
    // The pull writes to a separate path, so the opened copy can be told apart from the pushed
    // document.
    ASSERT_TRUE(TransferThroughTheDialog(t.Frame(), *view, ID_READALL, pulled));
    EXPECT_EQ(t.messages.Texts().back(), "File transfer complete.");
    CTranslation* opened = nullptr;
    // The pulled document is found by its file name; null means it was never opened.
    for (wxDocument* d : t.Docs().GetDocumentsVector())
        if (d->GetFilename().utf8_string() == pulled) opened = dynamic_cast<CTranslation*>(d);
    ASSERT_NE(opened, nullptr);
    // Entry count, ids and translated texts must match entry by entry.
    ASSERT_EQ(opened->GetEntryCount(), doc->GetEntryCount());
    for (size_t i = 0; i < doc->GetEntryCount(); ++i) {
        EXPECT_EQ(opened->Entries()[i].id, doc->Entries()[i].id);
        EXPECT_EQ(opened->Entries()[i].user, doc->Entries()[i].user);
    }
    config->Modify(false);
}

// The table core_literals is renamed away and replaced by a view of the same name. The view's
// recursive query has no end, so it yields rows forever.
TEST(TranslationTransfer, APulledFileThatNeverEndsIsRefusedAndOpensNothing) {
    // The controller serves a translation whose prompts are an endless view.
    test::ScratchFolder folder;
    const std::string crafted = folder.File("crafted.tw4lang");
    test::CopyFile(test::TemplatePath(), crafted);
    test::ExecSql(crafted,
                  "ALTER TABLE core_literals RENAME TO l; CREATE VIEW core_literals AS WITH RECURSIVE r(x) AS "
                  "(SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x, 'a', 'b', 'c' FROM r");
    FrameTestApp t;
    t.realTransferRunner = true;
    ASSERT_TRUE(StartOffline(t));
    const std::unique_ptr<sim::Simulator> sim = test::StartFileServer(t, "127.0.27.2", true);
    ASSERT_NE(sim, nullptr);
    // The simulator serves these crafted bytes as the translation to pull.
    sim->SetProduct("translation", test::FileBytes(crafted));
    auto* config = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(config, nullptr);
    config->Session().Document().SetIPAddress(0x7F001B02u);
    config->Session().Document().FormatIPAddress();
    ASSERT_EQ(config->Connect(false, false), kLinkOnline);
    t.Frame().chooserOverride = [](const std::vector<std::string>&) { return 0; };

    t.Frame().DispatchCommand(ID_NEW_TRANSLATION);
    t.Pump();
    auto* doc = dynamic_cast<CTranslation*>(t.Docs().GetDocumentsVector().back());
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CTransView*>(doc->GetFirstView());
    const size_t documents = t.Docs().GetDocumentsVector().size();
    const std::string pulled = folder.File("pulled.tw4lang");
    ASSERT_TRUE(TransferThroughTheDialog(t.Frame(), *view, ID_READALL, pulled));
    // An extra pump lets the open attempt after the transfer finish.
    t.Pump();
    bool refused = false;
    // The refusal need not be the last message, so every text is scanned.
    for (const std::string& text : t.messages.Texts())
        refused = refused || text == pulled + " cannot be opened: core_literals is a view, not a table.";
    EXPECT_TRUE(refused) << ::testing::PrintToString(t.messages.Texts());
    EXPECT_EQ(t.Docs().GetDocumentsVector().size(), documents);
    doc->Modify(false);
    config->Modify(false);
}

}  // namespace
