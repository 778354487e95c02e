// Opening, migrating and saving translation files.
#include <gtest/gtest.h>

#include <filesystem>

#include "DocumentTestSupport.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "base/Progress.h"
#include "translations/TranslationFile.h"

namespace ferrolyn {
namespace {

using test::ExecSql;
using test::FileBytes;
using test::QueryOne;
using test::ScratchFolder;

// Exercises LoadTranslationFile and SaveTranslationFile on SQLite translation files. It covers
// loading the template, the revision gate that refuses, migrates or loads, migration with its
// backup copy, and saving and reopening. It also covers rows and schemas a foreign writer might
// leave. Every call goes through services_, whose setStatus records status lines and whose
// failStep hook lets a test make one named step fail. A migrating load returns with loaded false
// and migratedPath set, and the file must then be loaded again. Any failure must leave the file's
// bytes and its folder as they were.
const std::string kUnexpected = "An unexpected error occured.  The Ferrolyn IV translation file was not updated.";

class TranslationFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_ = test::TestServices();
        // Replaces the test services' status hook to record each status text; the first argument
        // is ignored.
        services_.setStatus = [this](int, const std::string& text) { status_.push_back(text); };
    }
    // A copy of the template at the given revision.
    std::string TemplateCopy(const std::string& path, int revision) {
        test::CopyFile(test::TemplatePath(), path);
        // Major and minor sit in the top two bytes of the revision, as the backup names show:
        // 0x010503 gives x-1_5.
        ExecSql(path, "UPDATE core_revisions SET ferrolyn_revision = " + std::to_string(revision));
        return path;
    }
    // A file of an old layout: its own core_literals, whose user may be NULL.
    std::string OldFile(const std::string& path, int revision) {
        // Rows cover what a migration must carry. Id 0 is the placeholder, 10000 has a
        // translation, 10001 a NULL one, and 10003 a quote written doubled as SQL requires. 60000
        // is a prompt the template lacks. 10002 is absent, so its template value must be taken.
        ExecSql(path,
                "CREATE TABLE core_revisions (tarn4_revision INTEGER, ferrolyn_revision INTEGER);"
                "INSERT INTO core_revisions VALUES (1, " + std::to_string(revision) + ");"
                "CREATE TABLE core_literals (core_literals_id INTEGER PRIMARY KEY, lit_source TEXT, english TEXT, user TEXT);"
                "INSERT INTO core_literals VALUES (0, 'placeholder', '', 'never');"
                "INSERT INTO core_literals VALUES (10000, 'message', 'Press SET key', 'Appuyez sur SET');"
                "INSERT INTO core_literals VALUES (10001, 'message', 'PRESS SET KEY', NULL);"
                "INSERT INTO core_literals VALUES (10003, 'message', 'Printing', 'l''impression');"
                "INSERT INTO core_literals VALUES (60000, 'message', 'Gone', 'Parti');");
        return path;
    }
    TranslationLoad Load(TranslationData& data, const std::string& path) {
        return LoadTranslationFile(data, path, services_);
    }
    // Linear search by id; nullptr when no entry has it, which tests use to show a row was
    // dropped.
    const TranslationEntry* Entry(const TranslationData& data, uint16_t id) {
        for (auto& e : data.entries)
            if (e.id == id) return &e;
        return nullptr;
    }
    std::string UserIn(const std::string& path, int id) {
        return QueryOne(path, "SELECT user FROM core_literals WHERE core_literals_id = " + std::to_string(id));
    }

    ScratchFolder folder_;
    // Declared before scope_, so it is built first and destroyed last, outliving the scope that
    // installs it.
    RecordingMessageBackend messages_;
    ScopedMessageBackend scope_{&messages_};
    DocumentServices services_;
    std::vector<std::string> status_;
};

