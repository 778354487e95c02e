// A scripted run given a crafted or damaged file ends quickly, in bounded
// memory, with a failure status and its reason on standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "E2eSandbox.h"

namespace fs = std::filesystem;

using e2e::NamespaceAllowed;
using e2e::Sandbox;

TEST(DamagedFileE2e, SilentLoadOfABadFileEndsWithItsReason) {
    if (!NamespaceAllowed()) GTEST_SKIP() << "unshare -n is not permitted here (run as root)";
    Sandbox box;
    box.limits = "ulimit -v 4000000";
    const fs::path work = box.root / "work";
    auto copy = [&](const std::string& name) { fs::copy_file(work / "DefaultTW4.dat", work / name); };
    const struct {
        const char* file;
        std::function<void()> make;
        const char* says;
    } cases[] = {
        {"huge.TW4",
         [&] {
             copy("huge.TW4");
             box.Query("huge.TW4", "UPDATE core_tables SET max_rows=2000000000 WHERE table_name='dig_in_config'");
         },
         "max_rows of table dig_in_config is 2000000000"},
        {"page.TW4",
         [&] {
             copy("page.TW4");
             const int page = std::stoi(box.Query("page.TW4", "SELECT rootpage FROM sqlite_master WHERE name='arm_config'"));
             const int size = std::stoi(box.Query("page.TW4", "PRAGMA page_size"));
             const int fd = ::open((work / "page.TW4").c_str(), O_WRONLY);
             const std::string junk(static_cast<size_t>(size), 'Z');
             ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), static_cast<off_t>(page - 1) * size), size);
             ::close(fd);
         },
         "database disk image is malformed"},
        {"rev.TW4",
         [&] {
             copy("rev.TW4");
             box.Query("rev.TW4", "UPDATE core_revisions SET ferrolyn_revision=-1");
         },
         "older than 0.3.0"},
        {"folder.TW4", [&] { fs::create_directory(work / "folder.TW4"); }, "is not a regular file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        c.make();
        box.ExpectLoadRefused(c.file, c.says);
    }
}
