#include "document/DefaultData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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
    DataFolder() : saved_(DataFolderPath) {
        folder_ = testing::TempDir() + "default_data_" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder_);
        DataFolderPath = folder_;
    }
    ~DataFolder() {
        DataFolderPath = saved_;
        std::filesystem::remove_all(folder_);
    }
    std::string Path(const char* name) const { return folder_ + name; }

private:
    std::string saved_;
    std::string folder_;
};

TEST(DefaultDataTest, ADictionaryThatCannotBeReadIsShownInAPlainBoxWhereverItIsBuilt) {
    for (const bool aside : {false, true}) {
        DataFolder folder;
        {
            // A default database that has its revision but no dictionary tables.
            CDbSQLite db;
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
            EXPECT_TRUE(messages.Requests().empty());
            EXPECT_FALSE(data.BuildDictionaries());
        }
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

}  // namespace
}  // namespace ferrolyn