TEST_F(TranslationFileTest, TemplateLoadsEveryPromptButThePlaceholder) {
    TranslationData data;
    ASSERT_TRUE(Load(data, test::TemplatePath()).loaded);
    const int rows = std::stoi(QueryOne(test::TemplatePath(), "SELECT COUNT(*) FROM core_literals"));
    // Every row but one becomes an entry: the placeholder with id 0 is left out.
    EXPECT_EQ(data.entries.size(), static_cast<size_t>(rows - 1));
    EXPECT_EQ(Entry(data, 0), nullptr);
    // Only the placeholder lacks English: an imported translation could
    // otherwise land on a prompt through the empty literal.
    EXPECT_EQ(test::QueryColumn(test::TemplatePath(), "SELECT core_literals_id FROM core_literals WHERE english = ''"),
              std::vector<std::string>{"0"});
    ASSERT_NE(Entry(data, 10000), nullptr);
    EXPECT_EQ(Entry(data, 10000)->english, "Press SET key");
    EXPECT_EQ(Entry(data, 10000)->source, "message");
    EXPECT_EQ(data.name, "New Translation");
    EXPECT_EQ(data.characterSet, 0);
    // One status line after a successful load, and no message.
    EXPECT_EQ(status_, std::vector<std::string>{"Translation Ready"});
    EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(TranslationFileTest, RevisionGate) {
    // Boundaries on both sides: 0x0002FF is refused while 0x000300 migrates, and 0x010A07 migrates
    // while 0x010B00, the revision a migration writes, loads as is.
    const struct {
        int revision;
        const char* outcome;  // "refuse", "migrate" or "load"
    } cases[] = {{0x0002FF, "refuse"}, {0x000200, "refuse"}, {0x000300, "migrate"}, {0x010A07, "migrate"},
                 {0x010B00, "load"},   {0x020000, "load"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.revision);
        ScratchFolder folder;
        messages_.Clear();
        const std::string path = TemplateCopy(folder.File("x.tw4lang"), c.revision);
        TranslationData data;
        const TranslationLoad result = Load(data, path);
        const std::string outcome(c.outcome);
        EXPECT_EQ(result.loaded, outcome == "load");
        // A migrating load reports the path it rewrote but does not load it; an empty path means
        // no migration took place.
        EXPECT_EQ(result.migratedPath, outcome == "migrate" ? path : "");
        if (outcome == "refuse") {
            EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"This translation file was saved with a version of "
                                                                  "Ferrolyn older than 0.3.0 and cannot be opened."});
        }
        if (outcome == "migrate") {
            EXPECT_EQ(messages_.Texts().front(),
                      "This translation file was saved with an old version of Ferrolyn and will be updated to the "
                      "1.11.0 version now.");
            char backup[32];
            // Only major and minor name the backup: 0x010A07 gives x-1_10.tw4lang and 0x000300
            // gives x-0_3.tw4lang.
            std::snprintf(backup, sizeof backup, "x-%d_%d.tw4lang", c.revision >> 16, (c.revision >> 8) & 0xFF);
            EXPECT_EQ(folder.Names(), (std::vector<std::string>{backup, "x.tw4lang"}));
            // The migrated file carries the template's revision and loads.
            TranslationData again;
            // Loads without a second migration, since the file now holds a revision the gate
            // accepts.
            EXPECT_TRUE(Load(again, path).loaded);
        }
    }
}

