// Files made to hang or exhaust the program: a view that never stops giving
// rows, a text of millions of lines, sparse files of 50 GB and a FIFO. Each
// silent load ends within seconds, under a 4 GB address space, with its
// reason and a failure status, never a signal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "E2eSandbox.h"

namespace fs = std::filesystem;

using e2e::NamespaceAllowed;
using e2e::ReadFile;
using e2e::Sandbox;

namespace {

// A recursive CTE with no stop condition: r counts 1, 2, 3 and on without end, so any query
// reading through it never runs out of rows. Each case adds its own SELECT over r.
const char* const kEndless = "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) ";

}  // namespace

TEST(HostileFileE2e, EachSilentLoadEndsWithItsReasonAndAFailureStatus) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    // Written into the run script before the program starts; ulimit -v counts kilobytes, so the
    // program gets about 4 GB of address space and an allocation past that fails instead of
    // growing.
    box.limits = "ulimit -v 4000000";
    const fs::path work = box.root / "work";
    auto sparse = [&](const std::string& name) {
        // truncate makes a 50 GB file that takes almost no disk, so only a check of its size, not
        // a read of it, can end quickly.
        ASSERT_EQ(std::system(("truncate -s 50G '" + (work / name).string() + "'").c_str()), 0);
    };
    const struct {
        const char* file;
        std::function<void()> make;
        const char* says;
    } cases[] = {
        {"endless.tw4ddb",
         [&] {
             fs::copy_file(work / "Default_DriverDB.dat", work / "endless.tw4ddb");
             // One sqlite3 call runs both statements: the table is dropped and a six-column view
             // of the same name takes its place, so the program meets a view where it expects a
             // table.
             box.Query("endless.tw4ddb", std::string("DROP TABLE card_reader; CREATE VIEW card_reader AS ") + kEndless +
                                             "SELECT x, x, x, x, x, x FROM r;");
         },
         "endless.tw4ddb cannot be opened: card_reader is a view, not a table."},
        {"endless.tw4lang",
         [&] {
             fs::copy_file(work / "DefaultTW4.dat", work / "endless.tw4lang");
             // Here the real table is kept under the name l, and the endless view takes its old
             // name.
             box.Query("endless.tw4lang", std::string("ALTER TABLE core_literals RENAME TO l; CREATE VIEW "
                                                      "core_literals AS ") +
                                              kEndless + "SELECT x, 'a', 'b', 'c' FROM r;");
         },
         "endless.tw4lang cannot be opened: core_literals is a view, not a table."},
        {"lines.3DB",
         [&] {
             // Two million short cards, 40 MB.
             std::ofstream out(work / "lines.3DB", std::ios::binary);
             char line[32];
             for (int i = 0; i < 2000000; ++i) {
                 // Each line is 23 bytes (8 hex digits, three fields, commas, newline) and fits
                 // line[32]; 2,000,000 lines make 46,000,000 bytes, above the 16 MB limit the
                 // message names.
                 std::snprintf(line, sizeof line, "%08X,DRIVER,NAME,0\n", i);
                 out << line;
             }
         },
         "lines.3DB is larger than 16 MB; a driver database file is smaller."},
        {"sparse.3DB", [&] { sparse("sparse.3DB"); }, "sparse.3DB is larger than 16 MB"},
        {"sparse.K3X", [&] { sparse("sparse.K3X"); }, "sparse.K3X is larger than 8 MB"},
        {"pipe.tw4rep", [&] { ASSERT_EQ(::mkfifo((work / "pipe.tw4rep").c_str(), 0600), 0); },
         "pipe.tw4rep is not a regular file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        c.make();
        box.ExpectLoadRefused(c.file, c.says);
    }
}

TEST(HostileFileE2e, AConfigurationWithAnUnnamedColumnIsRefusedAndNothingIsSaved) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    const fs::path work = box.root / "work";
    fs::copy_file(work / "DefaultTW4.dat", work / "unnamed.TW4");
    box.Query("unnamed.TW4", "UPDATE load_arm_layout SET num_physical_arms = 3; "
                             "UPDATE core_columns SET column_name = NULL WHERE column_name = 'num_physical_arms';");
    // The -save follows the -load, so the refusal must end the run before anything is written;
    // saved.TW4 staying absent shows it did.
    const int rc = box.Run("-silent -load unnamed.TW4 -save saved.TW4 -close", "");
    const std::string out = ReadFile(box.root / "stdout.txt");
    EXPECT_GT(rc, 0) << out;
    // timeout ends a hung run with 124 and a killed program reports more than 128, so a status
    // from 1 to 123 is the program's own failure.
    EXPECT_LT(rc, 124) << out;
    EXPECT_NE(out.find("unnamed.TW4 cannot be opened: core_columns row 2 names no column."), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(work / "saved.TW4"));
    EXPECT_EQ(box.Stderr(), "");
}

// SQLite opens the side files of a database document inside the open's
// check; a FIFO there would hold the program for good.
TEST(HostileFileE2e, AFifoBesideADatabaseDocumentIsRefusedAtOnce) {
    if (!NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    Sandbox box;
    // Opening a FIFO for reading blocks until a writer appears, so a run caught in it is cut after
    // 30 s instead of 120; ExpectLoadRefused still demands under 10 s.
    box.timeout = "timeout 30";
    const fs::path work = box.root / "work";
    const struct {
        const char* file;
        const char* from;
        const char* side;
    } cases[] = {
        {"x.TW4", "DefaultTW4.dat", "-journal"},
        {"x.tw4lang", "DefaultTW4.dat", "-wal"},
        {"x.tw4ddb", "Default_DriverDB.dat", "-journal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::copy_file(work / c.from, work / c.file);
        // The side file is the document name plus the suffix, e.g. x.TW4-journal; distinct
        // document names keep the three cases' FIFOs apart in the shared work folder.
        const std::string fifo = std::string(c.file) + c.side;
        ASSERT_EQ(::mkfifo((work / fifo).c_str(), 0600), 0);
        box.ExpectLoadRefused(c.file, fifo + " beside it is a FIFO, not a regular file.");
        // After the refusal the FIFO is still a FIFO: the program neither removed it nor replaced
        // it with a regular file.
        EXPECT_TRUE(fs::is_fifo(work / fifo)) << "left as it was";
    }
}
