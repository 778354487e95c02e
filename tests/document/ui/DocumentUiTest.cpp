/*
 * Drives configuration documents through a started frame application: creating one from the
 * template, opening a migrated copy of an older file, the close and save prompts, keeping the two
 * modified flags in step, and the first save of an imported file. Each test gets a fresh
 * FrameTestApp from the fixture, whose SetUp writes a profile before starting it, so the program
 * reads that profile at start. Message boxes go to sandbox_.messages, which records their texts
 * and returns the reply set by Answer. Pump runs queued events, and some opens only finish once it
 * has run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FrameTestApp.h"
#include "DocumentTestSupport.h"
#include "document/ui/CFerrolynDoc.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "frame/ui/CMainFrame.h"

using namespace ferrolyn;

namespace {

class DocumentUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The profile's folder may not exist yet in a fresh sandbox, and without it the ofstream
        // below fails quietly, setting only its failbit.
        std::filesystem::create_directories(std::filesystem::path(sandbox_.profile).parent_path());
        // Written before Start so the started program reads it; the new documents below are
        // expected to come up offline.
        std::ofstream(sandbox_.profile) << "[General]\nAutoConnect=0\n";
        ASSERT_TRUE(sandbox_.Start());
    }

    // Keeps only the configuration documents from the manager's list, in the list's order; any
    // other document type fails the dynamic_cast and is skipped.
    std::vector<CFerrolynDoc*> ConfigDocs() {
        std::vector<CFerrolynDoc*> docs;
        for (wxDocument* d : sandbox_.Docs().GetDocumentsVector())
            if (auto* c = dynamic_cast<CFerrolynDoc*>(d)) docs.push_back(c);
        return docs;
    }

    FrameTestApp sandbox_;
};

TEST_F(DocumentUiTest, NewDocumentNeverTakesTheTemplatesName) {
    const std::string templ = sandbox_.root + "/work/DefaultTW4.dat";
    const std::string before = test::FileBytes(templ);
    auto* doc = dynamic_cast<CFerrolynDoc*>(sandbox_.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->GetDocumentSaved());  // Save goes through Save As
    // The new document must not carry the template's file name; the template's bytes are compared
    // again after the save at the end of the test.
    EXPECT_EQ(doc->GetFilename().Find("DefaultTW4"), wxNOT_FOUND);
    ASSERT_NE(doc->Session().Document().GetConfigDirectory(), nullptr);
    EXPECT_EQ(doc->GetLinkState(), kLinkOffline);
    EXPECT_EQ(doc->GetIPAddressText(), "192.168.0.1");
    // Named after its template, counted per template.
    const wxString name = doc->GetUserReadableName();
    long number = 0;
    // "TW4ConfigFile" is 13 characters, so Mid(13) is the counter: "TW4ConfigFile3" gives 3, and
    // the second document must then read "TW4ConfigFile4".
    ASSERT_TRUE(name.StartsWith("TW4ConfigFile") && name.Mid(13).ToLong(&number)) << name;
    auto* second = dynamic_cast<CFerrolynDoc*>(sandbox_.NewConfigDocument());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetUserReadableName(), wxString::Format("TW4ConfigFile%ld", number + 1));
    // The second document is cleared and its views deleted, so only the first document stays
    // modified for the rest of the test.
    second->Modify(false);
    second->DeleteAllViews();

    const wxString target = wxString::FromUTF8(sandbox_.root + "/work/site.TW4");
    // OnSaveDocument takes the path directly, with no file dialog; afterwards the document is
    // clean, counted as saved, and named after the target.
    ASSERT_TRUE(doc->OnSaveDocument(target));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->GetDocumentSaved());
    EXPECT_EQ(doc->GetFilename(), target);
    // Comparing the template's bytes before and after shows the new document was never written
    // back to it.
    EXPECT_TRUE(test::FileBytes(templ) == before) << "the template changed";

    // Uppercase .TW4 was accepted above, so the extension check ignores case; any other extension
    // is refused with a message box whose text, leading space included, is checked exactly.
    EXPECT_FALSE(doc->OnSaveDocument(wxString::FromUTF8(sandbox_.root + "/work/site.abc")));
    EXPECT_EQ(sandbox_.messages.Texts().back(), " File should be saved with .tw4 extension.");
}

TEST_F(DocumentUiTest, OlderFileOpensItsMigratedCopyAfterwards) {
    const std::string old = sandbox_.root + "/work/old.tw4";
    test::CopyFile(test::TemplatePath(), old);
    // Lowering the stored revision makes the file count as older than the current format.
    test::ExecSql(old, "UPDATE core_revisions SET ferrolyn_revision = 68101;");  // 1.10.5
    // CreateDocument itself returns no document for an older file; the migrated copy is opened
    // from a queued event, so no document exists until Pump runs.
    wxDocument* opened = sandbox_.Docs().CreateDocument(wxString::FromUTF8(old), wxDOC_SILENT);
    EXPECT_EQ(opened, nullptr);
    EXPECT_TRUE(ConfigDocs().empty());
    sandbox_.Pump();
    auto docs = ConfigDocs();
    ASSERT_EQ(docs.size(), 1u);
    // The copy sits beside the original, named with an -1_11 suffix, and opens unmodified.
    EXPECT_TRUE(docs[0]->GetFilename().EndsWith("old-1_11.TW4"));
    EXPECT_FALSE(docs[0]->IsModified());
}

TEST_F(DocumentUiTest, CloseAndSaveModified) {
    auto* doc = dynamic_cast<CFerrolynDoc*>(sandbox_.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    {
        // While the BusyGuard lives, both close paths refuse outright; the check allows an empty
        // message log, or a last message that is not the save question.
        BusyGuard busy;
        EXPECT_FALSE(doc->Close());
        EXPECT_FALSE(doc->OnCloseDocument());
        EXPECT_TRUE(sandbox_.messages.Texts().empty() ||
                    sandbox_.messages.Texts().back().find("Save changes") == std::string::npos);
    }
    sandbox_.messages.Clear();
    // Answer sets the reply the next message box returns; Cancel makes OnSaveModified return false
    // and leaves the document modified.
    sandbox_.messages.Answer(IDCANCEL);
    EXPECT_FALSE(doc->OnSaveModified());
    ASSERT_EQ(sandbox_.messages.Texts().size(), 1u);
    EXPECT_EQ(sandbox_.messages.Texts()[0], "Save changes to " + doc->GetUserReadableName().ToStdString() + "?");
    // The prompt uses the readable name, which for a new document is the per-template counter
    // name.
    EXPECT_EQ(sandbox_.messages.Texts()[0].rfind("Save changes to TW4ConfigFile", 0), 0u);
    EXPECT_TRUE(doc->IsModified());
    // No lets the close go on (true) and clears the modified flag.
    sandbox_.messages.Answer(IDNO);
    EXPECT_TRUE(doc->OnSaveModified());
    EXPECT_FALSE(doc->IsModified());
}

// The flag lives in the session's data, where pastes, pulls and opens set it;
// the framework's own copy, which marks the window titles, has to follow it
// both ways.
TEST_F(DocumentUiTest, TheFrameworkFollowsTheDataModifiedFlag) {
    auto* doc = dynamic_cast<CFerrolynDoc*>(sandbox_.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    ConfigDocument& data = doc->Session().Document();
    EXPECT_TRUE(data.IsModified());
    // The qualified call reads the base class's own flag, even if CFerrolynDoc overrides
    // IsModified.
    EXPECT_TRUE(doc->wxDocument::IsModified());
    data.Modify(false);
    EXPECT_FALSE(doc->wxDocument::IsModified());
    data.Modify(true);
    EXPECT_TRUE(doc->wxDocument::IsModified());
    // The other way round: clearing through the document clears the session data's flag too.
    doc->Modify(false);
    EXPECT_FALSE(data.IsModified());
    EXPECT_FALSE(doc->wxDocument::IsModified());
}

}  // namespace

// An imported previous-generation file has no file of its own yet: Save
// (from the ribbon, or Ctrl+S) asks for a name in the current format and
// never writes the old file; the document is a current one afterwards.
TEST_F(DocumentUiTest, TheFirstSaveOfAnImportedFileIsASaveAsToTheCurrentFormat) {
    // A header alone: network link to a loopback address, no records.
    std::string k3x(74, '\0');
    // Appends v as four bytes, least significant first, so the header does not depend on the
    // host's byte order.
    auto put32 = [&k3x](uint32_t v) {
        for (int i = 0; i < 4; ++i) k3x.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // After the 74 zero bytes come ten 32-bit words and then 66 more zero bytes, 180 bytes in all.
    // The third word is the loopback address named above, and the next five hold 1 to 5.
    put32(0);
    put32(1);
    put32(0x7F0000F3u);
    for (uint32_t arm = 1; arm <= 5; ++arm) put32(arm);
    put32(0);
    put32(0);
    k3x += std::string(66, '\0');
    const std::string old = sandbox_.root + "/work/set1.K3X";
    // Binary mode, so no byte is translated on the way to disk.
    std::ofstream(old, std::ios::binary) << k3x;
    auto* doc = dynamic_cast<CFerrolynDoc*>(sandbox_.Docs().CreateDocument(wxString::FromUTF8(old), wxDOC_SILENT));
    ASSERT_NE(doc, nullptr);
    // Pump lets any queued work from the open finish first; an import comes up modified because it
    // has no file of its own in the current format yet.
    sandbox_.Pump();
    EXPECT_TRUE(doc->IsModified());
    wxString proposed;
    // Stands in for the save dialog: it records the offered path and accepts it unchanged, so the
    // save runs with no user input.
    doc->chooseSavePath = [&](const wxString& p) {
        proposed = p;
        return p;
    };
    // The save goes through the frame's command dispatch, the same path as the ribbon or Ctrl+S.
    ASSERT_TRUE(sandbox_.Frame().DispatchCommand(ID_FILE_SAVE));
    // The offered name keeps the folder and base name and swaps .K3X for .TW4; the next check
    // shows the old file's bytes are untouched.
    EXPECT_EQ(proposed.utf8_string(), sandbox_.root + "/work/set1.TW4");
    EXPECT_EQ(test::FileBytes(old), k3x);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetFilename().utf8_string(), sandbox_.root + "/work/set1.TW4");
    // Every SQLite database starts with the header string "SQLite format 3", so these first 15
    // bytes show the save wrote the current format.
    EXPECT_EQ(test::FileBytes(sandbox_.root + "/work/set1.TW4").substr(0, 15), "SQLite format 3");
    // After the save the document belongs to the current-format template and shows only the new
    // file's name.
    EXPECT_EQ(doc->GetDocumentTemplate(), sandbox_.Frame().GetTemplate(IDR_TW4_CONFIG));
    EXPECT_EQ(doc->GetUserReadableName(), "set1.TW4");
}
