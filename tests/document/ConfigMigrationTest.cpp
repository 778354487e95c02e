/*
 * Checks that opening a configuration saved by an older revision writes a migrated copy next to it
 * instead of loading it. The fixture builds each old file from the template (OldFile), opens it
 * through OpenConfigFile with a recording message backend and a replaceable progress factory
 * (Open), and then compares old and new files with DumpTable, QueryOne and QueryColumn. Answers to
 * the migration's questions are queued on messages_ before each open, in the order they are asked.
 * The tests cover the derived name, values kept as stored, progress and cancel, replacing an
 * earlier file or a link, failures at named steps, refused values and rows, and files that cannot
 * be migrated.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "DocumentTestSupport.h"
#include "document/ConfigDocument.h"
#include "document/ConfigMigration.h"
#include "document/ConfigOpen.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn {
namespace {

using test::ExecSql;
using test::QueryColumn;
using test::QueryOne;
using test::ScratchFolder;

// Every row of a table in rowid order, each value with its storage class;
// reals by their bits, so a lost digit shows.
std::vector<std::string> DumpTable(const std::string& path, const std::string& table) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // The file is opened read-only, so a dump never alters what it compares. If the open or
    // prepare fails, the loop is skipped and an empty list comes back, which the callers check
    // for.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    // The table name is wrapped in double quotes, so it reads as an identifier even where it would
    // clash with a keyword.
    std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    // The leading letter marks the storage class, so integer 4 ("i4|") and text
                    // '4' ("t4|") do not compare equal.
                    row += "i" + std::to_string(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT: {
                    double d = sqlite3_column_double(st, c);
                    uint64_t bits;
                    // The raw bits are compared instead of a printed value: std::to_string would
                    // turn 3.141592653589793 into "3.141593" and hide a lost digit.
                    std::memcpy(&bits, &d, sizeof bits);
                    row += "f" + std::to_string(bits);
                    break;
                }
                case SQLITE_NULL:
                    row += "n";
                    break;
                default:
                    // Every class not handled above, text included, is read through
                    // sqlite3_column_text.
                    row += "t" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
                }
                // The separator ends each column, so "1","23" and "12","3" give different rows.
                row += "|";
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Fixture shared by every test. It owns the scratch folder, captures every message shown, and lets
// a test swap the progress window the migration opens.
class ConfigMigrationTest : public ::testing::Test {
protected:
    // The template must already be built, because each old file is copied from it. gmtId_ is the
    // dictionary's id for system_config.gmt_offset, and OldFile uses it to pick the var_columns
    // row whose security level it sets.
    void SetUp() override {
        ASSERT_TRUE(test::TemplateDictionary().IsBuilt()) << "template missing: " << test::TemplatePath();
        gmtId_ = test::TemplateDictionary().GetColumnId("system_config", "gmt_offset");
        ASSERT_GT(gmtId_, 0);
    }

    // A configuration saved by 1.10.5, made from the current template with
    // values a user may have set.
    std::string OldFile(const std::string& name) {
        // The copy starts out at the current layout. Only the revision and a few values are then
        // changed, so any difference after migration comes from the migration itself.
        std::string path = folder_.File(name);
        test::CopyFile(test::TemplatePath(), path);
        // The quotes in the ticket header test SQL escaping, and the long pi tests every digit of
        // a double. The extra doc_config row is not in the template, and ComAddress '9' is later
        // read back as station address 9.
        ExecSql(path,
                "UPDATE core_revisions SET ferrolyn_revision = " + std::to_string(0x010A05) +
                    ";"
                    "UPDATE system_config SET ticket_header_1 = 'O''Brien''s \"depot\"', gmt_offset = "
                    "3.141592653589793;"
                    "UPDATE recipe_config SET recipe_name = 'Seven' WHERE recipe_config_id = 7;"
                    "UPDATE recipe_inj_config SET inj_vol = 1.0625 WHERE recipe_no = 2 AND inj_no = 3;"
                    "UPDATE arm_config SET low_flow_rate = 77.5 WHERE arm_config_id = 4;"
                    "UPDATE bay_config SET bay_perm_1_type = 1 WHERE bay_config_id = 2;"
                    "UPDATE var_columns SET var_security = 4 WHERE var_columns_id = " +
                    std::to_string(gmtId_) +
                    ";"
                    "UPDATE doc_config SET value = '9' WHERE key = 'ComAddress';"
                    "INSERT INTO doc_config VALUES ('Extra', 'x''y');");
        return path;
    }

    // Opening an old file never loads it into the document. The result only reports where the
    // migrated copy went, or an empty path when none was made.
    OpenResult Open(const std::string& path) {
        ConfigDocument doc;
        DocumentServices services = test::TestServices();
        // An empty factory leaves the migration on its default progress; a test that sets
        // progress_ sees every window it opens.
        services.progress = progress_;
        OpenResult result = OpenConfigFile(doc, path, services);
        // These expectations hold for every test that opens through this helper, including
        // failures and cancels.
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(doc.GetFirstDirectory(), nullptr);
        return result;
    }

    ScratchFolder folder_;
    RecordingMessageBackend messages_;
    // The migration's progress windows; unset: RecordingProgress.
    ProgressFactory progress_;
    // Declared after messages_, so the backend exists before this scope installs it and outlives
    // it when members are destroyed in reverse order.
    ScopedMessageBackend scope_{&messages_};
    int gmtId_ = 0;
};

// MigratedPath is a pure name function; nothing is created on disk here.
TEST_F(ConfigMigrationTest, MigratedPathComesFromTheFileNamesExtension) {
    struct Case {
        const char* old;
        const char* migrated;
    };
    // The extension is matched without regard to case, and the suffix goes before the last dot of
    // the file name only, never a dot in a folder. A different extension is replaced by .TW4, a
    // name without one gets it appended, and ".hidden" counts as having no extension.
    const Case cases[] = {
        {"/sites/North.TW4", "/sites/North-1_11.TW4"},
        {"/sites/bay.tw4", "/sites/bay-1_11.TW4"},
        {"/old.tw4/plant.Tw4", "/old.tw4/plant-1_11.TW4"},
        {"/sites/plant.cfg", "/sites/plant-1_11.TW4"},
        {"/sites/plant", "/sites/plant-1_11.TW4"},
        {"/sites/a.b.tw4", "/sites/a.b-1_11.TW4"},
        {"/sites/.hidden", "/sites/.hidden-1_11.TW4"},
    };
    for (const auto& c : cases) EXPECT_EQ(MigratedPath(c.old), c.migrated) << c.old;
}

// The happy path: every parameter value arrives unchanged and the old file's bytes stay the same.
TEST_F(ConfigMigrationTest, EveryValueMovesAndTheOldFileIsOnlyRead) {
    const std::string old = OldFile("plant.tw4");
    // Bytes are read before the open, so a write of any kind to the old file shows up afterwards.
    const std::string before = test::FileBytes(old);
    OpenResult result = Open(old);
    ASSERT_EQ(result.migratedPath, folder_.File("plant-1_11.TW4"));
    EXPECT_TRUE(test::FileBytes(old) == before) << "the old file changed";
    // Only the new file is added, so no journal or temporary file is left behind.
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"plant-1_11.TW4", "plant.tw4"}));
    // Exactly two messages: the notice before the work starts and the success report that names
    // the new file.
    ASSERT_EQ(messages_.Texts().size(), 2u);
    EXPECT_EQ(messages_.Texts()[0],
              "This configuration was saved with an old version of Ferrolyn and will be updated to the 1.11.0 version now.");
    EXPECT_EQ(messages_.Texts()[1],
              "The opened Ferrolyn IV configuration was successfully updated.\n\nA new file named 'plant-1_11.TW4' was "
              "created in the same directory as the original file.");

    const std::string& fresh = result.migratedPath;
    // Only the stored revision moves to the current one; the value tables below must match row for
    // row.
    EXPECT_EQ(QueryOne(fresh, "SELECT ferrolyn_revision FROM core_revisions"), std::to_string(0x010B00));
    // The list of parameter tables comes from the template's own dictionary, so a table added to
    // the template is covered without changing this test.
    for (const std::string& table :
         QueryColumn(test::TemplatePath(), "SELECT table_name FROM core_tables WHERE database_name = 'pDB' AND "
                                           "table_type = 'parameters'")) {
        auto expected = DumpTable(old, table);
        // An empty dump would make the comparison below pass trivially, so each table must hold
        // rows.
        EXPECT_FALSE(expected.empty()) << table;
        EXPECT_EQ(DumpTable(fresh, table), expected) << table;
    }
    EXPECT_EQ(QueryOne(fresh, "SELECT ticket_header_1 FROM system_config"), "O'Brien's \"depot\"");
    EXPECT_EQ(QueryOne(fresh, "SELECT var_security FROM var_columns WHERE var_columns_id = " + std::to_string(gmtId_)),
              "4");
    // doc_config is copied whole, including the 'Extra' key the template does not have.
    EXPECT_EQ(QueryColumn(fresh, "SELECT key || '=' || value FROM doc_config ORDER BY key"),
              QueryColumn(old, "SELECT key || '=' || value FROM doc_config ORDER BY key"));

    // The new file opens as a document of its own, at the current revision.
    ConfigDocument doc;
    // The migrated file must load as a current document. ComAddress '9' becomes station address 9.
    ASSERT_TRUE(OpenConfigFile(doc, fresh, test::TestServices()).loaded);
    EXPECT_EQ(doc.GetStationAddress(), 9);
}

// Cancel arrives after the third step, and the test checks that nothing is written or replaced.
TEST_F(ConfigMigrationTest, ProgressShowsEachScreenAndCancelKeepsEverything) {
    const std::string old = OldFile("depot.TW4");
    const std::string before = test::FileBytes(old);
    RecordingProgress record;
    // The recording progress reports a cancel once it has counted three steps.
    record.CancelAfterSteps(3);
    RecordingProgress* shown = &record;
    int windows = 0;
    // Each window forwards to the one recording, so the counts survive the window's destruction;
    // windows counts how many were opened.
    progress_ = [&](const std::string& caption) -> std::unique_ptr<IProgress> {
        EXPECT_EQ(caption, "Migrating Ferrolyn Configuration...");
        ++windows;
        return std::make_unique<ForwardingProgress>(record);
    };
    // An earlier migrated file stays as it was.
    const std::string earlier = folder_.File("depot-1_11.TW4");
    test::CopyFile(test::TemplatePath(), earlier);
    const std::string earlierBytes = test::FileBytes(earlier);
    // IDOK answers the opening notice and IDYES agrees to replace the earlier file. Even so, the
    // cancel must stop the replacement.
    messages_.Answer(IDOK);
    messages_.Answer(IDYES);  // replace the earlier file
    OpenResult result = Open(old);
    EXPECT_TRUE(result.migratedPath.empty());
    EXPECT_EQ(windows, 1);
    // Exactly three steps means the migration stops stepping as soon as it sees the cancel.
    EXPECT_EQ(shown->Steps(), 3);
    EXPECT_GE(shown->Pumps(), 3);
    // The range is set before the work starts and covers more than the three steps taken.
    EXPECT_GT(shown->GetUpper(), 10);
    ASSERT_GE(shown->Texts().size(), 3u);
    EXPECT_EQ(shown->Texts()[0], "Starting configuration migration.");
    // rfind with position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(shown->Texts()[1].rfind("Migrating: ", 0), 0u);
    EXPECT_EQ(messages_.Texts().back(), "The configuration file update has been canceled.");
    EXPECT_TRUE(test::FileBytes(old) == before);
    // The earlier file keeps its bytes although the user said yes, so the replacement happens only
    // after all the work succeeds.
    EXPECT_TRUE(test::FileBytes(earlier) == earlierBytes);
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"depot-1_11.TW4", "depot.TW4"}));
}

// The earlier file is plain text, not a database, so any write into it would show up as a change
// in its bytes.
TEST_F(ConfigMigrationTest, AnEarlierMigratedFileIsReplacedOnlyWhenTheUserSaysSo) {
    const std::string old = OldFile("bay.tw4");
    const std::string earlier = folder_.File("bay-1_11.TW4");
    {
        std::ofstream out(earlier);
        out << "earlier work";
    }
    messages_.Answer(IDOK);
    // IDNO declines the replacement, which must leave no migrated path and the earlier file as it
    // was.
    messages_.Answer(IDNO);
    OpenResult declined = Open(old);
    EXPECT_TRUE(declined.migratedPath.empty());
    EXPECT_EQ(test::FileBytes(earlier), "earlier work");
    // The second request is the yes/no question, and its text names the file it would replace.
    ASSERT_EQ(messages_.Requests().size(), 2u);
    EXPECT_EQ(messages_.Requests()[1].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_NE(messages_.Texts()[1].find("bay-1_11.TW4"), std::string::npos);

    messages_.Clear();
    messages_.Answer(IDOK);
    messages_.Answer(IDYES);
    OpenResult replaced = Open(old);
    // After a yes, the earlier path holds the migrated configuration, including recipe 7's name.
    EXPECT_EQ(replaced.migratedPath, earlier);
    EXPECT_EQ(QueryOne(earlier, "SELECT recipe_name FROM recipe_config WHERE recipe_config_id = 7"), "Seven");

    // A silent run has nobody to ask: it replaces and says which file it replaced.
    {
        std::ofstream out(earlier, std::ios::trunc);
        out << "earlier work";
    }
    testing::internal::CaptureStdout();
    // In console mode no dialog can be answered. The migration prints to stdout instead, with CRLF
    // line ends, and replaces without asking.
    ConsoleMode = true;
    OpenResult scripted = Open(old);
    // Reset right after the open, so later tests run with dialogs again.
    ConsoleMode = false;
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(scripted.migratedPath, earlier);
    EXPECT_EQ(QueryOne(earlier, "SELECT recipe_name FROM recipe_config WHERE recipe_config_id = 7"), "Seven");
    EXPECT_NE(printed.find("Replacing the existing file 'bay-1_11.TW4' with the updated configuration.\r\n"),
              std::string::npos)
        << printed;
    // No question is printed, only the statement of what was replaced.
    EXPECT_EQ(printed.find("Replace it"), std::string::npos);
}

// The migrated file's name is one the program makes: whatever stands there
// (here a link to a file the user never named) is replaced, never written through.
TEST_F(ConfigMigrationTest, ALinkAtTheMigratedNameIsReplacedNotWrittenThrough) {
    const std::string old = OldFile("bay.tw4");
    const std::string victim = folder_.File("someone-elses.dat");
    {
        std::ofstream out(victim);
        out << "not a configuration";
    }
    const std::string migrated = folder_.File("bay-1_11.TW4");
    // The link at the migrated name points at an unrelated file that must keep its contents.
    ASSERT_EQ(::symlink(victim.c_str(), migrated.c_str()), 0);
    testing::internal::CaptureStdout();
    ConsoleMode = true;
    OpenResult result = Open(old);
    ConsoleMode = false;
    // The printed output is captured only so it does not reach the console.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.migratedPath, migrated);
    // The link's target keeps its bytes, so the migration never opened the name for writing
    // through the link.
    EXPECT_EQ(test::FileBytes(victim), "not a configuration");
    struct stat st {};
    // lstat examines the link itself rather than its target, so a regular file here means the link
    // was replaced.
    ASSERT_EQ(::lstat(migrated.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was replaced by the new file";
    EXPECT_EQ(QueryOne(migrated, "SELECT recipe_name FROM recipe_config WHERE recipe_config_id = 7"), "Seven");
}

TEST_F(ConfigMigrationTest, FailuresAreReportedAndLeaveNoFile) {
    struct Case {
        const char* name;
        std::string step;
    };
    // Each case makes one named step of the migration fail through the failStep hook of the
    // services.
    const Case cases[] = {{"statement", "statement"}, {"commit", "commit"}, {"rename", "rename"}, {"copy", "copy"}};
    const std::string old = OldFile("north.tw4");
    const std::string before = test::FileBytes(old);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentServices services = test::TestServices();
        // The lambda captures c by reference, which stays valid because the open finishes within
        // this loop pass.
        services.failStep = [&](const std::string& step) { return step == c.step; };
        messages_.Clear();
        ConfigDocument doc;
        OpenResult result = OpenConfigFile(doc, old, services);
        EXPECT_FALSE(result.loaded);
        EXPECT_TRUE(result.migratedPath.empty());
        ASSERT_FALSE(messages_.Texts().empty());
        EXPECT_EQ(messages_.Texts().back().rfind(
                      "An unexpected error occured.  The Ferrolyn IV configuration was not updated.\n\nMessage:\n", 0),
                  0u)
            << messages_.Texts().back();
        // Whichever step fails, no partial or temporary file is left beside the old one.
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"north.tw4"});
        EXPECT_TRUE(test::FileBytes(old) == before);
    }

    // A dictionary naming a column its table lacks cannot be migrated.
    ExecSql(old, "ALTER TABLE system_config RENAME COLUMN ticket_header_1 TO ticket_header_x;");
    messages_.Clear();
    EXPECT_TRUE(Open(old).migratedPath.empty());
    EXPECT_EQ(messages_.Texts().back().rfind("An unexpected error occured.", 0), 0u);
    // SQLite's reason names what is missing.
    EXPECT_TRUE(messages_.Texts().back().ends_with("\nno such column: ticket_header_1")) << messages_.Texts().back();
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"north.tw4"});
}

// Values are copied with their storage class, never converted to the column's declared type.
TEST_F(ConfigMigrationTest, ValuesMoveAsTheyAreStored) {
    // A text where a number belongs and an infinite number in an integer
    // column: converted, they would arrive as 0.0 and the largest integer.
    const std::string old = OldFile("odd.tw4");
    ExecSql(old,
            "UPDATE system_config SET gmt_offset = 'abc';"
            "UPDATE bay_config SET bay_perm_1_type = 9e999 WHERE bay_config_id = 1;"
            "UPDATE bay_config SET bay_perm_1_type = -9e999 WHERE bay_config_id = 2;");
    const OpenResult result = Open(old);
    ASSERT_FALSE(result.migratedPath.empty()) << ::testing::PrintToString(messages_.Texts());
    // quote() shows the storage: 'abc' stays quoted text, and the infinities come back as reals
    // rather than clamped integers.
    EXPECT_EQ(QueryOne(result.migratedPath, "SELECT quote(gmt_offset) FROM system_config"), "'abc'");
    EXPECT_EQ(QueryColumn(result.migratedPath, "SELECT quote(bay_perm_1_type) FROM bay_config ORDER BY bay_config_id"),
              (std::vector<std::string>{"Inf", "-Inf"}));
    EXPECT_EQ(QueryOne(result.migratedPath, "SELECT quote(recipe_name) FROM recipe_config WHERE recipe_config_id = 7"),
              "'Seven'");
}

TEST_F(ConfigMigrationTest, RowsTheNewFileDoesNotTakeAreNotedAsAnOpenNotesThem) {
    // Without its key the table may hold two rows of one key.
    const std::string unkeyed = "CREATE TABLE t AS SELECT * FROM arm_config; DROP TABLE arm_config; "
                                "CREATE TABLE arm_config AS SELECT * FROM t; DROP TABLE t;";
    struct Case {
        const char* what;
        std::string sql;
        std::vector<std::string> lines;  // each the start of a line
    };
    // Rows beyond a table's max_rows and rows repeating a key already taken are left out, and each
    // gets one line in a note naming the reason.
    const Case cases[] = {
        {"a file of four arms",
         "UPDATE core_tables SET max_rows = 4 WHERE table_name = 'arm_config';"
         "UPDATE arm_config SET arm_display_name = 'ARM' || arm_config_id;",
         {"arm_config row 5 is not kept (the table holds 4 rows): ", "arm_config row 6 is not kept (the table holds 4 rows): "}},
        {"a seventh arm and a second arm 2",
         unkeyed + "INSERT INTO arm_config (arm_config_id, arm_display_name) VALUES (7, 'ARM7'), (2, 'TWIN');",
         {"arm_config row 7 is not kept (the table holds 6 rows): ",
          "arm_config row 2 is not kept (an earlier row has the same arm_config_id): "}},
        // A passcode is named, its hash never shown.
        {"a second security row",
         "INSERT INTO security_config (security_config_id, level1_passcode) VALUES (2, 'c0ffee');",
         {"security_config row 2 is not kept (the table holds 1 rows): level1_passcode (a passcode)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.Clear();
        // Each case starts from a fresh old file, and any earlier migrated file is removed, so no
        // replace question adds a fourth message.
        const std::string old = OldFile("rows.tw4");
        std::filesystem::remove(folder_.File("rows-1_11.TW4"));
        ExecSql(old, c.sql);
        const OpenResult result = Open(old);
        ASSERT_FALSE(result.migratedPath.empty()) << ::testing::PrintToString(messages_.Texts());
        // Three messages: the opening notice, the note about rows left out, and the success
        // report.
        ASSERT_EQ(messages_.Texts().size(), 3u) << ::testing::PrintToString(messages_.Texts());
        const std::string notes = messages_.Texts()[1];
        EXPECT_EQ(notes.rfind(old + " holds what the document does not keep:\n", 0), 0u) << notes;
        for (const std::string& line : c.lines) EXPECT_NE(notes.find("\n" + line), std::string::npos) << line << "\n" << notes;
        // The header line and each noted line are joined by newlines with none at the end, so the
        // newline count equals the number of noted lines.
        EXPECT_EQ(static_cast<size_t>(std::count(notes.begin(), notes.end(), '\n')), c.lines.size()) << notes;
        // The passcode column is named in the note, but its value never appears in it.
        EXPECT_EQ(notes.find("c0ffee"), std::string::npos) << notes;
    }
}

// Statements that rebuild the old file's arm table from the template's own
// statement with `from` replaced by `to`, every row copied over.
std::string RebuildArmTable(const std::string& from, const std::string& to) {
    // The template's own CREATE statement is reused, so every column but the edited one keeps its
    // declared type.
    std::string create = QueryOne(test::TemplatePath(), "SELECT sql FROM sqlite_master WHERE name = 'arm_config'");
    const size_t at = create.find(from);
    // When `from` is missing, the check fails and the statement stays unchanged instead of
    // silently editing something else.
    EXPECT_NE(at, std::string::npos) << create;
    if (at != std::string::npos) create.replace(at, from.size(), to);
    // Rows go back in key order into a table with the new declared type, so the column affinity
    // applies to the reinserted values.
    return "CREATE TABLE t AS SELECT * FROM arm_config; DROP TABLE arm_config; " + create +
           "; INSERT INTO arm_config SELECT * FROM t ORDER BY arm_config_id; DROP TABLE t;";
}

// A key column an older program or an import left as TEXT or without a type
// holds its keys as texts: each names the row it reads as, as at an open.
TEST_F(ConfigMigrationTest, EachRowMovesToTheRowItsKeyNamesWhateverTheKeysStorage) {
    // The CAST is needed because the ids become text below. Each row gets a name and a timeout
    // derived from its own id, so a row landing on the wrong key shows up.
    const std::string values = "UPDATE arm_config SET arm_display_name = 'ARM' || CAST(arm_config_id AS INTEGER), "
                               "permissive_timeout = 30 + CAST(arm_config_id AS INTEGER);";
    // Each of '01', ' 2', '3.0', '4e0' and '+5' reads as the integer 1 to 5. Under TEXT affinity
    // or no declared type, they stay stored as text.
    const std::string texts = "UPDATE arm_config SET arm_config_id = CASE CAST(arm_config_id AS INTEGER) "
                              "WHEN 1 THEN '01' WHEN 2 THEN ' 2' WHEN 3 THEN '3.0' WHEN 4 THEN '4e0' "
                              "WHEN 5 THEN '+5' ELSE '6' END;";
    for (const char* type : {"arm_config_id TEXT", "arm_config_id"}) {
        SCOPED_TRACE(type);
        messages_.Clear();
        const std::string old = OldFile("keys.tw4");
        std::filesystem::remove(folder_.File("keys-1_11.TW4"));
        ExecSql(old, RebuildArmTable("arm_config_id INTEGER PRIMARY KEY", type) + values + texts);
        // This confirms that the setup really left every key as text before the migration runs.
        ASSERT_EQ(QueryOne(old, "SELECT group_concat(typeof(arm_config_id)) FROM arm_config"),
                  "text,text,text,text,text,text");
        const OpenResult result = Open(old);
        ASSERT_FALSE(result.migratedPath.empty()) << ::testing::PrintToString(messages_.Texts());
        // Nothing left out: only the two messages every migration shows.
        EXPECT_EQ(messages_.Texts().size(), 2u) << ::testing::PrintToString(messages_.Texts());
        // Every row keeps the name and timeout it had, so each one arrived at the row its key
        // names.
        EXPECT_EQ(QueryColumn(result.migratedPath, "SELECT arm_config_id || ' ' || arm_display_name || ' ' || "
                                                   "permissive_timeout FROM arm_config ORDER BY arm_config_id"),
                  (std::vector<std::string>{"1 ARM1 31", "2 ARM2 32", "3 ARM3 33", "4 ARM4 34", "5 ARM5 35", "6 ARM6 36"}));
    }
}

// A whole number a double cannot hold, in an old INTEGER column whose new
// column is REAL, would arrive as another number: the migration refuses it
// as it refuses such a text, and as a save of the same value does.
TEST_F(ConfigMigrationTest, ANumberTheNewColumnWouldChangeEndsTheMigration) {
    struct Case {
        const char* value;
        const char* stored;
    };
    // 9007199254740993 is 2^53+1, the first integer a double cannot hold exactly.
    // 9223372036854775807 is the largest 64-bit integer, which also rounds when stored as a
    // double.
    const Case cases[] = {{"9007199254740993", "9007199254740993"}, {"9223372036854775807", "9223372036854775807"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        messages_.Clear();
        const std::string old = OldFile("wide.tw4");
        // The old column becomes INTEGER, so the wide value is stored exactly in the old file,
        // while the template's REAL column would round it.
        ExecSql(old, RebuildArmTable("low_flow_rate REAL", "low_flow_rate INTEGER") +
                         "UPDATE arm_config SET low_flow_rate = " + c.value + " WHERE arm_config_id = 2;");
        ASSERT_EQ(QueryOne(old, "SELECT typeof(low_flow_rate) || ' ' || low_flow_rate FROM arm_config "
                                "WHERE arm_config_id = 2"),
                  std::string("integer ") + c.stored);
        const OpenResult result = Open(old);
        // The migration ends without a file rather than writing a rounded number.
        EXPECT_TRUE(result.migratedPath.empty());
        EXPECT_FALSE(std::filesystem::exists(folder_.File("wide-1_11.TW4")));
        // Two messages: the opening notice and the refusal that names table, column, row and
        // value.
        ASSERT_EQ(messages_.Texts().size(), 2u) << ::testing::PrintToString(messages_.Texts());
        EXPECT_NE(messages_.Texts()[1].find(std::string("The value of arm_config low_flow_rate in row 2, ") + c.stored +
                                            ", cannot be stored in the new file's column without a change."),
                  std::string::npos)
            << messages_.Texts()[1];
    }
    // The largest integer in an INTEGER column still moves as it is.
    const std::string old = OldFile("big.tw4");
    // permissive_timeout is INTEGER in both files, so the same extreme value needs no conversion
    // and is accepted.
    ExecSql(old, "UPDATE arm_config SET permissive_timeout = 9223372036854775807 WHERE arm_config_id = 3;");
    const OpenResult result = Open(old);
    ASSERT_FALSE(result.migratedPath.empty()) << ::testing::PrintToString(messages_.Texts());
    EXPECT_EQ(QueryOne(result.migratedPath, "SELECT typeof(permissive_timeout) || ' ' || permissive_timeout FROM "
                                            "arm_config WHERE arm_config_id = 3"),
              "integer 9223372036854775807");
}

TEST_F(ConfigMigrationTest, AValueTheNewFileWouldRefuseEndsTheMigration) {
    const std::string old = OldFile("esc.tw4");
    // char(27) puts an escape character into a text the new file would refuse.
    ExecSql(old, "UPDATE arm_config SET arm_display_name = 'A' || char(27) || '[2J' WHERE arm_config_id = 3;");
    const OpenResult result = Open(old);
    EXPECT_TRUE(result.migratedPath.empty());
    EXPECT_FALSE(std::filesystem::exists(folder_.File("esc-1_11.TW4")));
    ASSERT_EQ(messages_.Texts().size(), 2u) << ::testing::PrintToString(messages_.Texts());
    // The refusal names the table, column and row, but not the value itself.
    EXPECT_NE(messages_.Texts()[1].find("The value of arm_config arm_display_name in row 3 holds a control character."),
              std::string::npos)
        << messages_.Texts()[1];
}

TEST_F(ConfigMigrationTest, AnOldFileThatNeverEndsOrAsksTooMuchIsRefusedAtOnce) {
    // A recursive CTE without a stopping condition never finishes, so any query that reads a view
    // built on it would hang.
    const std::string endless = "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) ";
    struct Case {
        const char* what;
        std::string sql;
        const char* says;
    };
    // Each case must be refused from its shape alone (a view, a nameless dictionary row, or a huge
    // row count) before any rows are read.
    const Case cases[] = {
        {"an endless view of a value table",
         "DROP TABLE bay_config; CREATE VIEW bay_config AS " + endless +
             "SELECT x AS bay_config_id, * FROM r, (SELECT * FROM arm_config LIMIT 1) WHERE x < 0",
         "bay_config is a view, not a table."},
        {"an endless view of the injectors", "DROP TABLE recipe_inj_config; CREATE VIEW recipe_inj_config AS " + endless +
                                                 "SELECT x AS recipe_no, x AS inj_no FROM r",
         "recipe_inj_config is a view, not a table."},
        {"a dictionary row without a name",
         "UPDATE core_columns SET column_name = NULL WHERE column_name = 'num_physical_arms'",
         "core_columns row 2 names no column."},
        {"two billion rows to look up", "UPDATE core_tables SET max_rows = 2000000000 WHERE table_name = 'arm_config'",
         "max_rows of table arm_config is 2000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = OldFile("west.tw4");
        ExecSql(old, c.sql);
        messages_.Clear();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(Open(old).migratedPath.empty());
        // The time limit shows the refusal came without scanning the endless view or looking up
        // two billion rows.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        ASSERT_FALSE(messages_.Texts().empty());
        EXPECT_NE(messages_.Texts().back().find(c.says), std::string::npos) << messages_.Texts().back();
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"west.tw4"});
        // The old file is removed so the next case starts from a new copy of the template.
        std::remove(old.c_str());
    }
    // Injector numbers beyond the new file's rows are not looked up one by one.
    const std::string old = OldFile("east.tw4");
    // 2147483647 is the largest 32-bit int; an injector number that high must be dropped without
    // stepping through every number up to it.
    ExecSql(old, "UPDATE recipe_inj_config SET inj_no = 2147483647 WHERE recipe_no = 50 AND inj_no = 44");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(Open(old).migratedPath.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// Without a .tw4 file extension no migrated name is used: the old file is loaded as it stands and
// a message says so.
TEST_F(ConfigMigrationTest, AnOldFileNamedWithoutTw4IsLoadedAsItIsAndSaysSo) {
    // A folder named like a configuration does not name the file in it.
    ASSERT_TRUE(std::filesystem::create_directory(folder_.File("site.tw4")));
    // In "site.tw4/plant.dat" the .tw4 belongs to the folder, not to the file, so it does not
    // count.
    for (const std::string name : {"plant.cfg", "site.tw4/plant.dat"}) {
        SCOPED_TRACE(name);
        messages_.Clear();
        const std::string old = OldFile(name);
        const std::string before = test::FileBytes(old);
        ConfigDocument doc;
        OpenResult result = OpenConfigFile(doc, old, test::TestServices());
        // Unlike a migration, this open loads the document, so its directories exist.
        EXPECT_TRUE(result.loaded);
        EXPECT_TRUE(result.migratedPath.empty());
        EXPECT_NE(doc.GetRecipeDirectory(), nullptr);
        EXPECT_EQ(messages_.Texts(),
                  (std::vector<std::string>{"This configuration was saved with an old version of Ferrolyn and will be "
                                            "updated to the 1.11.0 version now.",
                                            "Unable to find correct file extenetion when migrating database."}));
        EXPECT_TRUE(test::FileBytes(old) == before) << "the old file changed";
    }
    // Only the two entries made by the test remain, so no migrated file was written for either
    // name.
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"plant.cfg", "site.tw4"}));
}

// When the old file has no doc_config table, the new file keeps the template's rows unchanged.
TEST_F(ConfigMigrationTest, OldFileWithoutDocConfigKeepsTheTemplates) {
    const std::string old = OldFile("plain.tw4");
    ExecSql(old, "DROP TABLE doc_config;");
    OpenResult result = Open(old);
    ASSERT_FALSE(result.migratedPath.empty());
    EXPECT_EQ(QueryColumn(result.migratedPath, "SELECT key || '=' || value FROM doc_config ORDER BY key"),
              QueryColumn(test::TemplatePath(), "SELECT key || '=' || value FROM doc_config ORDER BY key"));
}

}  // namespace
}  // namespace ferrolyn