TEST_F(TranslationFileTest, MigrationCarriesTranslationsAndKeepsTheOldBytes) {
    // The folder's name holds ".tw4" and an apostrophe: neither may cut the
    // names or break the statement.
    const std::string dir = folder_.File("it's.tw4 files");
    std::filesystem::create_directory(dir);
    // Revision 0x010503 makes the backup x-1_5.tw4lang, the name the success message gives.
    const std::string path = OldFile(dir + "/x.tw4lang", 0x010503);
    const std::string old = FileBytes(path);
    TranslationData data;
    const TranslationLoad result = Load(data, path);
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.migratedPath, path);
    EXPECT_EQ(messages_.Texts().back(),
              "The Ferrolyn IV translation file was successfully updated.\n\nThe original translation file has been "
              "backed up and renamed to 'x-1_5.tw4lang'.");
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"x-1_5.tw4lang", "x.tw4lang"}));
    // The backup holds the old file byte for byte; the migrated data goes into the file at the
    // original path.
    EXPECT_EQ(FileBytes(dir + "/x-1_5.tw4lang"), old);
    EXPECT_EQ(UserIn(path, 10000), "Appuyez sur SET");
    EXPECT_EQ(UserIn(path, 10001), "");  // NULL in the old file
    EXPECT_EQ(UserIn(path, 10003), "l'impression");
    // 10002 has no row in the old file, so it takes the template's translation.
    EXPECT_EQ(UserIn(path, 10002), UserIn(test::TemplatePath(), 10002));
    // 60000 is a prompt the template lacks, so its old translation "Parti" does not come through.
    EXPECT_EQ(UserIn(path, 60000), "<none>");
    // 68352 is 0x010B00 (65536 + 11 × 256), the 1.11.0 revision the migration message names.
    EXPECT_EQ(QueryOne(path, "SELECT ferrolyn_revision FROM core_revisions"), "68352");
    // Every busy mark the migration set must be cleared again, on success as on failure.
    EXPECT_EQ(BusyCounter::Instance().Count(), 0);

    // Again with the backup name taken: the next free one, named in the message.
    OldFile(folder_.File("y.TW4LANG"), 0x010503);
    test::CopyFile(folder_.File("y.TW4LANG"), folder_.File("y-1_5.tw4lang"));
    const std::string taken = FileBytes(folder_.File("y-1_5.tw4lang"));
    // Changes the existing backup after taking its bytes, so it differs from the file being
    // migrated and any overwrite would show.
    ExecSql(folder_.File("y-1_5.tw4lang"), "UPDATE core_literals SET user = 'older' WHERE core_literals_id = 10000");
    const std::string takenNow = FileBytes(folder_.File("y-1_5.tw4lang"));
    EXPECT_EQ(Load(data, folder_.File("y.TW4LANG")).migratedPath, folder_.File("y.TW4LANG"));
    // The taken name gets the suffix _01, and the message names that one.
    EXPECT_NE(messages_.Texts().back().find("'y-1_5_01.tw4lang'"), std::string::npos) << messages_.Texts().back();
    EXPECT_EQ(FileBytes(folder_.File("y-1_5.tw4lang")), takenNow);
    EXPECT_EQ(FileBytes(folder_.File("y-1_5_01.tw4lang")), taken);
}

TEST_F(TranslationFileTest, ANameStartingWithFileIsMigratedFromThatFile) {
    // SQLite would read the name as a URI, naming "x.tw4lang" (absent here);
    // the test's own helpers are given "./" before it for that reason.
    const auto cwd = std::filesystem::current_path();
    // Runs from inside the folder so the bare relative name "file:x.tw4lang" can be handed to the
    // load.
    std::filesystem::current_path(folder_.File(""));
    OldFile("./file:x.tw4lang", 0x010503);
    const std::string old = FileBytes("./file:x.tw4lang");
    TranslationData data;
    // Given with no ./ prefix; the checks below use the ./ form to read what the load wrote.
    EXPECT_EQ(Load(data, "file:x.tw4lang").migratedPath, "file:x.tw4lang") << messages_.Texts().back();
    EXPECT_EQ(UserIn("./file:x.tw4lang", 10000), "Appuyez sur SET");
    EXPECT_EQ(FileBytes("./file:x-1_5.tw4lang"), old);
    // No file was created under the name a URI reading would have used.
    EXPECT_FALSE(std::filesystem::exists("x.tw4lang"));
    // Restores the working directory for later tests; every check above is an EXPECT, so this line
    // is reached.
    std::filesystem::current_path(cwd);
}

