// The start script on a machine without a display: it says so and ends,
// instead of starting the program where nobody can see or close it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

TEST(RunScript, WithoutADisplayItSaysSoAndEnds) {
    // A copy of the scripts in a tree of their own: should the script go on
    // to build, it finds nothing to build there and stops.
    char tmpl[] = "/tmp/ferrolyn-run-XXXXXX";
    const fs::path root = mkdtemp(tmpl);
    fs::create_directories(root / "scripts");
    for (const char* name : {"run", "lib.sh"})
        fs::copy_file(fs::path(FERROLYN_SOURCE_DIR) / "scripts" / name, root / "scripts" / name);

    const std::string command = "cd " + root.string() +
                                " && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 bash scripts/run -load plant.TW4"
                                " >out.txt 2>err.txt </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream err(root / "err.txt");
    std::ostringstream said;
    said << err.rdbuf();
    EXPECT_EQ(said.str(),
              "No display is available (DISPLAY and WAYLAND_DISPLAY are not set): Ferrolyn's window cannot be shown.\n"
              "Start it from a desktop session, or add -silent to run a script without a window.\n");
    // Nothing was built, nothing started.
    EXPECT_FALSE(fs::exists(root / "build"));
    std::error_code ec;
    fs::remove_all(root, ec);
}
