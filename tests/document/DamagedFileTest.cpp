// Crafted and damaged configuration files: each open fails with one message
// that says what is wrong, and none of them costs more than a moment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "DocumentTestSupport.h"
#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "model/CDbSQLite.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

using test::ExecSql;
using test::ScratchFolder;

// Overwrites the root page of a table with junk, as a bad sector would.
void DamageRootPage(const std::string& path, const std::string& table) {
    int page = 0, pageSize = 0;
    {
        // This connection is closed at the end of the block, before the raw write, so no open
        // connection holds the file while its bytes change.
        CDbSQLite db;
        ASSERT_TRUE(db.Open(path));
        auto st = db.CreateStatement("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'");
        ASSERT_TRUE(st->NextRow());
        page = st->GetInt(0);
        auto size = db.CreateStatement("PRAGMA page_size");
        ASSERT_TRUE(size->NextRow());
        pageSize = size->GetInt(0);
    }
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // A full page of one repeated byte replaces the page in place, so the file keeps its size.
    const std::string junk(static_cast<size_t>(pageSize), '\x5A');
    // SQLite numbers pages from 1, so page n starts at byte (n − 1) × pageSize. For example, root
    // page 3 with 4096-byte pages is overwritten from byte 8192.
    ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), static_cast<off_t>(page - 1) * pageSize),
              static_cast<ssize_t>(junk.size()));
    ::close(fd);
}