TEST_F(TranslationFileTest, AFailedMigrationStepLeavesTheFileAsItWas) {
    // One run per step, each failing only that step through the hook. Any single failure must
    // leave the old bytes, no backup and a message starting with kUnexpected.
    for (const char* step : {"copy", "attach", "statement", "commit", "backup", "rename"}) {
        SCOPED_TRACE(step);
        ScratchFolder folder;
        messages_.Clear();
        const std::string path = OldFile(folder.File("x.tw4lang"), 0x010503);
        const std::string old = FileBytes(path);
        services_.failStep = [step](const std::string& s) { return s == step; };
        TranslationData data;
        const TranslationLoad result = Load(data, path);
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.migratedPath, "");
        EXPECT_EQ(FileBytes(path), old);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"x.tw4lang"});
        ASSERT_FALSE(messages_.Texts().empty());
        // rfind at position 0 tests whether the text starts with kUnexpected; details may follow
        // it.
        EXPECT_EQ(messages_.Texts().back().rfind(kUnexpected, 0), 0u) << messages_.Texts().back();
        EXPECT_EQ(BusyCounter::Instance().Count(), 0);
    }
}

TEST_F(TranslationFileTest, SaveAndReopenKeepsEveryTranslation) {
    TranslationData data;
    ASSERT_TRUE(Load(data, test::TemplatePath()).loaded);
    // Texts with a quote, letters from several scripts and text shaped like SQL, each of which
    // must come back as written.
    const std::vector<std::pair<uint16_t, std::string>> texts = {
        {10000, "it's"}, {10001, "Größe"}, {10003, "Да"}, {10004, "你好"}, {10005, "'); DROP TABLE core_literals; --"}};
    // Entry returns a const pointer, but the entries belong to the non-const data, so the cast
    // only serves to set them.
    for (auto& [id, text] : texts) const_cast<TranslationEntry*>(Entry(data, id))->user = text;
    // Upper-cases every translation before saving: "it's" becomes "IT'S", the Cyrillic text is
    // upper-cased and the Chinese stays as it was, as checked after reopening.
    MakeAllUpper(data);
    const std::string path = folder_.File("x.tw4lang");
    ASSERT_TRUE(SaveTranslationFile(data, path, services_));
    // The save leaves only the target file, with no temporary or backup beside it.
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"x.tw4lang"});

    TranslationData reopened;
    ASSERT_TRUE(Load(reopened, path).loaded);
    ASSERT_EQ(reopened.entries.size(), data.entries.size());
    for (size_t i = 0; i < data.entries.size(); ++i) {
        // Entries come back in the same order, so they are compared by position.
        EXPECT_EQ(reopened.entries[i].user, data.entries[i].user);
        // Only translations are written: the English stays the template's.
        EXPECT_EQ(reopened.entries[i].english,
                  QueryOne(test::TemplatePath(), "SELECT english FROM core_literals WHERE core_literals_id = " +
                                                     std::to_string(reopened.entries[i].id)));
    }
    EXPECT_EQ(Entry(reopened, 10000)->user, "IT'S");
    EXPECT_EQ(Entry(reopened, 10003)->user, "ДА");
    EXPECT_EQ(Entry(reopened, 10004)->user, "你好");
    EXPECT_EQ(reopened.name, "New Translation");
    EXPECT_EQ(reopened.characterSet, 0);
}

TEST_F(TranslationFileTest, AFailedSaveLeavesTheFileAsItWas) {
    TranslationData data;
    ASSERT_TRUE(Load(data, test::TemplatePath()).loaded);
    const std::string path = folder_.File("x.tw4lang");
    ASSERT_TRUE(SaveTranslationFile(data, path, services_));
    const std::string before = FileBytes(path);
    // A change, so a save that went through would alter the file's bytes.
    data.entries.front().user = "changed";
    // Each step failed in turn must leave the saved bytes, no extra file and exactly one message
    // naming the path.
    for (const char* step : {"copy", "statement", "commit", "rename"}) {
        SCOPED_TRACE(step);
        messages_.Clear();
        services_.failStep = [step](const std::string& s) { return s == step; };
        EXPECT_FALSE(SaveTranslationFile(data, path, services_));
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"x.tw4lang"});
        ASSERT_EQ(messages_.Texts().size(), 1u);
        EXPECT_EQ(messages_.Texts()[0].rfind("The translation was not saved to " + path, 0), 0u);
    }
}

