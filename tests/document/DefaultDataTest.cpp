/*
 * Tests of DefaultData, which opens DefaultTW4.dat from the data folder and builds the dictionary
 * from it. The dictionary is built either in place or started aside with StartDictionaries before
 * BuildDictionaries. A DataFolder points the global DataFolderPath at a fresh folder for each test
 * and restores it afterwards, so DefaultData finds the default database that the test prepared.
 * The tests check the single plain box for an unreadable dictionary, that both ways of building
 * give the same maps, and that opening the template leaves a journal and the file it names in
 * place.
 */
#include "document/DefaultData.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "BuiltTemplate.h"
#include "model/CDbSQLite.h"
#include "base/Messages.h"
#include "base/Startup.h"

namespace ferrolyn {
namespace {

// A data folder of the test's own for the one run.
class DataFolder {
public:
    // Saves the current DataFolderPath for the destructor to restore. The folder name carries the
    // process id, so separate test processes never share it.
    DataFolder() : saved_(DataFolderPath) {
        folder_ = testing::TempDir() + "default_data_" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder_);
        // The trailing "/" matters, because Path appends names to the folder directly.
        DataFolderPath = folder_;
    }
    ~DataFolder() {
        DataFolderPath = saved_;
        std::filesystem::remove_all(folder_);
    }
    // folder_ ends in "/", so Path("DefaultTW4.dat") names a file directly inside it.
    std::string Path(const char* name) const { return folder_ + name; }

private:
    std::string saved_;
    std::string folder_;
};

TEST(DefaultDataTest, ADictionaryThatCannotBeReadIsShownInAPlainBoxWhereverItIsBuilt) {
    // Runs once building in place and once started aside; both must report the failure the same
    // way.
    for (const bool aside : {false, true}) {
        DataFolder folder;
        {
            // A default database that has its revision but no dictionary tables.
            CDbSQLite db;
            // Only core_revisions exists, so the open succeeds but the dictionary's query of
            // core_columns fails.
            ASSERT_TRUE(db.Open(folder.Path("DefaultTW4.dat")));
            ASSERT_TRUE(db.Execute("CREATE TABLE core_revisions (tarn4_revision INTEGER)"));
        }
        RecordingMessageBackend messages;
        ScopedMessageBackend scope(&messages);
        {
            FakeClock clock;
            MemoryProfile profile;
            DefaultData data(clock, profile);
            EXPECT_TRUE(data.OpenDefaultDatabase());
            if (aside) data.StartDictionaries();
            // Neither the open nor StartDictionaries shows anything; the one box must come from
            // BuildDictionaries.
            EXPECT_TRUE(messages.Requests().empty());
            EXPECT_FALSE(data.BuildDictionaries());
        }
        // Counted after the DefaultData is destroyed, so any box shown while it is torn down is
        // counted too.
        ASSERT_EQ(messages.Requests().size(), 1u) << aside;
        EXPECT_EQ(messages.Requests()[0].text,
                  "Failed to create statement object - error 1 returned from sqlite3_prepare().\nno such table: core_columns");
        EXPECT_TRUE(messages.Requests()[0].plain);
    }
}

TEST(DefaultDataTest, ADictionaryBuiltAsideIsTheOneBuiltInPlace) {
    DataFolder folder;
    std::filesystem::copy_file(test::TemplatePath(), folder.Path("DefaultTW4.dat"));
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    FakeClock clock;
    MemoryProfile profile;
    DefaultData inPlace(clock, profile), aside(clock, profile);
    ASSERT_TRUE(inPlace.OpenDefaultDatabase());
    ASSERT_TRUE(aside.OpenDefaultDatabase());
    aside.StartDictionaries();
    ASSERT_TRUE(aside.BuildDictionaries());
    ASSERT_TRUE(inPlace.BuildDictionaries());
    EXPECT_TRUE(messages.Requests().empty());
    const Dictionary& a = inPlace.GetDictionary();
    const Dictionary& b = aside.GetDictionary();
    EXPECT_TRUE(b.IsBuilt());
    EXPECT_EQ(a.ColumnNameMap(), b.ColumnNameMap());
    EXPECT_EQ(a.ColumnKeyMap(), b.ColumnKeyMap());
    EXPECT_EQ(a.TableIdMap(), b.TableIdMap());
    EXPECT_FALSE(b.ColumnNameMap().empty());
}

// A journal beside the template, left by a writer that died during a
// transaction across several files: it ends with the name of that
// transaction's super-journal, which a connection that may write opens and
// deletes while it rolls the journal back.
TEST(DefaultDataTest, AJournalBesideTheTemplateNeverRemovesAFileItNames) {
    DataFolder folder;
    const std::string path = folder.Path("DefaultTW4.dat");
    std::filesystem::copy_file(test::TemplatePath(), path);
    // In one open transaction the child writes 400 rows of 400 hex characters with a cache of one
    // page, so pages spill to the file and the journal is written to disk. _exit skips all
    // cleanup, which leaves the transaction uncommitted and its journal beside the file.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3* db = nullptr;
        // Exit code 1 means the open failed and 2 means the statements failed; the parent accepts
        // only 0.
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ::_exit(1);
        ::_exit(sqlite3_exec(db,
                             "PRAGMA cache_size=1; BEGIN; CREATE TABLE spill (x); "
                             "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 400) "
                             "INSERT INTO spill SELECT hex(randomblob(200)) FROM r;",
                             nullptr, nullptr, nullptr) == SQLITE_OK
                    ? 0
                    : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
    const std::string victim = folder.Path("keep.TW4");
    std::ofstream(victim) << "the user's own file";
    // The appended record is four zero bytes, the file's path, then its length and the sum of its
    // bytes (each read as a signed char) as big-endian 32-bit words, then a fixed eight-byte tail.
    // For a name "ab" the two words would be 2 and 97 + 98 = 195.
    std::string record(4, '\0');
    record += victim;
    uint32_t sum = 0;
    for (char c : victim) sum += static_cast<uint32_t>(static_cast<signed char>(c));
    for (uint32_t word : {static_cast<uint32_t>(victim.size()), sum})
        for (int shift = 24; shift >= 0; shift -= 8) record += static_cast<char>((word >> shift) & 0xFF);
    record += "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    std::ofstream(path + "-journal", std::ios::binary | std::ios::app) << record;

    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    FakeClock clock;
    MemoryProfile profile;
    DefaultData data(clock, profile);
    // Opening the template must succeed and must leave both the named file and the journal in
    // place.
    EXPECT_TRUE(data.OpenDefaultDatabase());
    EXPECT_TRUE(std::filesystem::exists(victim)) << "opening the template removed a file its journal names";
    EXPECT_TRUE(std::filesystem::exists(path + "-journal")) << "the template's side files are not the reader's";
}

}  // namespace
}  // namespace ferrolyn
