#include "document/DefaultData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "model/CDbSQLite.h"
#include "shell/Messages.h"
#include "shell/Startup.h"

namespace ferrolyn {
namespace {

TEST(DefaultDataTest, ADictionaryThatCannotBeReadIsShownInAPlainBox) {
    const std::string folder = testing::TempDir() + "default_data_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    {
        // A default database that has its revision but no dictionary tables.
        CDbSQLite db;
        ASSERT_TRUE(db.Open(folder + "DefaultTW4.dat"));
        ASSERT_TRUE(db.Execute("CREATE TABLE core_revisions (tarn4_revision INTEGER)"));
    }
    const std::string savedFolder = DataFolderPath;
    DataFolderPath = folder;
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    {
        DefaultData data;
        EXPECT_TRUE(data.OpenDefaultDatabase());
        EXPECT_TRUE(messages.Requests().empty());
        EXPECT_FALSE(data.BuildDictionaries());
    }
    DataFolderPath = savedFolder;
    std::filesystem::remove_all(folder);
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].text, "Failed to create statement object - error 1 returned from sqlite3_prepare().");
    EXPECT_TRUE(messages.Requests()[0].plain);
}

}  // namespace
}  // namespace ferrolyn
