/*
 * Covers startup: choosing the data folder and seeding its templates, the DEBUG environment
 * switch, general options read from a profile, help pages opened from a list of folders, and the
 * about box click counter. SettleDataFolder takes the current directory, the user's home, the
 * common folders to search and the version text. It returns ok, the folder and a message. Each
 * data folder test works inside its own temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Sandbox.h"
#include "shell/AboutCounter.h"
#include "shell/Help.h"
#include "shell/Messages.h"
#include "shell/Startup.h"
#include "platform/DataFolders.h"
#include "platform/Profile.h"
#include "shell/GeneralOptions.h"

namespace fs = std::filesystem;
using namespace ferrolyn;

namespace {

// Makes a unique directory under /tmp with mkdtemp and removes it with all its contents on
// destruction; the error code keeps a failed removal from throwing.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/ferrolyn-startup-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::error_code ec; fs::remove_all(path_, ec); }
    // Joins a leaf onto the directory, so tests can write t / "cwd/DefaultTW4.dat".
    std::string operator/(const std::string& leaf) const { return path_ + "/" + leaf; }
    std::string Slash() const { return path_ + "/"; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& content) {
    // Creates any missing parent directories first, so a deep path takes one call.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Returns an empty string for a file that can't be opened.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(DataFolder, CurrentDirectoryHoldingTheTemplateWins) {
    TempDir t;
    WriteFile(t / "cwd/DefaultTW4.dat", "cwd");
    WriteFile(t / "home/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", "user");
    // A template in the current directory makes that directory the folder, ahead of the user's
    // copy.
    auto r = SettleDataFolder({t / "cwd/", t / "home", {}, "1.11"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.folder, t / "cwd/");
}

TEST(DataFolder, FirstRunCreatesEveryLevelAndSeedsBothTemplates) {
    TempDir t;
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", "tw4 template");
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/Default_DriverDB.dat", "driver template");
    // The per-user XDG folder does not exist yet.
    auto r = SettleDataFolder({t / "cwd/", t / "xdg/data", {t / "empty", t / "common"}, "1.11"});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.folder, t / "xdg/data/Pellmor/Ferrolyn/1.11/");
    EXPECT_EQ(ReadFile(r.folder + "DefaultTW4.dat"), "tw4 template");
    EXPECT_EQ(ReadFile(r.folder + "Default_DriverDB.dat"), "driver template");
}

TEST(DataFolder, ExistingUserCopyIsKept) {
    TempDir t;
    WriteFile(t / "home/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", "user edited");
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", "fresh");
    // An existing user template is kept, not overwritten by the common one.
    auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(ReadFile(r.folder + "DefaultTW4.dat"), "user edited");
}

TEST(DataFolder, TemplateNowhereGivesTheStartUpMessage) {
    TempDir t;
    auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Unable to find DefaultTW4.dat. Ferrolyn cannot start.");
    // With no template anywhere, not even the first level of the user folder is made.
    EXPECT_FALSE(fs::exists(t / "home/Pellmor")) << "nothing is created when there is nothing to seed";
}

TEST(DataFolder, UnknownHomeGivesTheAppDataMessage) {
    TempDir t;
    // An empty home leaves no user folder to locate.
    auto r = SettleDataFolder({t / "cwd/", "", {}, "1.11"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Unable to get to AppData...");
}

TEST(DataFolder, UncreatableUserFolderIsReportedNotStartedHalfWay) {
    TempDir t;
    WriteFile(t / "common/Pellmor/Ferrolyn/1.11/DefaultTW4.dat", "x");
    // A plain file where the per-user folder should go: no folder can be made.
    WriteFile(t / "home/Pellmor", "not a folder");
    auto r = SettleDataFolder({t / "cwd/", t / "home", {t / "common"}, "1.11"});
    EXPECT_FALSE(r.ok);
    // Only the start of the message is fixed; the rest may name the folder.
    EXPECT_NE(r.message.find("Unable to create the folder"), std::string::npos) << r.message;
}

TEST(DataFolder, CompiledVersionNamesTheFolder) {
    EXPECT_EQ(VersionFolderText(), "1.11");
}

// Only the exact value YES turns debug on; other case, a trailing space, empty, unset and an
// over-long value all leave it off.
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

// An empty profile gives the defaults. A switch is on only for the value 1, so 2, -1 and junk are
// off, while SuppressBelowLvl reads as a number.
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
    // Two help folders are made under the sandbox root, and the second is passed with a trailing
    // slash.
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
    // The callback records each path it is asked to show and returns whether it could show it.
    HelpOpener help({first, second + "/"}, [&](const std::string& p) {
        opened.push_back(p);
        return shows;
    });
    // The "%%" in a column name becomes "-" in the topic.
    const std::string topic = HelpTopicFromColumnName("system_config%%flow_rate_units");
    EXPECT_EQ(topic, "system_config-flow_rate_units");
    // The same topic twice opens once; a third time again.
    help.Open(topic);
    help.Open(topic);
    help.Open(topic);
    help.Open("arm_config-tag_id");
    // The system_config page exists only in the second folder, and its path keeps a single slash.
    // arm_config-tag_id exists in both folders, and the first one wins.
    EXPECT_EQ(opened, (std::vector<std::string>{second + "/system_config-flow_rate_units.htm",
                                                second + "/system_config-flow_rate_units.htm",
                                                first + "/arm_config-tag_id.htm"}));
    EXPECT_TRUE(rec.Texts().empty());

    // No page, or a topic that is not a name: the fixed text, nothing launched.
    opened.clear();
    // An empty topic, a page no folder holds and a path reaching outside the folders all give the
    // same message.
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
    // When the page can't be shown, one message gives its full path.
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
    // In console mode the message goes to standard output, ending in CR LF, and not to the
    // backend, whose count stays at one.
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
    // The first argument says whether logging is already on; the callback switches it on.
    AboutCounter c(false, [&] { ++switched; });
    std::vector<std::string> shown;
    for (int i = 0; i < 12; ++i) {
        // Click returns true only when text is shown. Clicks one to five show nothing, six to nine
        // show their number, and from the tenth on the enabled text appears, with the callback
        // fired only once.
        if (c.Click()) shown.push_back(c.Text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"6", "7", "8", "9", "Debug mode enabled!", "Debug mode enabled!",
                                               "Debug mode enabled!"}));
    EXPECT_EQ(switched, 1);
}

TEST(AboutBox, OpensEnabledWhenLoggingIsAlreadyOn) {
    int switched = 0;
    AboutCounter c(true, [&] { ++switched; });
    // With logging already on, the counter starts visible with the enabled text and never calls
    // the callback.
    EXPECT_TRUE(c.Visible());
    EXPECT_EQ(c.Text(), "Debug mode enabled!");
    EXPECT_EQ(switched, 0);
}
