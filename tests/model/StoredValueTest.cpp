// A value's text goes into a column of each affinity and reads back as the
// same value, or is refused; checked against what SQLite itself stores.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "model/CDbSQLite.h"
#include "model/StoredValue.h"

namespace ferrolyn {
namespace {

// Each test gets its own temporary database file with one table holding a column of each declared
// type (INTEGER, REAL, NUMERIC and TEXT), so every affinity can be tried.
class StoredValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ferrolyn-values-XXXXXX";
        // mkstemp writes the unique name back into tmpl; the descriptor is closed at once because
        // only the name is kept, and the database opens the file by path.
        const int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        ::close(fd);
        path_ = tmpl;
        ASSERT_TRUE(db_.Open(path_));
        ASSERT_TRUE(db_.Execute("CREATE TABLE t (i INTEGER, r REAL, n NUMERIC, x TEXT)"));
    }
    void TearDown() override {
        db_.Close();
        std::remove(path_.c_str());
    }
    // The text as the column of `name` reads it back after a bind, or
    // "refused".
    std::string RoundTrip(const std::string& name, const std::string& text, KeepText keep) {
        // The declared type is read back from the schema rather than assumed, so the affinity
        // given to the bind always matches the column's own.
        auto declared = db_.CreateStatement("SELECT type FROM pragma_table_info('t') WHERE name = ?1");
        declared->Bind(1, name);
        EXPECT_TRUE(declared->NextRow());
        const Affinity affinity = AffinityOfDeclaredType(declared->GetText(0));
        // Clearing the table first leaves exactly one row for the read below.
        EXPECT_TRUE(db_.Execute("DELETE FROM t"));
        auto insert = db_.CreateStatement("INSERT INTO t (" + name + ") VALUES (?1)");
        // A refused value is never inserted.
        if (!BindKeptValue(*insert, 1, text, affinity, keep)) return "refused";
        EXPECT_TRUE(insert->Execute());
        auto read = db_.CreateStatement("SELECT " + name + " FROM t");
        EXPECT_TRUE(read->NextRow());
        return StoredText(*read, 0);
    }

    std::string path_;
    CDbSQLite db_;
};

TEST_F(StoredValueTest, AValueReadsBackAsTheSameValueOrIsRefused) {
    struct Case {
        const char* column;
        const char* text;
        KeepText keep;
        const char* back;  // "refused" when refused
    };
    const auto number = KeepText::kSameNumber;
    const auto text = KeepText::kSameText;
    // The cases expect number mode to keep the value: "1.50" into REAL reads "1.5", and "1e3" into
    // INTEGER reads "1000". They expect text mode to keep the characters: "+12" and "1e3" in
    // INTEGER are refused, while "12a" and "1.5" come back as typed.
    const Case cases[] = {
        {"r", "0.30000000000000004", number, "0.30000000000000004"},
        {"r", "1234.5678901234567", number, "1234.5678901234567"},
        {"r", "1.50", number, "1.5"},
        {"r", "9", number, "9.0"},
        {"r", "1e20", number, "1.0e+20"},
        {"r", "0.1000000000000000055511151231257827", number, "refused"},
        {"i", "9223372036854775807", number, "9223372036854775807"},
        {"i", "99999999999999999999", number, "refused"},
        {"i", "1e3", number, "1000"},
        {"i", "1e3", text, "refused"},
        {"i", "+12", text, "refused"},
        {"i", "1.5", text, "1.5"},
        {"i", "18446744073709551615", text, "refused"},
        {"i", "12a", text, "12a"},
        {"i", "Inf", text, "Inf"},
        {"i", "", number, ""},
        {"n", "3.0", number, "3"},
        {"x", "99999999999999999999", text, "99999999999999999999"},
        {"x", " +1e3 ", text, " +1e3 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " '" + c.text + "'");
        EXPECT_EQ(RoundTrip(c.column, c.text, c.keep), c.back);
    }
}

}  // namespace
}  // namespace ferrolyn