TEST_F(TranslationFileTest, ColumnsAreReadByNameAndRowsThatNameNoPromptAreSaid) {
    // Confirms 65000 is no template prompt, which the row added for it below depends on.
    ASSERT_EQ(QueryOne(test::TemplatePath(), "SELECT count(*) FROM core_literals WHERE core_literals_id = 65000"), "0");
    const std::string path = TemplateCopy(folder_.File("moved.tw4lang"), 0x010B00);
    // Another column order, an extra first column, no key: rows a hand or
    // another writer may leave.
    ExecSql(path,
            "CREATE TABLE t AS SELECT * FROM core_literals; DROP TABLE core_literals;"
            "CREATE TABLE core_literals (extra TEXT, user TEXT, english TEXT, lit_source TEXT, core_literals_id);"
            "INSERT INTO core_literals SELECT 'e', user, english, lit_source, core_literals_id FROM t; DROP TABLE t;"
            "UPDATE core_literals SET user = 'Appuyez' WHERE core_literals_id = 10000;"
            "INSERT INTO core_literals VALUES ('e', 'second', 'Press SET key', 'message', 10000);"
            "INSERT INTO core_literals VALUES ('e', 'demi', 'Half', 'x', 101.5);"
            "INSERT INTO core_literals VALUES ('e', 'loin', 'Far', 'x', 65639);"
            "INSERT INTO core_literals VALUES ('e', 'neg', 'Neg', 'x', -1);"
            "INSERT INTO core_literals VALUES ('e', 'absent', 'Absent', 'x', 65000);"
            "INSERT INTO core_literals VALUES ('e', '', 'Quiet', 'x', 65001);");
    TranslationData templ, data;
    ASSERT_TRUE(Load(templ, test::TemplatePath()).loaded);
    messages_.Clear();
    ASSERT_TRUE(Load(data, path).loaded);
    // Extra rows add no entries: the template's prompts decide the count.
    EXPECT_EQ(data.entries.size(), templ.entries.size());
    ASSERT_NE(Entry(data, 10000), nullptr);
    // The first row for id 10000 wins; the later duplicate "second" is reported, not taken.
    EXPECT_EQ(Entry(data, 10000)->user, "Appuyez");
    EXPECT_EQ(Entry(data, 10000)->english, "Press SET key");
    EXPECT_EQ(Entry(data, 10000)->source, "message");
    ASSERT_NE(Entry(data, 10003), nullptr);
    // English comes from the template, not from the file.
    EXPECT_EQ(Entry(data, 10003)->english, Entry(templ, 10003)->english);
    // One message, a line per translation the document cannot keep; a row
    // without a translation loses nothing and is not named.
    const std::string why = " is not kept (it is no prompt number from 1 to 65535); its translation was '";
    // The lines come in ascending id order, -1 to 65639, not in insertion order; 65001 has an
    // empty translation and so gets no line.
    EXPECT_EQ(messages_.Texts(),
              std::vector<std::string>{path + " holds what the document does not keep:\n"
                                              "core_literals row with id -1" + why + "neg'.\n"
                                              "core_literals row with id 101.5" + why + "demi'.\n"
                                              "core_literals row with id 10000 is not kept (an earlier row has the "
                                              "same id); its translation was 'second'.\n"
                                              "core_literals row with id 65000 is not kept (the template has no "
                                              "prompt 65000); its translation was 'absent'.\n"
                                              "core_literals row with id 65639" + why + "loin'."});
}

