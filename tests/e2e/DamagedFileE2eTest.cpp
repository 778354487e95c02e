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
using e2e::ReadFile;
using e2e::Sandbox;

TEST(DamagedFileE2e, SilentLoadOfABadFileEndsWithItsReason) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    // The run gets a shell limit of 4000000 KiB of virtual memory (about 3.8 GiB), which is the
    // bounded memory this file promises, so a load that trusted a huge row count fails instead of
    // exhausting the machine.
    box.limits = "ulimit -v 4000000";
    const fs::path work = box.root / "work";
    // Every case starts from a fresh copy of the template; copy_file throws if the name already
    // exists, so each file name may be used only once.
    auto copy = [&](const std::string& name) { fs::copy_file(work / "DefaultTW4.dat", work / name); };
    // Each case pairs a file name, the step that builds the damaged file, and the text the refusal
    // must contain; make runs only inside the loop, just before its own load.
    const struct {
        const char* file;
        std::function<void()> make;
        const char* says;
    } cases[] = {
        {"huge.TW4",
         [&] {
             copy("huge.TW4");
             // The table claims two billion rows, and the refusal must name that value.
             box.Query("huge.TW4", "UPDATE core_tables SET max_rows=2000000000 WHERE table_name='dig_in_config'");
         },
         "max_rows of table dig_in_config is 2000000000"},
        {"page.TW4",
         [&] {
             copy("page.TW4");
             // SQLite numbers pages from 1, so page N starts at byte (N-1) times the page size;
             // rootpage 5 with 4096-byte pages starts at 16384. Filling the whole page with 'Z'
             // wipes the root of arm_config.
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
             // A revision of -1 is below every real one.
             box.Query("rev.TW4", "UPDATE core_revisions SET ferrolyn_revision=-1");
         },
         "older than 0.3.0"},
        {"folder.TW4", [&] { fs::create_directory(work / "folder.TW4"); }, "is not a regular file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        c.make();
        // SCOPED_TRACE adds the file name to any failure reported inside this check.
        box.ExpectLoadRefused(c.file, c.says);
    }
}

TEST(DamagedFileE2e, ASilentLoadAndSaveKeepsWhatTheFileHoldsOrSavesNothing) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    const fs::path work = box.root / "work";
    auto copy = [&](const std::string& name) { fs::copy_file(work / "DefaultTW4.dat", work / name); };
    // Each arm gets values made from its own id, so id 4 becomes ARM4 with 6.0, and a row that
    // took another row's values shows up in the final compare.
    const std::string names = "UPDATE arm_config SET arm_display_name = 'ARM' || arm_config_id, "
                              "low_flow_rate = arm_config_id * 1.5;";

    // Refused, naming the reason, and no file written.
    const struct {
        const char* file;
        std::function<void()> make;
        const char* says;
    } refused[] = {
        {"nocolumn.TW4",
         [&] {
             copy("nocolumn.TW4");
             box.Query("nocolumn.TW4", names + "ALTER TABLE arm_config DROP COLUMN low_flow_rate;");
         },
         "nocolumn.TW4 cannot be opened: table arm_config has no column low_flow_rate."},
        {"cells.TW4",
         [&] {
             // The page of the six arms lists three.
             copy("cells.TW4");
             const int page = std::stoi(box.Query("cells.TW4", "SELECT rootpage FROM sqlite_master WHERE name='arm_config'"));
             const int size = std::stoi(box.Query("cells.TW4", "PRAGMA page_size"));
             const int fd = ::open((work / "cells.TW4").c_str(), O_WRONLY);
             // Bytes 3 and 4 of a b-tree page header hold its big-endian cell count, so {0, 3}
             // makes the root page list three cells where six arms are stored.
             const char three[2] = {0, 3};
             ASSERT_EQ(::pwrite(fd, three, 2, static_cast<off_t>(page - 1) * size + 3), 2);
             ::close(fd);
             // SQLite itself now counts three rows without any error, so only a deeper check can
             // catch this damage.
             ASSERT_EQ(box.Query("cells.TW4", "SELECT count(*) FROM arm_config"), "3");
         },
         "cells.TW4 cannot be read: database disk image is malformed"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.file);
        c.make();
        const int rc = box.Run(std::string("-silent -load ") + c.file + " -save out.TW4 -close", "");
        const std::string out = ReadFile(box.root / "stdout.txt");
        EXPECT_GT(rc, 0) << out;
        // The upper bound keeps statuses of 124 and above out, which the shell and timeout use for
        // killed or unrunnable commands, so a hang or crash is not taken for a refusal.
        EXPECT_LT(rc, 124) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(work / "out.TW4"));
        EXPECT_EQ(box.Stderr(), "");
    }

    // Arms stored without rowid, keyed descending: each keeps its values.
    copy("desc.TW4");
    std::string create = box.Query("desc.TW4", "SELECT sql FROM sqlite_master WHERE name='arm_config'");
    const std::string key = "arm_config_id INTEGER PRIMARY KEY";
    ASSERT_NE(create.find(key), std::string::npos) << create;
    // The table is rebuilt with its own schema, changed only to a descending key without rowid,
    // and its rows go through t.
    create.replace(create.find(key), key.size(), key + " DESC");
    box.Query("desc.TW4", names + "CREATE TABLE t AS SELECT * FROM arm_config; DROP TABLE arm_config; " + create +
                              " WITHOUT ROWID; INSERT INTO arm_config SELECT * FROM t; DROP TABLE t;");
    // The ids come back in descending storage order, which shows the new layout is in place.
    ASSERT_EQ(box.Query("desc.TW4", "SELECT group_concat(arm_config_id) FROM arm_config"), "6,5,4,3,2,1");
    const int rc = box.Run("-silent -load desc.TW4 -save kept.TW4 -close", "");
    EXPECT_EQ(rc, 0) << ReadFile(box.root / "stdout.txt");
    EXPECT_EQ(box.Stderr(), "");
    // ORDER BY makes the result independent of storage order; each rate must stay id times 1.5, so
    // id 5 keeps 7.5.
    EXPECT_EQ(box.Query("kept.TW4", "SELECT group_concat(arm_config_id || ':' || arm_display_name || ':' || "
                                    "low_flow_rate, ' ') FROM (SELECT * FROM arm_config ORDER BY arm_config_id)"),
              "1:ARM1:1.5 2:ARM2:3.0 3:ARM3:4.5 4:ARM4:6.0 5:ARM5:7.5 6:ARM6:9.0");
}
