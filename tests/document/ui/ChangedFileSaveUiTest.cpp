// Two technicians share one file: a save over a file that another program
// wrote or replaced since this program read it asks first, for the
// configuration and for the auxiliary documents alike. No (and silent mode's
// answer) leaves the other program's file as it is and the document
// modified; Yes overwrites it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "DocumentTestSupport.h"
#include "FrameTestApp.h"
#include "document/ui/CAuxDocument.h"
#include "document/ui/CAuxView.h"
#include "document/ui/CFerrolynDoc.h"
#include "model/DocumentTypes.h"
#include "resources/CommandIds.h"
#include "frame/ui/CFerrolynApp.h"
#include "frame/ui/CMainFrame.h"

using namespace ferrolyn;

namespace {

const char kQuestion[] = "shared.%s has been changed by another program since it was opened. Overwrite it?";

std::string Question(const std::string& extension) {
    char text[200];
    std::snprintf(text, sizeof text, kQuestion, extension.c_str());
    return text;
}

// What the other program does to the file: writes into it, or puts a new
// file in its place, as a save by rename does.
struct OtherProgram {
    const char* what;
    bool replaces;
};
const OtherProgram kOthers[] = {{"writes into the file", false}, {"replaces the file", true}};

void OtherProgramRuns(const OtherProgram& other, const std::string& file, const std::string& sql) {
    // The file system's clock moves in steps of a few milliseconds.
    ::usleep(20000);
    if (!other.replaces) {
        test::ExecSql(file, sql);
        return;
    }
    const std::string fresh = file + ".other";
    test::CopyFile(file, fresh);
    test::ExecSql(fresh, sql);
    ASSERT_EQ(std::rename(fresh.c_str(), file.c_str()), 0);
}

struct Answer {
    const char* what;
    int answer;
    bool overwrites;
};
// Silent mode prints the question and answers OK.
const Answer kAnswers[] = {{"No", IDNO, false}, {"silent", IDOK, false}, {"Yes", IDYES, true}};

std::string IpAddress(const std::string& file) {
    return test::QueryOne(file, "SELECT value FROM doc_config WHERE key='IPAddress'");
}

}  // namespace

TEST(ChangedFileSave, AConfigurationSavedOverAnotherProgramsChangeAsksFirst) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    for (const OtherProgram& other : kOthers) {
        for (const Answer& a : kAnswers) {
            SCOPED_TRACE(std::string(other.what) + ", " + a.what);
            const std::string file = t.root + "/work/shared.TW4";
            test::CopyFile(t.root + "/work/DefaultTW4.dat", file);
            const std::string ours = IpAddress(file);
            auto* doc = dynamic_cast<CFerrolynDoc*>(t.app->OpenDocumentFile(file));
            ASSERT_NE(doc, nullptr);
            t.Pump();
            // The other program's save: another controller address.
            OtherProgramRuns(other, file, "UPDATE doc_config SET value='2130706493' WHERE key='IPAddress'");
            doc->Modify(true);
            t.messages.Clear();
            t.messages.Answer(a.answer);
            EXPECT_EQ(doc->Save(), a.overwrites);
            ASSERT_EQ(t.messages.Texts().size(), 1u);
            EXPECT_EQ(t.messages.Texts()[0], Question("TW4"));
            EXPECT_EQ(IpAddress(file), a.overwrites ? ours : "2130706493");
            EXPECT_EQ(doc->IsModified(), !a.overwrites);
            // Once overwritten, the file is this document's again: the next
            // save does not ask.
            if (a.overwrites) {
                t.messages.Clear();
                doc->Modify(true);
                EXPECT_TRUE(doc->Save());
                EXPECT_TRUE(t.messages.Texts().empty());
            }
            // Another name is no conflict.
            t.messages.Clear();
            EXPECT_TRUE(doc->OnSaveDocument(wxString::FromUTF8(t.root + "/work/mine.TW4")));
            EXPECT_TRUE(t.messages.Texts().empty());
            doc->Modify(false);
            t.Docs().CloseDocument(doc, true);
            t.Pump();
        }
    }
}

TEST(ChangedFileSave, AnAuxiliaryDocumentSavedOverAnotherProgramsChangeAsksFirst) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    const DocumentType& type = DocumentTypeOf(DocumentKind::Translation);
    const std::string extension = SaveExtension(type).substr(1);
    const std::string file = t.root + "/work/shared." + extension;
    for (const OtherProgram& other : kOthers) {
        for (const Answer& a : kAnswers) {
            SCOPED_TRACE(std::string(other.what) + ", " + a.what);
            // A file this program wrote, opened again as the technicians do.
            {
                auto* made = dynamic_cast<CAuxDocument*>(
                    t.Frame().DispatchCommand(type.newCommand) ? t.Docs().GetDocumentsVector().back() : nullptr);
                ASSERT_NE(made, nullptr);
                t.Pump();
                ::unlink(file.c_str());
                ASSERT_TRUE(made->OnSaveDocument(wxString::FromUTF8(file)));
                made->Modify(false);
                t.Docs().CloseDocument(made, true);
                t.Pump();
            }
            auto* doc = dynamic_cast<CAuxDocument*>(t.app->OpenDocumentFile(file));
            ASSERT_NE(doc, nullptr);
            t.Pump();
            OtherProgramRuns(other, file, "PRAGMA user_version = 77");
            const std::string theirs = test::FileBytes(file);
            doc->Modify(true);
            t.messages.Clear();
            t.messages.Answer(a.answer);
            // The user's Save.
            wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
            ASSERT_NE(doc->GetFirstView(), nullptr);
            doc->GetFirstView()->ProcessEventLocally(save);
            ASSERT_EQ(t.messages.Texts().size(), 1u);
            EXPECT_EQ(t.messages.Texts()[0], Question(extension));
            EXPECT_EQ(test::FileBytes(file) == theirs, !a.overwrites);
            EXPECT_EQ(test::QueryOne(file, "PRAGMA user_version"), a.overwrites ? "0" : "77");
            EXPECT_EQ(doc->IsModified(), !a.overwrites);
            doc->Modify(false);
            t.Docs().CloseDocument(doc, true);
            t.Pump();
        }
    }
}
