// Files opened together from the file manager, with no program running: the
// desktop starts the program once per file, all at the same moment. They end
// in one program that holds every file; the other starts hand theirs over
// and end with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "E2eSandbox.h"

namespace fs = std::filesystem;

TEST(DesktopOpenE2e, FilesOpenedTogetherEndInOneProgram) {
    if (!e2e::NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    if (std::system("command -v openbox >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "openbox and xdotool close the program as a user does (scripts/test installs them)";
    e2e::Sandbox box;
    const fs::path root = box.root;
    const std::string names[] = {"a", "b", "c", "d"};
    for (const std::string& name : names) {
        fs::copy_file(root / "work" / "DefaultTW4.dat", root / "work" / (name + ".TW4"));
        // A controller where nothing listens, on loopback.
        box.Query(name + ".TW4", "UPDATE doc_config SET value='2130706493' WHERE key='IPAddress'");
    }
    fs::create_directories(root / "config/Pellmor/Ferrolyn");
    std::ofstream(root / "config/Pellmor/Ferrolyn/settings.ini") << "[General]\nAutoConnect=0\n";

    // Inside the display: four starts at once, as the desktop makes them;
    // once three have ended, the window manager closes the one left, as
    // the user's close does, so that it writes its recent files.
    std::ofstream(root / "desktop.sh")
        << "P='" << FERROLYN_BINARY_DIR << "/ferrolyn'\n"
           "openbox > /dev/null 2>&1 &\n"
           "WM=$!\n"
           "sleep 1\n"
           "for f in a b c d; do \"$P\" -load $f.TW4 > \"$HOME/out.$f\" 2> \"$HOME/err.$f\" & echo $! > \"$HOME/pid.$f\"; done\n"
           "running() { n=0; for f in a b c d; do kill -0 $(cat \"$HOME/pid.$f\") 2>/dev/null && n=$((n+1)); done; echo $n; }\n"
           "for i in $(seq 1 300); do [ $(running) -le 1 ] && break; sleep 0.1; done\n"
           "sleep 1\n"
           "running > \"$HOME/left\"\n"
           "W=\n"
           "for i in $(seq 1 100); do W=$(xdotool search --name ' - Ferrolyn for Tarnwick$' 2>/dev/null | head -1);"
           " [ -n \"$W\" ] && break; sleep 0.1; done\n"
           "[ -n \"$W\" ] && xdotool windowactivate --sync \"$W\" key alt+F4 > /dev/null 2>&1\n"
           "for i in $(seq 1 300); do [ $(running) -eq 0 ] && break; sleep 0.1; done\n"
           "for f in a b c d; do pid=$(cat \"$HOME/pid.$f\"); kill -0 $pid 2>/dev/null && kill -KILL $pid; wait $pid; echo $? > \"$HOME/rc.$f\"; done\n"
           "kill $WM; wait $WM\n"
           "exit 0\n";
    std::ofstream(root / "run.sh")
        << "set -u\n"
           "ip link set lo up || exit 90\n"
           "export HOME='" << root.string() << "'\n"
           "export XDG_CONFIG_HOME=\"$HOME/config\" XDG_DATA_HOME=\"$HOME/data\" XDG_DATA_DIRS=\"$HOME/none:/usr/share\"\n"
           "export XDG_RUNTIME_DIR=\"$HOME\"\n"
           "cd \"$HOME/work\"\n"
           "timeout 120 xvfb-run -a -f \"$HOME/Xauthority\" sh \"$HOME/desktop.sh\"\n"
           "exit 0\n";
    ASSERT_EQ(std::system(("unshare -n sh '" + (root / "run.sh").string() + "'").c_str()), 0);

    EXPECT_EQ(e2e::ReadFile(root / "left"), "1\n") << "programs running once the starts had settled";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(e2e::ReadFile(root / ("rc." + name)), "0\n");
        EXPECT_EQ(e2e::ReadFile(root / ("err." + name)), "");
    }
    // The one program opened every file, its own and the three handed over:
    // its recent files name all four.
    const std::string settings = e2e::ReadFile(root / "config/Pellmor/Ferrolyn/settings.ini");
    for (const std::string& name : names)
        EXPECT_TRUE(std::regex_search(settings, std::regex("\nFile[1-4]=[^\n]*" + name + "\\.TW4\n")))
            << name << "\n" << settings;
}