// The template is read within the bounds of any file: one that holds more
// prompts than 16-bit ids can name is not taken for the list of prompts.
TEST_F(TranslationFileTest, TheTemplatesPromptsAreReadWithinTheBound) {
    const std::string path = TemplateCopy(folder_.File("x.tw4lang"), 0x010B00);
    // 65000 is absent from the template, so in the earlier test a row like this one is reported.
    ExecSql(path, "INSERT INTO core_literals (core_literals_id, english, user) VALUES (65000, 'Extra', 'en plus')");
    const std::string templ = folder_.File("template.dat");
    test::CopyFile(test::TemplatePath(), templ);
    // Adds 65536 template rows with ids 70000 to 135535, all beyond 16 bits, so the template holds
    // more rows than 16-bit ids can name.
    ExecSql(templ, "INSERT INTO core_literals (core_literals_id, english) WITH RECURSIVE r(x) AS (SELECT 70000 "
                   "UNION ALL SELECT x + 1 FROM r LIMIT 65536) SELECT x, 'x' FROM r");
    // The load reads prompts from this copy instead of the default template.
    services_.templatePath = templ;
    TranslationData data;
    ASSERT_TRUE(Load(data, path).loaded);
    ASSERT_NE(Entry(data, 65000), nullptr) << ::testing::PrintToString(messages_.Texts());
    EXPECT_EQ(Entry(data, 65000)->user, "en plus");
    // No message: the file's row 65000 is kept rather than reported as a prompt the template
    // lacks.
    EXPECT_TRUE(messages_.Texts().empty()) << ::testing::PrintToString(messages_.Texts());
}

