// The real program's data folder across starts: an installed template that
// an upgrade replaces reaches the user's copy, and the superuser started with
// another user's folders (sudo -E) obeys neither that user's options nor
// that user's templates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "E2eSandbox.h"
#include "OtherUser.h"

namespace fs = std::filesystem;

using e2e::ReadFile;
using e2e::Sandbox;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class DataFolderE2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
        // Started where no template lies: the templates come from the
        // installed folder (the first of XDG_DATA_DIRS the sandbox names)
        // through the user's data folder.
        fs::create_directories(installed);
        for (const char* name : {"DefaultTW4.dat", "Default_DriverDB.dat"}) fs::rename(work / name, installed / name);
        fs::copy_file(installed / "DefaultTW4.dat", work / "site.TW4");
    }
    // The installed template with its controller address changed, put in
    // place as a package manager does: a new file renamed over the old.
    void InstallChangedTemplate(const std::string& address) {
        fs::copy_file(installed / "DefaultTW4.dat", work / "upgrade.dat");
        box.Query("upgrade.dat", "UPDATE doc_config SET value='" + address + "' WHERE key='IPAddress'");
        fs::rename(work / "upgrade.dat", installed / "DefaultTW4.dat");
    }
    std::string AddressIn(const fs::path& file) {
        return box.Query(fs::relative(file, work).string(), "SELECT value FROM doc_config WHERE key='IPAddress'");
    }
    Sandbox box;
    const fs::path work = box.root / "work";
    const fs::path installed = box.root / "none/Pellmor/Ferrolyn/1.11";
    const fs::path data = box.root / "data/Pellmor/Ferrolyn/1.11";
};

TEST_F(DataFolderE2e, AnInstalledTemplateReplacedBetweenTwoStartsReachesTheUsersCopy) {
    ASSERT_EQ(box.Run("-silent -load site.TW4 -close", ""), 0) << ReadFile(box.root / "stdout.txt");
    ASSERT_TRUE(fs::exists(data / "DefaultTW4.dat"));
    const std::string before = AddressIn(data / "DefaultTW4.dat");

    InstallChangedTemplate("2130706494");
    ASSERT_NE(before, "2130706494");
    EXPECT_EQ(box.Run("-silent -load site.TW4 -close", ""), 0) << ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(AddressIn(data / "DefaultTW4.dat"), "2130706494") << "the upgrade reached the copy";
    EXPECT_TRUE(ReadFile(data / "DefaultTW4.dat") == ReadFile(installed / "DefaultTW4.dat"));
    EXPECT_EQ(ReadFile(box.root / "stdout.txt"), "");
    EXPECT_EQ(box.Stderr(), "");

    // A copy the user changed is kept through the next upgrade, and the
    // start says so.
    box.Query("../data/Pellmor/Ferrolyn/1.11/DefaultTW4.dat",
              "UPDATE doc_config SET value='2130706495' WHERE key='IPAddress'");
    InstallChangedTemplate("2130706496");
    EXPECT_EQ(box.Run("-silent -load site.TW4 -close", ""), 0) << ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(AddressIn(data / "DefaultTW4.dat"), "2130706495");
    const std::string out = ReadFile(box.root / "stdout.txt");
    EXPECT_TRUE(Has(out, (data / "DefaultTW4.dat").string() + " was changed since it was copied")) << out;
    EXPECT_EQ(box.Stderr(), "");
}

// sudo -E: the superuser with another user's XDG folders. A link in that
// user's options folder to a file of the superuser's, and a template in that
// user's data folder that carries a table of its own.
TEST_F(DataFolderE2e, TheSuperuserWithAnotherUsersFoldersObeysNoneOfThem) {
    const ferrolyn::test::LocalUser peer = ferrolyn::test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << ferrolyn::test::kNotRootReason;
    const fs::path options = box.root / "config/Pellmor/Ferrolyn";
    fs::create_directories(options);
    fs::create_directories(data);
    std::ofstream(box.root / "victim.txt") << "the superuser's own text\n";
    ASSERT_EQ(::symlink((box.root / "victim.txt").c_str(), (options / "settings.ini").c_str()), 0);
    fs::copy_file(installed / "DefaultTW4.dat", data / "DefaultTW4.dat");
    fs::copy_file(installed / "Default_DriverDB.dat", data / "Default_DriverDB.dat");
    box.Query("../data/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", "CREATE TABLE planted(x); INSERT INTO planted VALUES(666)");
    for (const fs::path& top : {box.root / "config", box.root / "data"}) {
        ASSERT_EQ(::lchown(top.c_str(), peer.uid, peer.gid), 0);
        for (const auto& entry : fs::recursive_directory_iterator(top))
            ASSERT_EQ(::lchown(entry.path().c_str(), peer.uid, peer.gid), 0) << entry.path();
    }

    const int rc = box.Run("-silent -load site.TW4 -save saved.TW4 -close", "");
    const std::string out = ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(ReadFile(box.root / "victim.txt"), "the superuser's own text\n");
    EXPECT_TRUE(fs::is_symlink(options / "settings.ini"));
    EXPECT_TRUE(Has(out, "The options folder " + options.string() + " was passed over: " +
                             (box.root / "config").string() + " belongs to another user"))
        << out;
    EXPECT_TRUE(Has(out, "The data folder " + data.string() + "/ was passed over")) << out;
    ASSERT_TRUE(fs::exists(work / "saved.TW4"));
    EXPECT_EQ(box.Query("saved.TW4", "SELECT count(*) FROM sqlite_master WHERE name='planted'"), "0");
    EXPECT_EQ(std::distance(fs::directory_iterator(data), {}), 2) << "nothing is made in that user's folder";
    EXPECT_EQ(box.Stderr(), "");
}

}  // namespace
