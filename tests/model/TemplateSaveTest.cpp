// The template-copy save tells its failures only through the messages its
// caller passes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/CDbSQLite.h"
#include "model/TemplateSave.h"
#include "base/Messages.h"

using namespace ferrolyn;

namespace {

// mkdtemp fills in the XXXXXX in place through data(); on failure the folder name is empty.
std::string MakeFolder() {
    std::string tmpl = "/tmp/ferrolyn-template-save-XXXXXX";
    return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// Members are built in declaration order, so folder is set before path and the template path use
// it. shown collects what the caller's messages receive, panes collects the status texts, and
// global records anything sent through the global backend while the bench lives.
struct SaveBench {
    std::string folder = MakeFolder();
    std::string path = folder + "/out.db";
    FileServices services;
    std::vector<std::string> shown;
    std::vector<std::pair<int, std::string>> panes;
    SaveMessages messages{[this](const std::string& text) { shown.push_back(text); }};
    RecordingMessageBackend global;
    ScopedMessageBackend scope{&global};

    // The template holds table t with one row, so writers have a table to act on, as the "prepare"
    // case's UPDATE t does.
    SaveBench() {
        services.templatePath = folder + "/template.db";
        CDbSQLite db;
        db.Open(services.templatePath);
        db.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY)");
        db.Execute("INSERT INTO t VALUES (1)");
        db.Close();
        services.setStatus = [this](int pane, const std::string& text) { panes.emplace_back(pane, text); };
    }
    // The error_code overload keeps remove_all from throwing in the destructor.
    ~SaveBench() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

TEST(TemplateSave, FailuresGoToTheCallersMessagesOnly) {
    struct Case {
        const char* what;
        const char* failStep;
        TemplateWriter write;
        std::string reason;
    };
    const TemplateWriter writes = [](CDbSQLite&, std::string&) { return true; };
    // failStep names the step at which to force a failure. An empty one forces none, so the writer
    // itself fails. reason is the text the message must carry after its fixed opening.
    const std::vector<Case> cases = {
        {"copy", "copy", writes, "Could not create a file in "},
        {"writer", "", [](CDbSQLite&, std::string& error) { error = "No room."; return false; }, "No room."},
        // A statement that fails gives the save SQLite's reason.
        {"step", "", [](CDbSQLite& db, std::string&) { return db.Execute("SELECT abs(-9223372036854775808)"); },
         "integer overflow"},
        {"prepare", "", [](CDbSQLite& db, std::string&) { return db.Execute("UPDATE t SET \"nothing\" = 1"); },
         "Failed to create statement object - error 1 returned from sqlite3_prepare().\nno such column: nothing"},
        {"commit", "commit", writes, "Could not commit the update: "},
        {"rename", "rename", writes, "Could not replace "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveBench b;
        const std::string step = c.failStep;
        b.services.failStep = [step](const std::string& s) { return s == step; };
        EXPECT_FALSE(SaveIntoTemplateCopy("The thing", b.path, b.services, b.messages, c.write));
        ASSERT_EQ(b.shown.size(), 1u);
        // rfind from position 0 can only match at the start, so this is a prefix check: "The thing
        // was not saved to <path>.\n\n" followed by the reason.
        EXPECT_EQ(b.shown[0].rfind("The thing was not saved to " + b.path + ".\n\n" + c.reason, 0), 0u) << b.shown[0];
        EXPECT_TRUE(b.shown[0].ends_with("\n\nThe file on disk has not been changed.")) << b.shown[0];
        EXPECT_FALSE(std::filesystem::exists(b.path));
        ASSERT_FALSE(b.panes.empty());
        EXPECT_EQ(b.panes.back(), (std::pair<int, std::string>{0, "Ferrolyn Ready"}));
        EXPECT_TRUE(b.global.Requests().empty());
    }

    // Without messages a failure stays quiet.
    SaveBench b;
    b.services.failStep = [](const std::string& s) { return s == "copy"; };
    // Empty messages leave no callback, yet the save still fails and nothing reaches the global
    // backend.
    EXPECT_FALSE(SaveIntoTemplateCopy("The thing", b.path, b.services, {}, writes));
    EXPECT_TRUE(b.global.Requests().empty());

    // The same bench is reused: the failed copy left no output file, and with no forced step the
    // save succeeds and shows nothing.
    b.services.failStep = {};
    EXPECT_TRUE(SaveIntoTemplateCopy("The thing", b.path, b.services, b.messages, writes));
    EXPECT_TRUE(b.shown.empty());
    EXPECT_TRUE(std::filesystem::exists(b.path));
}
