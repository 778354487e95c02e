#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Sandbox.h"
#include "OtherUser.h"
#include "base/AboutCounter.h"
#include "base/Help.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/DataFolders.h"
#include "platform/Profile.h"
#include "platform/TempFile.h"
#include "base/GeneralOptions.h"

namespace fs = std::filesystem;
using namespace ferrolyn;

namespace {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/ferrolyn-startup-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::error_code ec; fs::remove_all(path_, ec); }
    std::string operator/(const std::string& leaf) const { return path_ + "/" + leaf; }
    std::string Slash() const { return path_ + "/"; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes shaped like a database of `pages` pages of 512 bytes: enough for the
// start-up to tell a whole template from one cut short.
std::string FakeDatabase(int pages, char fill) {
    std::string bytes(static_cast<size_t>(pages) * 512, fill);
    const char magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    bytes.replace(0, 16, magic, 16);
    bytes[16] = 2;  // 512-byte pages
    bytes[17] = 0;
    for (int at : {24, 92}) bytes.replace(static_cast<size_t>(at), 4, std::string("\0\0\0\7", 4));
    bytes.replace(28, 4, std::string("\0\0\0", 3) + static_cast<char>(pages));
    return bytes;
}

}  // namespace

TEST(DataFolder, CurrentDirectoryHoldingTheTemplateWins) {
    TempDir t;
    WriteFile(t / "cwd/DefaultTW4.dat", "cwd");
    WriteFile(t / "home/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", "user");
    auto r = SettleDataFolder({t / "cwd/", t / "home", {}, "1.11"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.folder, t / "cwd/");
}

TEST(DataFolder, FirstRunCreatesEveryLevelAndSeedsBothTemplates) {
    TempDir t;
    const std::string tw4 = FakeDatabase(8, 't'), ddb = FakeDatabase(4, 'd');
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", tw4);
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/Default_DriverDB.dat", ddb);
    // The per-user XDG folder does not exist yet.
    auto r = SettleDataFolder({t / "cwd/", t / "xdg/data", {t / "empty", t / "common"}, "1.11"});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.folder, t / "xdg/data/Pellmor/Ferrolyn/1.11/");
    EXPECT_EQ(ReadFile(r.folder + "DefaultTW4.dat"), tw4);
    EXPECT_EQ(ReadFile(r.folder + "Default_DriverDB.dat"), ddb);
    EXPECT_EQ(r.configTemplate.path, r.folder + "DefaultTW4.dat");
    EXPECT_EQ(ReadFile(r.configTemplate.file.OpenPath()), tw4);
    EXPECT_EQ(ReadFile(r.driverTemplate.file.OpenPath()), ddb);
    struct stat st {};
    ASSERT_EQ(::stat((t / "xdg/data/Pellmor").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "a level made for the user is closed to others";
}

// Under a umask that leaves new files open to the group (002, usual where
// each user has a group of its own), the copies are still closed to others:
// each later start finds them as the check wants them.
TEST(DataFolder, CopiesMadeUnderAGroupUmaskPassTheNextStart) {
    TempDir t;
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", FakeDatabase(8, 't'));
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/Default_DriverDB.dat", FakeDatabase(4, 'd'));
    const mode_t saved = ::umask(002);
    auto first = SettleDataFolder({t / "cwd/", t / "data", {t / "common"}, "1.11"});
    auto second = SettleDataFolder({t / "cwd/", t / "data", {t / "common"}, "1.11"});
    ::umask(saved);
    ASSERT_TRUE(first.ok) << first.message;
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_TRUE(second.driverTemplate.file);
    EXPECT_EQ(second.notice, "");
    for (const char* name : {"DefaultTW4.dat", "Default_DriverDB.dat", "DefaultTW4.dat.origin"}) {
        struct stat st {};
        ASSERT_EQ(::stat((t / "data/Pellmor/Ferrolyn/1.11/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 022, 0u) << name;
    }
}

TEST(DataFolder, TemplateNowhereGivesTheStartUpMessage) {
    TempDir t;
    auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Unable to find DefaultTW4.dat. Ferrolyn cannot start.");
    EXPECT_FALSE(fs::exists(t / "home/Pellmor")) << "nothing is created when there is nothing to seed";
}

TEST(DataFolder, UnknownHomeGivesTheAppDataMessage) {
    TempDir t;
    auto r = SettleDataFolder({t / "cwd/", "", {}, "1.11"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Unable to get to AppData...");
}

TEST(DataFolder, UncreatableUserFolderIsReportedNotStartedHalfWay) {
    TempDir t;
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", FakeDatabase(4, 'x'));
    // A plain file where the per-user folder should go: no folder can be made.
    WriteFile(t / "home/Pellmor", "not a folder");
    auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("Unable to create the folder"), std::string::npos) << r.message;
}

// Each template is judged on its own, and one that cannot be the start of a
// document (lost, empty, cut short by a full disk, no database at all) is
// copied again from the installed one; with none installed, the start-up
// says which file is wrong and what to do.
TEST(DataFolder, EachTemplateThatIsLostOrNoWholeDatabaseIsSeededAgainOrNamed) {
    const std::string whole = FakeDatabase(8, 't');
    const std::string wholeDriver = FakeDatabase(4, 'd');
    const std::optional<std::string> lost;
    struct Case {
        const char* name;
        std::optional<std::string> tw4;  // the user's copies as an earlier start left them
        std::optional<std::string> ddb;
        bool fifo = false;  // a FIFO at the driver template's name
    } cases[] = {
        {"the configuration template cut short", whole.substr(0, 1500), wholeDriver},
        {"an empty configuration template", "", ""},
        {"the driver template cut short", whole, wholeDriver.substr(0, 700)},
        {"the driver template lost (a full disk at the first start)", whole, lost},
        {"the configuration template lost", lost, wholeDriver},
        {"a configuration template that is a text file", "[Settings]\nAutoConnect=0\n", wholeDriver},
        {"a driver template that is a text file", whole, "not a database"},
        {"a FIFO at the driver template's name", whole, lost, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir t;
        WriteFile(t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", whole);
        WriteFile(t / "common/Pellmor/Ferrolyn/1.11/Default_DriverDB.dat", wholeDriver);
        fs::create_directories(t / "home/Pellmor/Ferrolyn/1.11");
        if (c.tw4) WriteFile(t / "home/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", *c.tw4);
        if (c.ddb) WriteFile(t / "home/Pellmor/Ferrolyn/1.11/Default_DriverDB.dat", *c.ddb);
        if (c.fifo) {
            ASSERT_EQ(::mkfifo((t / "home/Pellmor/Ferrolyn/1.11/Default_DriverDB.dat").c_str(), 0600), 0);
        }
        auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(ReadFile(r.folder + "DefaultTW4.dat"), whole);
        EXPECT_EQ(ReadFile(r.folder + "Default_DriverDB.dat"), wholeDriver);
        EXPECT_EQ(r.notice, "");
    }

    // Nothing to seed from: the start-up names the file and the remedy
    // instead of going on with it.
    TempDir t;
    const std::string user = t / "home/Pellmor/Ferrolyn/1.11/";
    for (const auto& [bytes, says] : {std::pair<std::string, std::string>{whole.substr(0, 1500), "is not whole (1500 bytes)"},
                                      {"plain text", "is not a database"}}) {
        SCOPED_TRACE(says);
        WriteFile(user + "DefaultTW4.dat", bytes);
        auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(user + "DefaultTW4.dat " + says), std::string::npos) << r.message;
        EXPECT_NE(r.message.find("Install the program again"), std::string::npos) << r.message;
    }
    WriteFile(user + "DefaultTW4.dat", whole);
    WriteFile(user + "Default_DriverDB.dat", wholeDriver.substr(0, 700));
    auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
    EXPECT_TRUE(r.ok);
    EXPECT_NE(r.notice.find(user + "Default_DriverDB.dat is not whole (700 bytes)"), std::string::npos) << r.notice;
}

// A package upgrade reaches every user: a copy made from an installed
// template that has changed since is copied again, unless the user changed
// the copy, which is then kept and the start-up says why.
TEST(DataFolder, ACopyOfAnInstalledTemplateThatChangedIsCopiedAgainUnlessTheUserChangedIt) {
    TempDir t;
    const std::string installed = t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat";
    const std::string copy = t / "home/Pellmor/Ferrolyn/1.11/DefaultTW4.dat";
    // As a package manager puts a file in place: a new file renamed over the old.
    auto install = [&](const std::string& bytes) {
        WriteFile(installed + ".new", bytes);
        fs::rename(installed + ".new", installed);
    };
    auto settle = [&] { return SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"}); };
    install(FakeDatabase(8, '1'));
    auto r = settle();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(ReadFile(copy), FakeDatabase(8, '1'));

    install(FakeDatabase(8, '2'));
    r = settle();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(ReadFile(copy), FakeDatabase(8, '2')) << "the upgrade reached the copy";
    EXPECT_EQ(ReadFile(r.configTemplate.file.OpenPath()), FakeDatabase(8, '2'));
    EXPECT_EQ(r.notice, "");

    // The same bytes installed again: nothing to copy, nothing to say.
    install(FakeDatabase(8, '2'));
    r = settle();
    EXPECT_EQ(r.notice, "");

    // The user's own change to the copy outlives the next upgrade.
    WriteFile(copy, FakeDatabase(8, 'u'));
    install(FakeDatabase(8, '3'));
    r = settle();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(ReadFile(copy), FakeDatabase(8, 'u'));
    EXPECT_NE(r.notice.find(copy + " was changed since it was copied"), std::string::npos) << r.notice;
    EXPECT_NE(r.notice.find("kept"), std::string::npos) << r.notice;

    // A copy an earlier version made keeps no record of its source: the
    // same bytes as the installed template are taken as its copy, others
    // are kept and named.
    fs::remove(copy + ".origin");
    WriteFile(copy, FakeDatabase(8, '3'));
    r = settle();
    EXPECT_EQ(r.notice, "");
    install(FakeDatabase(8, '4'));
    r = settle();
    EXPECT_EQ(ReadFile(copy), FakeDatabase(8, '4')) << "recorded at the start before";
    fs::remove(copy + ".origin");
    install(FakeDatabase(8, '5'));
    r = settle();
    EXPECT_EQ(ReadFile(copy), FakeDatabase(8, '4'));
    EXPECT_NE(r.notice.find(copy + " was not copied from the installed " + installed), std::string::npos)
        << r.notice;
}

// A disk that fills during the first start leaves no partial template: the
// next start, with room to spare, seeds it whole.
TEST(DataFolder, ASeedThatFailsLeavesNothingTheNextStartWouldTake) {
    TempDir t;
    const std::string whole = FakeDatabase(16, 't');
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", whole);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Writes beyond 3000 bytes fail as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{3000, 3000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
        ::_exit(r.ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the copy failed";
    EXPECT_FALSE(fs::exists(t / "home/Pellmor/Ferrolyn/1.11/DefaultTW4.dat"));
    auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(ReadFile(r.folder + "DefaultTW4.dat"), whole);
}

// A template in the working folder is used only when nobody else could have
// put it there, nor have put another folder in the working folder's place:
// the working folder and every folder above it are judged as the kernel
// judges a link's way (a folder another user may write disqualifies it,
// unless it is sticky and the superuser's). Otherwise the next place, and
// the start-up says which file was passed over.
TEST(DataFolder, ATemplateInTheWorkingFolderIsUsedOnlyWhenNobodyElseCouldHavePutItThere) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    const std::string installed = FakeDatabase(4, 'i');
    struct Case {
        const char* name;
        mode_t parentMode;  // the folder that holds the working folder
        bool parentPeers;
        mode_t folderMode;
        bool filePeers;
        mode_t fileMode;
        bool used;
    } cases[] = {
        {"the user's own, in a folder only the user writes", 0755, false, 0755, false, 0644, true},
        {"in a folder everyone writes", 0755, false, 0777, false, 0644, false},
        {"in a folder the group writes", 0755, false, 0775, false, 0644, false},
        {"in a sticky folder everyone writes", 0755, false, 01777, false, 0644, false},
        {"a file everyone may change", 0755, false, 0755, false, 0666, false},
        {"another user's file", 0755, false, 0755, true, 0644, false},
        {"below a folder everyone writes", 0777, false, 0755, false, 0644, false},
        {"below a folder the group writes", 0775, false, 0755, false, 0644, false},
        {"below another user's folder", 0755, true, 0755, false, 0644, false},
        {"below another user's sticky folder", 01777, true, 0755, false, 0644, false},
        {"below the superuser's sticky folder", 01777, false, 0755, false, 0644, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.filePeers || c.parentPeers) && !peer.ok) continue;
        if (c.parentPeers == false && (c.parentMode & S_ISVTX) && ::geteuid() != 0) continue;
        TempDir t;
        WriteFile(t / "up/cwd/DefaultTW4.dat", "working folder's");
        WriteFile(t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", installed);
        ASSERT_EQ(::chmod((t / "up").c_str(), c.parentMode), 0);
        ASSERT_EQ(::chmod((t / "up/cwd").c_str(), c.folderMode), 0);
        ASSERT_EQ(::chmod((t / "up/cwd/DefaultTW4.dat").c_str(), c.fileMode), 0);
        if (c.filePeers) {
            ASSERT_EQ(::chown((t / "up/cwd/DefaultTW4.dat").c_str(), peer.uid, peer.gid), 0);
        }
        if (c.parentPeers) {
            ASSERT_EQ(::chown((t / "up").c_str(), peer.uid, peer.gid), 0);
        }
        // The group's write is another user's where that user is in it.
        if ((c.parentMode | c.folderMode) & S_IWGRP) {
            if (!peer.ok) continue;
            ASSERT_EQ(::chown((t / "up").c_str(), -1, peer.gid), 0);
            ASSERT_EQ(::chown((t / "up/cwd").c_str(), -1, peer.gid), 0);
        }
        auto r = SettleDataFolder({t / "up/cwd/", t / "home", {t / "common"}, "1.11"});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(ReadFile(r.folder + "DefaultTW4.dat"), c.used ? "working folder's" : installed);
        if (c.used) {
            EXPECT_EQ(r.notice, "");
        } else {
            EXPECT_NE(r.notice.find(t / "up/cwd/DefaultTW4.dat"), std::string::npos) << r.notice;
        }
    }

    // The driver template beside a trusted configuration template is judged on its own.
    TempDir t;
    WriteFile(t / "cwd/DefaultTW4.dat", "working folder's");
    WriteFile(t / "cwd/Default_DriverDB.dat", "working folder's driver");
    ASSERT_EQ(::chmod((t / "cwd/Default_DriverDB.dat").c_str(), 0666), 0);
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", installed);
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/Default_DriverDB.dat", FakeDatabase(4, 'd'));
    auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.folder, t / "cwd/");
    EXPECT_EQ(r.driverTemplate.path, t / "home/Pellmor/Ferrolyn/1.11/Default_DriverDB.dat");
    EXPECT_EQ(ReadFile(r.driverTemplate.file.OpenPath()), FakeDatabase(4, 'd'));
    EXPECT_NE(r.notice.find(t / "cwd/Default_DriverDB.dat"), std::string::npos) << r.notice;
    if (!peer.ok) GTEST_SKIP() << "another user's template: " << test::kNotRootReason;
}

// The template the check passed is the one every document of the run starts
// from: a folder put in the working folder's place later (its parent's group
// may rename it) changes nothing.
TEST(DataFolder, TheWorkingFolderTemplateIsHeldFromTheCheckToTheEndOfTheRun) {
    TempDir t;
    WriteFile(t / "cwd/DefaultTW4.dat", "checked");
    WriteFile(t / "cwd/Default_DriverDB.dat", "checked driver");
    auto r = SettleDataFolder({t / "cwd/", t / "home", {}, "1.11"});
    ASSERT_TRUE(r.ok) << r.message;
    const std::string saved = DataFolderPath;
    DataFolderPath = r.folder;
    HoldTemplates(r);
    fs::rename(t / "cwd", t / "away");
    WriteFile(t / "cwd/DefaultTW4.dat", "planted");
    WriteFile(t / "cwd/Default_DriverDB.dat", "planted driver");
    std::string error;
    ASSERT_TRUE(ReplaceFileWithCopy(TemplateOpenPath(kConfigTemplateName), t / "new.TW4", error)) << error;
    EXPECT_EQ(ReadFile(t / "new.TW4"), "checked");
    EXPECT_EQ(ReadFile(TemplateOpenPath(kDriverTemplateName)), "checked driver");
    EXPECT_EQ(TemplateShownPath(kConfigTemplateName), t / "cwd/DefaultTW4.dat") << "messages name the file";
    EXPECT_FALSE(DataFolderPassedOver()) << "transfers stage in the data folder";
    DataFolderResult none;
    HoldTemplates(none);
    DataFolderPath = saved;
}

// The superuser started with another user's environment (sudo -E) finds
// that user's data folder: it, and every folder above it, is used only when
// nobody but the running user and the superuser may write it. Otherwise the
// templates come from the installed folder, nothing is made or changed in
// the other user's, and the start-up says which folder was passed over.
TEST(DataFolder, ADataFolderAnotherUserCouldWriteIsPassedOver) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    const std::string installed = FakeDatabase(4, 'i');
    const std::string planted = FakeDatabase(4, 'p');
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> arrange;
        const char* passedOver;  // the folder the notice names
    } cases[] = {
        {"another user's home",
         [&](const TempDir& t) { ASSERT_EQ(::chown((t / "home").c_str(), peer.uid, peer.gid), 0); }, "home"},
        {"the data folder the group may write",
         [&](const TempDir& t) {
             ASSERT_EQ(::chmod((t / "home/Pellmor/Ferrolyn/1.11").c_str(), 0775), 0);
             ASSERT_EQ(::chown((t / "home/Pellmor/Ferrolyn/1.11").c_str(), -1, peer.gid), 0);
         },
         "home/Pellmor/Ferrolyn/1.11"},
        {"a link another user made on the way",
         [&](const TempDir& t) {
             fs::rename(t / "home/Pellmor", t / "elsewhere");
             ASSERT_EQ(::symlink((t / "elsewhere").c_str(), (t / "home/Pellmor").c_str()), 0);
             ASSERT_EQ(::lchown((t / "home/Pellmor").c_str(), peer.uid, peer.gid), 0);
         },
         "home/Pellmor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir t;
        WriteFile(t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", installed);
        WriteFile(t / "common/Pellmor/Ferrolyn/1.11/Default_DriverDB.dat", FakeDatabase(2, 'd'));
        WriteFile(t / "home/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", planted);
        ASSERT_EQ(::chmod((t / "home").c_str(), 0755), 0);
        c.arrange(t);
        auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(ReadFile(r.folder + "DefaultTW4.dat"), installed);
        EXPECT_EQ(ReadFile(r.configTemplate.file.OpenPath()), installed);
        EXPECT_EQ(r.configTemplate.path, t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat");
        EXPECT_NE(r.notice.find(t / c.passedOver), std::string::npos) << r.notice;
        EXPECT_NE(r.notice.find("passed over"), std::string::npos) << r.notice;
        EXPECT_EQ(ReadFile(t / "home/Pellmor/Ferrolyn/1.11/DefaultTW4.dat"), planted);
        EXPECT_FALSE(fs::exists(t / "home/Pellmor/Ferrolyn/1.11/Default_DriverDB.dat")) << "nothing is made there";

        // Transfers stage their files in a folder of the running user's own,
        // never in the installed folder.
        HoldTemplates(r);
        EXPECT_TRUE(DataFolderPassedOver());
        std::string staging;
        {
            PrivateFolder folder;
            std::string error;
            ASSERT_TRUE(MakeStagingFolder(folder, error)) << error;
            staging = folder.Path();
            EXPECT_EQ(staging.rfind(t / "common", 0), std::string::npos) << staging;
            struct stat st {};
            ASSERT_EQ(::lstat(staging.c_str(), &st), 0) << staging;
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_EQ(st.st_uid, ::geteuid());
        }
        EXPECT_FALSE(fs::exists(staging)) << "the folder goes with the transfer";
        DataFolderResult none;
        HoldTemplates(none);
    }

    // Nor in a temporary folder of that user's (TMPDIR kept with the rest
    // of the environment), where it could be swapped for a link.
    TempDir t;
    fs::create_directories(t / "theirs");
    ASSERT_EQ(::chown((t / "theirs").c_str(), peer.uid, peer.gid), 0);
    const char* const savedTmp = std::getenv("TMPDIR");
    const std::string savedTmpValue = savedTmp ? savedTmp : "";
    ::setenv("TMPDIR", (t / "theirs").c_str(), 1);
    PrivateFolder folder;
    std::string error;
    EXPECT_FALSE(MakeStagingFolder(folder, error));
    EXPECT_NE(error.find(t / "theirs belongs to another user"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(t / "theirs"));
    if (savedTmp) ::setenv("TMPDIR", savedTmpValue.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

TEST(DataFolder, CompiledVersionNamesTheFolder) {
    EXPECT_EQ(VersionFolderText(), "1.11");
}

TEST(DebugSwitch, OnlyExactUpperCaseYes) {
    struct Case { const char* value; bool on; } cases[] = {
        {"YES", true}, {"yes", false}, {"Yes", false}, {"YES ", false}, {"", false}, {nullptr, false},
    };
    for (const auto& c : cases) {
        if (c.value) setenv("DEBUG", c.value, 1); else unsetenv("DEBUG");
        EXPECT_EQ(DebugRequested(), c.on) << (c.value ? c.value : "(unset)");
    }
    std::string tooLong(200, 'Y');
    setenv("DEBUG", tooLong.c_str(), 1);
    EXPECT_FALSE(DebugRequested());
    unsetenv("DEBUG");
}

TEST(GeneralOptionsTest, SwitchesAreOnOnlyWhenExactlyOne) {
    MemoryProfile p;
    auto fresh = ReadGeneralOptions(p);
    EXPECT_TRUE(fresh.autoConnect);
    EXPECT_FALSE(fresh.confirmWrites);
    EXPECT_EQ(fresh.suppressBelowLvl, 0);

    p.WriteString("General", "AutoConnect", "2");
    p.WriteString("General", "ConfirmWrites", "1");
    p.WriteString("General", "ShowSecLvl", "-1");
    p.WriteString("General", "SuppressUnused", "junk");
    p.WriteString("General", "PrintSecLvl", "1");
    p.WriteString("General", "SuppressBelowLvl", "3");
    auto o = ReadGeneralOptions(p);
    EXPECT_FALSE(o.autoConnect);
    EXPECT_TRUE(o.confirmWrites);
    EXPECT_FALSE(o.showSecLvl);
    EXPECT_FALSE(o.suppressUnused);
    EXPECT_TRUE(o.printSecLvl);
    EXPECT_EQ(o.suppressBelowLvl, 3);
}

TEST(HelpPages, OpensTheFirstFolderThatHoldsThePageAndSaysWhenThereIsNone) {
    test::Sandbox box("help");
    const std::string first = box.root + "/first", second = box.root + "/second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    std::ofstream(second + "/system_config-flow_rate_units.htm") << "<html></html>";
    std::ofstream(first + "/arm_config-tag_id.htm") << "<html></html>";
    std::ofstream(second + "/arm_config-tag_id.htm") << "<html></html>";

    RecordingMessageBackend rec;
    ScopedMessageBackend scope(&rec);
    std::vector<std::string> opened;
    bool shows = true;
    HelpOpener help({first, second + "/"}, [&](const std::string& p) {
        opened.push_back(p);
        return shows;
    });
    const std::string topic = HelpTopicFromColumnName("system_config%%flow_rate_units");
    EXPECT_EQ(topic, "system_config-flow_rate_units");
    // The same topic twice opens once; a third time again.
    help.Open(topic);
    help.Open(topic);
    help.Open(topic);
    help.Open("arm_config-tag_id");
    EXPECT_EQ(opened, (std::vector<std::string>{second + "/system_config-flow_rate_units.htm",
                                                second + "/system_config-flow_rate_units.htm",
                                                first + "/arm_config-tag_id.htm"}));
    EXPECT_TRUE(rec.Texts().empty());

    // No page, or a topic that is not a name: the fixed text, nothing launched.
    opened.clear();
    for (const std::string missing : {"", "meter_config-k_factor", "../first/arm_config-tag_id"}) {
        rec.Clear();
        help.Open(missing);
        EXPECT_EQ(rec.Texts(), std::vector<std::string>{"Help for this parameter is unavailable at this time."})
            << missing;
    }
    EXPECT_TRUE(opened.empty());

    // A page that cannot be shown: one message that names it.
    rec.Clear();
    shows = false;
    help.Open(topic);
    EXPECT_EQ(rec.Texts(),
              std::vector<std::string>{"Unable to show the help page " + second + "/system_config-flow_rate_units.htm."});
}

TEST(HelpPages, EmptyTopicSaysHelpIsUnavailableInABoxOrOnStandardOutput) {
    RecordingMessageBackend rec;
    ScopedMessageBackend scope(&rec);
    HelpOpener help({"/x"}, [](const std::string&) {
        ADD_FAILURE() << "nothing to open";
        return false;
    });
    help.Open("");
    EXPECT_EQ(rec.Texts(), std::vector<std::string>{"Help for this parameter is unavailable at this time."});
    ConsoleMode = true;
    testing::internal::CaptureStdout();
    help.Open("");
    const std::string printed = testing::internal::GetCapturedStdout();
    ConsoleMode = false;
    EXPECT_EQ(printed, "Help for this parameter is unavailable at this time.\r\n");
    EXPECT_EQ(rec.Texts().size(), 1u);
}

TEST(AboutBox, TenClicksSwitchLoggingOnOnce) {
    int switched = 0;
    AboutCounter c(false, [&] { ++switched; });
    std::vector<std::string> shown;
    for (int i = 0; i < 12; ++i) {
        if (c.Click()) shown.push_back(c.Text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"6", "7", "8", "9", "Debug mode enabled!", "Debug mode enabled!",
                                               "Debug mode enabled!"}));
    EXPECT_EQ(switched, 1);
}

TEST(AboutBox, OpensEnabledWhenLoggingIsAlreadyOn) {
    int switched = 0;
    AboutCounter c(true, [&] { ++switched; });
    EXPECT_TRUE(c.Visible());
    EXPECT_EQ(c.Text(), "Debug mode enabled!");
    EXPECT_EQ(switched, 0);
}