TEST_F(TranslationFileTest, HostileFiles) {
    const std::string invalid = " does not appear to be a valid Tarnwick data file... aborting.";
    struct Case {
        const char* what;
        std::string sql;  // run on a copy of the template; empty: see bytes
        std::string bytes;
        std::string message;  // after the path; empty: loads
        std::string user;     // the translation of prompt 10000 read back
    };
    // The table as an older or foreign writer may have made it: no key, no
    // NOT NULL.
    const std::string endless =
        "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x + 70000, 'x', 'y', 'z' FROM r";
    // Rebuilds core_literals without a key or constraints, so NULLs, duplicates and non-integer
    // ids can be inserted.
    const std::string loose =
        "CREATE TABLE t AS SELECT * FROM core_literals; DROP TABLE core_literals; CREATE TABLE core_literals "
        "(core_literals_id INTEGER, lit_source TEXT, english TEXT, user TEXT); INSERT INTO core_literals SELECT * "
        "FROM t; DROP TABLE t;";
    // A NULL translation reads as empty, and bytes 41 C3 28 keep A and ( with the lone C3 as
    // U+FFFD. Views and tables over 65536 rows are refused by name before being read through. A
    // missing table or a non-database is reported as invalid.
    const Case cases[] = {
        {"NULL translation", loose + "UPDATE core_literals SET user = NULL WHERE core_literals_id = 10000", "", "", ""},
        {"bytes that are not UTF-8", "UPDATE core_literals SET user = CAST(X'41C328' AS TEXT) WHERE core_literals_id = 10000",
         "", "", "A\xEF\xBF\xBD("},
        // Ids that name no prompt, without a translation to lose.
        {"id beyond 16 bits",
         loose + "INSERT INTO core_literals VALUES (70000, 'x', 'Far', ''); INSERT INTO core_literals VALUES "
                 "(4464.5, 'x', 'Half', NULL); INSERT INTO core_literals VALUES (-1, 'x', 'Neg', '')",
         "", "", ""},
        {"no rows", "DELETE FROM core_literals", "", "", ""},
        // Views compute their rows as they are read: these never end.
        {"an endless view", "ALTER TABLE core_literals RENAME TO l; CREATE VIEW core_literals AS " + endless, "",
         " cannot be opened: core_literals is a view, not a table.", ""},
        {"an endless view in a file to migrate",
         "UPDATE core_revisions SET ferrolyn_revision = 0x010500; ALTER TABLE core_literals RENAME TO l; "
         "CREATE VIEW core_literals AS " + endless,
         "", " cannot be opened: core_literals is a view, not a table.", ""},
        {"an endless revision",
         "DROP TABLE core_revisions; CREATE VIEW core_revisions AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT "
         "x + 1 FROM r) SELECT x AS tarn4_revision, x AS ferrolyn_revision FROM r WHERE x < 0",
         "", " cannot be opened: core_revisions is a view, not a table.", ""},
        {"more rows than 16-bit ids", loose + "INSERT INTO core_literals " + endless + " LIMIT 65536", "",
         " cannot be opened: table core_literals holds more than 65536 rows.", ""},
        // The migration reads the old table once per prompt of the template.
        {"more rows than 16-bit ids in a file to migrate",
         "UPDATE core_revisions SET ferrolyn_revision = 0x010500;" + loose + "INSERT INTO core_literals " + endless +
             " LIMIT 65536",
         "", " cannot be opened: table core_literals holds more than 65536 rows.", ""},
        {"no core_literals", "DROP TABLE core_literals", "", invalid, ""},
        {"not a database", "", std::string(4096, 'z'), invalid, ""},
        {"zero bytes", "", "", invalid, ""},
        {"no translation column", "ALTER TABLE core_literals DROP COLUMN user", "",
         " cannot be opened: table core_literals has no column user.", ""},
        {"a damaged page", "", "", "", ""},
    };
    // Loaded once for the entry count each successful load must match.
    TranslationData templ;
    ASSERT_TRUE(Load(templ, test::TemplatePath()).loaded);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.Clear();
        const std::string path = folder_.File("h.tw4lang");
        if (std::string(c.what) == "a damaged page") {
            TemplateCopy(path, 0x010B00);
            // The helper damages core_literals so that SQLite reports the file malformed; the load
            // must fail with one message carrying SQLite's text.
            test::PatchCellCount(path, "core_literals", 1);
            messages_.Clear();
            TranslationData data;
            EXPECT_FALSE(Load(data, path).loaded);
            ASSERT_EQ(messages_.Texts().size(), 1u);
            EXPECT_EQ(messages_.Texts()[0].rfind(path + " cannot be read: database disk image is malformed: ", 0), 0u)
                << messages_.Texts()[0];
            continue;
        }
        if (c.sql.empty()) {
            // Cases without SQL write their bytes as the whole file, empty for zero bytes.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        } else {
            TemplateCopy(path, 0x010B00);
            ExecSql(path, c.sql);
        }
        TranslationData data;
        // A sentinel entry: a refused load must leave data holding only this one.
        data.entries.push_back({1, "", "keep", "keep"});
        const TranslationLoad result = Load(data, path);
        EXPECT_EQ(result.loaded, c.message.empty());
        if (!c.message.empty()) {
            EXPECT_EQ(messages_.Texts(), std::vector<std::string>{path + c.message});
            EXPECT_EQ(data.entries.size(), 1u);
            // A refused file gets no backup beside it, including the one that would have been
            // migrated.
            EXPECT_EQ(folder_.Names(), std::vector<std::string>{"h.tw4lang"});
            continue;
        }
        EXPECT_TRUE(messages_.Texts().empty());
        // An empty table loads as an empty document, with no message.
        if (std::string(c.what) == "no rows") {
            EXPECT_TRUE(data.entries.empty());
        } else {
            EXPECT_EQ(data.entries.size(), templ.entries.size());
            ASSERT_NE(Entry(data, 10000), nullptr);
            EXPECT_EQ(Entry(data, 10000)->user, c.user);
        }
        // Rows with ids out of range never become entries, whatever their translation.
        for (auto& e : data.entries) {
            EXPECT_NE(e.english, "Far");
            EXPECT_NE(e.english, "Half");
            EXPECT_NE(e.english, "Neg");
        }
    }
}

}  // namespace
}  // namespace ferrolyn