TEST(DamagedFileTest, EachOpenFailsWithOneMessageSayingWhy) {
    ScratchFolder folder;
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> make;  // the path to open
        const char* says;
    };
    // Returns a maker that copies the template under the given name and runs the statements on the
    // copy. The statements are string literals, so the captured pointer stays valid after this
    // call.
    auto sql = [&](const char* statements) {
        return [&folder, statements](const std::string& name) {
            const std::string path = folder.File(name);
            test::CopyFile(test::TemplatePath(), path);
            ExecSql(path, statements);
            return path;
        };
    };
    // Returns a maker that copies the template under the given name and overwrites the named
    // table's root page instead of running SQL.
    auto damaged = [&](const char* table) {
        return [&folder, table](const std::string& name) {
            const std::string path = folder.File(name);
            test::CopyFile(test::TemplatePath(), path);
            DamageRootPage(path, table);
            return path;
        };
    };
    // Each case gives a name, a maker that builds the file, and a piece of text that the single
    // message must contain. For example, max_rows 49 for dig_in_config is refused, and the
    // message's range ends at 48.
    const Case cases[] = {
        {"huge max_rows", sql("UPDATE core_tables SET max_rows=2000000000 WHERE table_name='dig_in_config'"),
         "max_rows of table dig_in_config is 2000000000"},
        {"a table made larger than the template",
         sql("UPDATE core_tables SET max_rows=49 WHERE table_name='dig_in_config'"), "between 0 and 48"},
        {"slot count beyond the template", sql("UPDATE core_tables SET max_rows=1000000 WHERE table_name='arm_config'"),
         "max_rows of table arm_config is 1000000"},
        {"INT_MAX digits with INT_MIN radix",
         sql("UPDATE var_columns SET significant_digits=2147483647, radix_location=-2147483648 "
             "WHERE var_columns_id=(SELECT min(var_columns_id) FROM var_columns)"),
         "significant_digits of "},
        {"INT_MIN radix", sql("UPDATE var_columns SET radix_location=-2147483648"), "radix_location of "},
        {"INT_MIN level", sql("UPDATE var_columns SET var_security=-2147483648"), "var_security of "},
        {"a damaged page in arm_config", damaged("arm_config"), "cannot be read: database disk image is malformed"},
        {"a damaged page in var_columns", damaged("var_columns"), "cannot be read: database disk image is malformed"},
        {"NULL column_name",
         sql("UPDATE core_columns SET column_name=NULL WHERE column_name='low_flow_rate'"), "names no column"},
        // The row the open's queries would leave out: its value would be
        // replaced by the template's at the next save.
        {"NULL name of a key-filtered column",
         sql("UPDATE core_columns SET column_name=NULL WHERE column_name='num_physical_arms'"),
         "core_columns row 2 names no column."},
        {"NULL name of a table that is no parameter table",
         sql("UPDATE core_tables SET table_name=NULL WHERE table_type='data' AND core_tables_id="
             "(SELECT min(core_tables_id) FROM core_tables WHERE table_type='data')"),
         "names no table."},
        // Views compute their rows as they are read: these never end.
        {"an endless view for a dictionary table",
         sql("ALTER TABLE var_enumerations RENAME TO e; CREATE VIEW var_enumerations AS WITH RECURSIVE r(x) AS "
             "(SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x, x, x, x FROM r"),
         "var_enumerations is a view, not a table."},
        {"an endless view for the revision",
         sql("DROP TABLE core_revisions; CREATE VIEW core_revisions AS WITH RECURSIVE r(x) AS "
             "(SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x AS tarn4_revision, x AS ferrolyn_revision FROM r "
             "WHERE x < 0"),
         "core_revisions is a view, not a table."},
        {"an endless view for a value table",
         sql("DROP TABLE dig_in_config; CREATE VIEW dig_in_config AS WITH RECURSIVE r(x) AS "
             "(SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT * FROM r, (SELECT * FROM arm_config LIMIT 1) "
             "ORDER BY x DESC"),
         "dig_in_config is a view, not a table."},
        {"NULL table_name", sql("UPDATE core_tables SET table_name=NULL WHERE table_name='arm_config'"),
         "names no table"},
        {"revision -1", sql("UPDATE core_revisions SET ferrolyn_revision=-1"), "older than 0.3.0"},
        {"a value carrying a second command",
         sql("UPDATE arm_config SET arm_display_name='LANE1' || char(13,10) || '*01DC system_config flow_rate_units 1'"),
         "arm_config arm_display_name in row 1 holds a control character"},
        {"STX in a value", sql("UPDATE arm_config SET arm_display_name='A' || char(2) || 'B' WHERE arm_config_id=2"),
         "arm_config arm_display_name in row 2 holds a control character"},
        {"a missing table", sql("DROP TABLE arm_config"), "no such table: arm_config"},
        // The library would take it for an empty database without tables.
        {"zero bytes",
         [&folder](const std::string& name) {
             // Opening and flushing an empty stream leaves a file of zero length.
             const std::string path = folder.File(name);
             std::ofstream(path, std::ios::binary).flush();
             return path;
         },
         " does not appear to be a valid Tarnwick data file... aborting."},
        {"a directory",
         [&folder](const std::string& name) {
             // A directory under a .tw4 name.
             const std::string path = folder.File(name);
             ::mkdir(path.c_str(), 0700);
             return path;
         },
         "is not a regular file."},
        {"a FIFO",
         [&folder](const std::string& name) {
             // Opening a FIFO for reading waits for a writer, so the open must refuse it as not a
             // regular file before reading it.
             const std::string path = folder.File(name);
             ::mkfifo(path.c_str(), 0600);
             return path;
         },
         "is not a regular file."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file (case0.tw4, case1.tw4 and so on), so no case sees another's
        // damage.
        const std::string path = c.make("case" + std::to_string(n++) + ".tw4");
        messages.Clear();
        ConfigDocument doc;
        // Bounds each open at five seconds, which the endless views and huge max_rows values would
        // exceed if they were read.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(OpenConfigFile(doc, path, test::TestServices()).loaded);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        // Exactly one message: a failed open must not go on to show further boxes.
        ASSERT_EQ(messages.Texts().size(), 1u) << ::testing::PrintToString(messages.Texts());
        EXPECT_NE(messages.Texts()[0].find(c.says), std::string::npos) << messages.Texts()[0];
        // A failed open leaves the document without directories.
        EXPECT_TRUE(doc.Directories().empty());
    }
}

TEST(DamagedFileTest, AnUnreadableFileSaysSo) {
    // The superuser reads a file whatever its mode, so the test is skipped for that user.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ScratchFolder folder;
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    const std::string path = folder.File("locked.tw4");
    test::CopyFile(test::TemplatePath(), path);
    ::chmod(path.c_str(), 0);
    ConfigDocument doc;
    // With mode 0 the open fails while reading the file, before any parsing, and says so in the
    // exact words checked below.
    EXPECT_FALSE(OpenConfigFile(doc, path, test::TestServices()).loaded);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], path + " cannot be read: permission denied.");
}

}  // namespace
}  // namespace ferrolyn
