// A configuration file is read for what it holds: every value reaches the
// slot its row key names and goes back to that row on a save, or the file
// is refused with a message that names what is wrong, or what the document
// cannot keep is written to its error log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "document/ConfigSave.h"
#include "base/ErrorLog.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

using test::ExecSql;
using test::QueryColumn;
using test::QueryOne;
using test::ScratchFolder;

// Returns the first parameter, in any subdirectory, whose directory is of the given table and
// whose column matches; null when no directory of that table has the column.
const CParam* FindParam(const ConfigDocument& doc, const std::string& table, const std::string& column) {
    for (const auto& d : doc.Directories())
        for (int s = 0; s < d->GetSubdirectoryCount(); ++s)
            for (const CParam* p = d->GetSubdirectory(s)->GetFirstParam(); p; p = p->GetNext())
                if (d->TableName() == table && p->ColumnName() == column) return p;
    return nullptr;
}

// Statements that rebuild the arm table from the template's own statement
// with `from` replaced by `to` and `suffix` added, the rows copied over in
// `order` of their key.
std::string RebuildArmTable(const std::string& from, const std::string& to, const std::string& suffix,
                            const std::string& order) {
    // Starts from the template's own CREATE statement, so the rebuilt table keeps every column and
    // type except the swapped text.
    std::string create = QueryOne(test::TemplatePath(), "SELECT sql FROM sqlite_master WHERE name = 'arm_config'");
    const size_t at = create.find(from);
    EXPECT_NE(at, std::string::npos) << create;
    // When `from` is missing, the test fails above and the statement is used unchanged.
    if (at != std::string::npos) create.replace(at, from.size(), to);
    // The rows pass through the scratch table t. Once the original is dropped and recreated, the
    // ORDER BY fixes the order in which rows are inserted; with `order` DESC and no key, for
    // example, arm 6 goes in first.
    return "CREATE TABLE t AS SELECT * FROM arm_config; DROP TABLE arm_config; " + create + suffix +
           "; INSERT INTO arm_config SELECT * FROM t ORDER BY arm_config_id " + order + "; DROP TABLE t;";
}

class ConfigFileContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test, naming the template path, when the template's dictionary is not built.
        ASSERT_TRUE(test::TemplateDictionary().IsBuilt()) << "template missing: " << test::TemplatePath();
        services_ = test::TestServices();
        // The services' own address becomes the error-log key, so LogLines can tie every line to
        // this test's services.
        services_.errorLogKey = &services_;
    }

    // Copies the template to a scratch file of that name and runs sql on it, so each file differs
    // from the template only by what sql changes.
    std::string Fixture(const std::string& name, const std::string& sql) {
        const std::string path = folder_.File(name);
        test::CopyFile(test::TemplatePath(), path);
        ExecSql(path, sql);
        return path;
    }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        // Fails on any line logged under another key, and returns the texts alone.
        for (const auto& [key, line] : log_.Lines()) {
            EXPECT_EQ(key, &services_);
            lines.push_back(line);
        }
        return lines;
    }

    ScratchFolder folder_;
    RecordingMessageBackend messages_;
    // Each scope is declared after the recorder it installs, so the recorder outlives it.
    ScopedMessageBackend scope_{&messages_};
    RecordingErrorLog log_;
    ScopedErrorLogSink scopedLog_{&log_};
    DocumentServices services_;
};

TEST_F(ConfigFileContentTest, AFileLackingWhatTheDictionaryNamesIsRefusedNamingIt) {
    struct Case {
        const char* what;
        const char* sql;
        const char* says;  // after "<path> cannot be "
    };
    // Each case breaks the template one way. The first two make the dictionary and the table
    // disagree about a column, the third damages the table's storage, and the fourth adds a column
    // to both the table and the dictionary that the template lacks.
    const Case cases[] = {
        {"a value column dropped", "ALTER TABLE arm_config DROP COLUMN low_flow_rate",
         "opened: table arm_config has no column low_flow_rate."},
        {"the dictionary names a column the table never had",
         "UPDATE core_columns SET column_name = 'low_flow_ratio' WHERE column_name = 'low_flow_rate'",
         "opened: table arm_config has no column low_flow_ratio."},
        {"a page that lists 3 of its 6 arms", "", "read: database disk image is malformed: "},
        {"a column the template does not have",
         "ALTER TABLE arm_config ADD COLUMN zz_extra INTEGER;"
         "INSERT INTO core_columns (table_id, column_name, data_type) SELECT table_id, 'zz_extra', 'INTEGER' "
         "FROM core_columns WHERE column_name = 'permissive_timeout';"
         "INSERT INTO var_columns (column_id, table_id, screen_id, screen_index, description_literal_id, "
         "help_literal_id, enumeration_group_id, units_of_measure_id, significant_digits, radix_location, max_value, "
         "min_value, var_security, editor_mask, code, comment) SELECT last_insert_rowid(), table_id, screen_id, "
         "screen_index + 100, description_literal_id, help_literal_id, enumeration_group_id, units_of_measure_id, "
         "significant_digits, radix_location, max_value, min_value, var_security, editor_mask, code, comment "
         "FROM var_columns WHERE column_id = (SELECT core_columns_id FROM core_columns "
         "WHERE column_name = 'permissive_timeout')",
         "opened: table arm_config column zz_extra is not in this version's template; a save could not keep its "
         "values."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.File("refused.tw4");
        test::CopyFile(test::TemplatePath(), path);
        // An empty sql marks the storage case: PatchCellCount alters arm_config's page in place,
        // so the open reports a malformed image.
        if (*c.sql) ExecSql(path, c.sql);
        else test::PatchCellCount(path, "arm_config", 3);
        messages_.Clear();
        ConfigDocument doc;
        EXPECT_FALSE(OpenConfigFile(doc, path, services_).loaded);
        ASSERT_EQ(messages_.Texts().size(), 1u) << ::testing::PrintToString(messages_.Texts());
        // rfind at position 0 is a prefix test: the message must begin with the path, " cannot be
        // " and the case's text.
        EXPECT_EQ(messages_.Texts()[0].rfind(path + " cannot be " + c.says, 0), 0u) << messages_.Texts()[0];
        // A refused file leaves no directories behind and logs nothing; the one message is the
        // whole report.
        EXPECT_TRUE(doc.Directories().empty());
        EXPECT_TRUE(LogLines().empty());
    }
}

TEST_F(ConfigFileContentTest, EachRowGoesToTheSlotItsKeyNamesAndBackToItsRow) {
    struct Case {
        const char* what;
        std::string sql;
    };
    // Each arm's name and low flow come from its key (arm n gets ARMn and n × 1.5), so a value in
    // the wrong slot shows.
    const std::string names = "UPDATE arm_config SET arm_display_name = 'ARM' || arm_config_id, "
                              "low_flow_rate = arm_config_id * 1.5;";
    // The same rows in three layouts: the template's keyed table, a WITHOUT ROWID table whose key
    // runs descending, and a keyless table with arm 6 inserted first.
    const Case cases[] = {
        {"stored in key order", names},
        {"without rowid, keyed descending",
         names + RebuildArmTable("arm_config_id INTEGER PRIMARY KEY", "arm_config_id INTEGER PRIMARY KEY DESC",
                                 " WITHOUT ROWID", "ASC")},
        {"stored in reverse without a key",
         names + RebuildArmTable("arm_config_id INTEGER PRIMARY KEY", "arm_config_id INTEGER", "", "DESC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Fixture("arms.tw4", c.sql);
        ConfigDocument doc;
        ASSERT_TRUE(OpenConfigFile(doc, path, services_).loaded) << ::testing::PrintToString(messages_.Texts());
        const CParam* name = FindParam(doc, "arm_config", "arm_display_name");
        const CParam* low = FindParam(doc, "arm_config", "low_flow_rate");
        ASSERT_TRUE(name && low);
        // Slot arm holds key arm + 1 in every layout; for slot 5 that is ARM6 and 6 × 1.5 = 9.
        for (int arm = 0; arm < 6; ++arm) {
            EXPECT_EQ(name->GetValue(arm), "ARM" + std::to_string(arm + 1));
            EXPECT_EQ(std::stod(low->GetValue(arm)), (arm + 1) * 1.5);
        }
        const std::string saved = folder_.File("saved.tw4");
        ASSERT_TRUE(SaveConfigFile(doc, saved, services_));
        // ORDER BY 1 sorts the joined text, so the check does not depend on the saved table's
        // storage order.
        EXPECT_EQ(QueryColumn(saved, "SELECT arm_config_id || ' ' || arm_display_name FROM arm_config ORDER BY 1"),
                  (std::vector<std::string>{"1 ARM1", "2 ARM2", "3 ARM3", "4 ARM4", "5 ARM5", "6 ARM6"}));
        // Arm 6's 9.0 shows the number was saved as a real, not as text.
        EXPECT_EQ(QueryOne(saved, "SELECT low_flow_rate FROM arm_config WHERE arm_config_id = 6"), "9.0");
        EXPECT_TRUE(LogLines().empty());
    }
}

TEST_F(ConfigFileContentTest, WhatNoSlotOrSettingCanHoldIsLoggedNamingTableRowAndValue) {
    // An untyped key column, unlike INTEGER PRIMARY KEY, accepts a repeated 2 and a 2.5, which the
    // duplicate cases need.
    const std::string arms = RebuildArmTable("arm_config_id INTEGER PRIMARY KEY", "arm_config_id", "", "ASC");
    struct Case {
        const char* what;
        std::string sql;
        std::vector<std::string> lines;  // each the start of a line
    };
    // A row is named once, with the values every list that meets it reads.
    const Case cases[] = {
        {"a 51st recipe", "INSERT INTO recipe_config (recipe_config_id, recipe_name) VALUES (51, 'R51');",
         {"recipe_config row 51 is not kept (the table holds 50 rows): recipe_name R51"}},
        {"a seventh arm",
         "INSERT INTO arm_config (arm_config_id, arm_display_name, low_flow_rate) VALUES (7, 'ARM7', 12.5);",
         {"arm_config row 7 is not kept (the table holds 6 rows): "}},
        {"a second arm 2 and an arm 2.5",
         arms + "INSERT INTO arm_config (arm_config_id, arm_display_name) VALUES (2, 'TWIN'), (2.5, 'HALF');",
         {"arm_config row 2 is not kept (an earlier row has the same arm_config_id): arm_display_name TWIN",
          "arm_config row 2.5 is not kept (its arm_config_id is not a whole number): arm_display_name HALF"}},
        // The first stored of two rows with one key is kept, whatever order
        // an index gives them.
        {"a second arm 2 that an index puts first",
         arms + "CREATE INDEX a ON arm_config (arm_config_id, arm_display_name);"
                "INSERT INTO arm_config (arm_config_id, arm_display_name) VALUES (2, '!TWIN');",
         {"arm_config row 2 is not kept (an earlier row has the same arm_config_id): arm_display_name !TWIN"}},
        {"an address beyond 32 bits and a port that is no number",
         "UPDATE doc_config SET value = '99999999999999999999' WHERE key = 'IPAddress';"
         "UPDATE doc_config SET value = 'abc' WHERE key = 'ComPort';",
         {"doc_config ComPort 'abc' is not a number the document can use; it keeps its default.",
          "doc_config IPAddress '99999999999999999999' is not a number the document can use; it keeps its default."}},
        {"an address in hexadecimal", "UPDATE doc_config SET value = '0x7F000001' WHERE key = 'IPAddress';",
         {"doc_config IPAddress '0x7F000001' is not a number the document can use; it keeps its default."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is cleared for each case, so its lines are counted alone.
        log_.ClearErrorLines();
        const std::string path = Fixture("logged.tw4", c.sql);
        ConfigDocument doc;
        ASSERT_TRUE(OpenConfigFile(doc, path, services_).loaded) << ::testing::PrintToString(messages_.Texts());
        const std::vector<std::string> lines = LogLines();
        // Each expected text must start some line, and the size check after it allows no other
        // lines.
        for (const std::string& want : c.lines)
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.rfind(want, 0) == 0; }))
                << want << "\n" << ::testing::PrintToString(lines);
        EXPECT_EQ(lines.size(), c.lines.size()) << ::testing::PrintToString(lines);
        // Values of the row from lists of different screens come together.
        if (std::string(c.what) == "a seventh arm") {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("arm_display_name ARM7"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("low_flow_rate 12.5"), std::string::npos) << lines[0];
        }
        // The rows that have a slot are read as ever.
        const CParam* name = FindParam(doc, "arm_config", "arm_display_name");
        ASSERT_NE(name, nullptr);
        // The kept rows still fill exactly six arm slots. The address and port read as these
        // values in every case, including those where the file's text for them was refused.
        EXPECT_EQ(name->GetSlotCount(), 6);
        EXPECT_EQ(doc.GetIPAddress(), 0xC0A80001u);
        EXPECT_EQ(doc.GetPortIndex(), 0);
    }
}

TEST_F(ConfigFileContentTest, AnInfiniteNumberIsSavedAsTheNumberItWas) {
    // 9e999 is beyond a double, so SQLite stores it as infinity. Arm 3 gets only the text 'Inf',
    // which must stay a word.
    const std::string path = Fixture("inf.tw4",
                                     "UPDATE arm_config SET low_flow_rate = 9e999 WHERE arm_config_id = 1;"
                                     "UPDATE arm_config SET low_flow_rate = -9e999 WHERE arm_config_id = 2;"
                                     "UPDATE bay_config SET bay_perm_1_type = 9e999 WHERE bay_config_id = 1;"
                                     "UPDATE arm_config SET arm_display_name = 'Inf' WHERE arm_config_id = 3;");
    ConfigDocument doc;
    ASSERT_TRUE(OpenConfigFile(doc, path, services_).loaded);
    const std::string saved = folder_.File("saved.tw4");
    ASSERT_TRUE(SaveConfigFile(doc, saved, services_));
    // Arms 1 and 2 come back as real infinities of their sign, and arm 3 keeps the template's
    // 300.0, so its text name did not leak into the number column.
    EXPECT_EQ(QueryColumn(saved, "SELECT typeof(low_flow_rate) || ' ' || low_flow_rate FROM arm_config "
                                 "WHERE arm_config_id < 4 ORDER BY arm_config_id"),
              (std::vector<std::string>{"real Inf", "real -Inf", "real 300.0"}));
    // A column of another table takes the same path.
    EXPECT_EQ(QueryOne(saved, "SELECT typeof(bay_perm_1_type) || ' ' || bay_perm_1_type FROM bay_config "
                              "WHERE bay_config_id = 1"),
              "real Inf");
    // A text column keeps the word as a word.
    EXPECT_EQ(QueryOne(saved, "SELECT typeof(arm_display_name) FROM arm_config WHERE arm_config_id = 3"), "text");
}

TEST_F(ConfigFileContentTest, AFileInWalModeIsReadWithoutLeavingSideFiles) {
    const std::string path = Fixture("wal.tw4", "PRAGMA journal_mode = WAL;");
    // The header says WAL; reading it with a plain read-only connection
    // would leave a -wal and a -shm file here.
    ASSERT_EQ(test::FileBytes(path).at(18), 2);
    // The listing before the open is the baseline for the check after it.
    ASSERT_EQ(folder_.Names(), std::vector<std::string>{"wal.tw4"});
    ConfigDocument doc;
    ASSERT_TRUE(OpenConfigFile(doc, path, services_).loaded);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"wal.tw4"});
}


// A key is the number it names whatever storage class its column gives it,
// and a row the file lacks is never written back empty.
TEST_F(ConfigFileContentTest, AKeyStoredAsARealOrATextNamesItsRow) {
    // The CAST gives the same names and numbers whether keys are stored as 1, 1.0 or '1'; without
    // it, arm 1 would be named ARM1.0 in the real case.
    const std::string values = "UPDATE arm_config SET arm_display_name = 'ARM' || CAST(arm_config_id AS INTEGER), "
                               "low_flow_rate = CAST(arm_config_id AS INTEGER) * 1.5, "
                               "permissive_timeout = CAST(arm_config_id AS INTEGER) + 30;";
    struct Case {
        const char* what;
        std::string sql;
        int rows;  // arms the file holds
    };
    const Case cases[] = {
        {"keys 1.0 to 6.0", RebuildArmTable("arm_config_id INTEGER PRIMARY KEY", "arm_config_id REAL", "", "ASC") + values,
         6},
        {"keys '1' to '6'", RebuildArmTable("arm_config_id INTEGER PRIMARY KEY", "arm_config_id TEXT", "", "ASC") + values,
         6},
        {"no arm 5", values + "DELETE FROM arm_config WHERE arm_config_id = 5;", 5},
    };
    // The template's own arm 5 low flow, quoted so its storage class is compared too, is what a
    // save must keep when the file has no arm 5.
    const std::string kept = QueryOne(test::TemplatePath(), "SELECT quote(low_flow_rate) FROM arm_config WHERE arm_config_id = 5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.ClearErrorLines();
        const std::string path = Fixture("keys.tw4", c.sql);
        // Confirms the fixture holds the intended number of arms before the open.
        ASSERT_EQ(QueryOne(path, "SELECT COUNT(*) FROM arm_config"), std::to_string(c.rows));
        ConfigDocument doc;
        ASSERT_TRUE(OpenConfigFile(doc, path, services_).loaded) << ::testing::PrintToString(messages_.Texts());
        EXPECT_TRUE(LogLines().empty()) << ::testing::PrintToString(LogLines());
        const std::string saved = folder_.File("saved.tw4");
        ASSERT_TRUE(SaveConfigFile(doc, saved, services_)) << ::testing::PrintToString(messages_.Texts());
        // No row may be written back with an empty string in any of these columns.
        EXPECT_EQ(QueryOne(saved, "SELECT COUNT(*) FROM arm_config WHERE low_flow_rate = '' OR permissive_timeout = '' "
                                  "OR arm_display_name = ''"),
                  "0");
        for (int arm = 1; arm <= 6; ++arm) {
            const std::string where = " FROM arm_config WHERE arm_config_id = " + std::to_string(arm);
            // For the missing arm only the template value is checked. Every other arm must carry
            // its name, the file's own low flow and its timeout; arm 2, for instance, gives ARM2,
            // the file's value and 32.
            if (c.rows == 5 && arm == 5) {
                EXPECT_EQ(QueryOne(saved, "SELECT quote(low_flow_rate)" + where), kept);
                continue;
            }
            EXPECT_EQ(QueryOne(saved, "SELECT arm_display_name || ' ' || low_flow_rate || ' ' || permissive_timeout" + where),
                      "ARM" + std::to_string(arm) + " " + test::QueryOne(path, "SELECT low_flow_rate" + where) + " " +
                          std::to_string(arm + 30));
        }
    }
}

TEST_F(ConfigFileContentTest, NumbersKeepEveryDigitOrTheSaveSaysWhichCannot) {
    // Seventeen-digit values, 1e20 and the largest 64-bit integer, so any rounding on the way
    // through the document would show.
    const std::string path = Fixture("digits.tw4",
                                     "UPDATE arm_config SET low_flow_rate = 0.30000000000000004 WHERE arm_config_id = 1;"
                                     "UPDATE arm_config SET low_flow_rate = 1234.5678901234567 WHERE arm_config_id = 2;"
                                     "UPDATE arm_config SET low_flow_rate = 1e20 WHERE arm_config_id = 3;"
                                     "UPDATE arm_config SET permissive_timeout = 9223372036854775807 WHERE arm_config_id = 4;");
    ConfigDocument doc;
    ASSERT_TRUE(OpenConfigFile(doc, path, services_).loaded);
    const CParam* low = FindParam(doc, "arm_config", "low_flow_rate");
    ASSERT_NE(low, nullptr);
    // The document holds the digits as text exactly as the file gave them.
    EXPECT_EQ(low->GetValue(0), "0.30000000000000004");
    EXPECT_EQ(low->GetValue(1), "1234.5678901234567");
    const std::string saved = folder_.File("saved.tw4");
    ASSERT_TRUE(SaveConfigFile(doc, saved, services_)) << ::testing::PrintToString(messages_.Texts());
    // %!.17g prints all seventeen digits, so a rounded double would differ; 1e20 prints as
    // 1.0e+20.
    EXPECT_EQ(QueryColumn(saved, "SELECT typeof(low_flow_rate) || ' ' || printf('%!.17g', low_flow_rate) FROM arm_config "
                                 "WHERE arm_config_id < 4 ORDER BY arm_config_id"),
              (std::vector<std::string>{"real 0.30000000000000004", "real 1234.5678901234567", "real 1.0e+20"}));
    // The 64-bit maximum comes back as an integer, unchanged.
    EXPECT_EQ(QueryOne(saved, "SELECT typeof(permissive_timeout) || ' ' || permissive_timeout FROM arm_config "
                              "WHERE arm_config_id = 4"),
              "integer 9223372036854775807");

    // A number an integer column cannot hold is refused, not rounded.
    const std::string wide = Fixture(
        "wide.tw4", RebuildArmTable("permissive_timeout INTEGER", "permissive_timeout TEXT", "", "ASC") +
                        "UPDATE arm_config SET permissive_timeout = '99999999999999999999' WHERE arm_config_id = 1;");
    // The wide file's column was made TEXT so SQLite keeps the twenty digits as written; the
    // template's column is INTEGER, where they cannot fit.
    ConfigDocument wideDoc;
    ASSERT_TRUE(OpenConfigFile(wideDoc, wide, services_).loaded);
    messages_.Clear();
    const std::string refused = folder_.File("refused.tw4");
    // The save is refused with one message naming table, row, column and value.
    EXPECT_FALSE(SaveConfigFile(wideDoc, refused, services_));
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_NE(messages_.Texts()[0].find("arm_config row 1 permissive_timeout: the value 99999999999999999999 cannot be "
                                        "stored"),
              std::string::npos)
        << messages_.Texts()[0];
    // A refused save writes no file at all.
    EXPECT_FALSE(std::filesystem::exists(refused));
}

TEST_F(ConfigFileContentTest, ASecurityLevelGoesBackToItsColumnWhateverTheRowNumbers) {
    const std::string column = "(SELECT core_columns_id FROM core_columns WHERE column_name = ";
    // Sets levels 2 and 5 on the two columns' dictionary rows, then renumbers those rows, parking
    // low_flow_rate's row at -1 before it takes 431.
    const std::string path = Fixture(
        "levels.tw4", "UPDATE var_columns SET var_security = 2 WHERE column_id = " + column + "'low_flow_rate');"
                      "UPDATE var_columns SET var_security = 5 WHERE column_id = " + column + "'high_flow_rate');"
                      "UPDATE var_columns SET var_columns_id = -1 WHERE column_id = " + column + "'low_flow_rate');"
                      "UPDATE var_columns SET var_columns_id = 430 WHERE column_id = " + column + "'high_flow_rate');"
                      "UPDATE var_columns SET var_columns_id = 431 WHERE var_columns_id = -1;");
    // Confirms the renumbering, so the check below rests on the column and not on row numbers.
    ASSERT_EQ(QueryOne(path, "SELECT var_columns_id FROM var_columns WHERE column_id = " + column + "'low_flow_rate')"),
              "431");
    ConfigDocument doc;
    ASSERT_TRUE(OpenConfigFile(doc, path, services_).loaded);
    const std::string saved = folder_.File("saved.tw4");
    ASSERT_TRUE(SaveConfigFile(doc, saved, services_));
    // Each level must sit on its own column's row in the saved file.
    for (const auto& [name, level] : {std::pair{"low_flow_rate", "2"}, std::pair{"high_flow_rate", "5"}})
        EXPECT_EQ(QueryOne(saved, "SELECT var_security FROM var_columns WHERE column_id = " + column + "'" + name + "')"),
                  level)
            << name;
}

// The prompts share a directory with the link's parameters and go back to
// their own table, whatever numbers the file gives their rows.
TEST_F(ConfigFileContentTest, APromptGoesBackToItsTableWhateverTheRowNumbers) {
    const std::string column = "(SELECT core_columns_id FROM core_columns WHERE column_name = ";
    // Gives the prompt's dictionary row a number far past the others and the port's row another,
    // so neither can be placed by its row number.
    const std::string path =
        Fixture("prompts.tw4",
                "UPDATE var_columns SET var_columns_id = 9001 WHERE column_id = " + column + "'prompt_length_1');"
                "UPDATE var_columns SET var_columns_id = 145 WHERE column_id = " + column + "'host_port');");
    ConfigDocument doc;
    ASSERT_TRUE(OpenConfigFile(doc, path, services_).loaded);
    // Both parameters are found in the comm_config directory, yet the prompt's value is saved to
    // prompt_config.
    auto* length = const_cast<CParam*>(FindParam(doc, "comm_config", "prompt_length_1"));
    auto* port = const_cast<CParam*>(FindParam(doc, "comm_config", "host_port"));
    ASSERT_NE(length, nullptr);
    ASSERT_NE(port, nullptr);
    // The new first-slot values are what the saved tables must show.
    length->SetValue("12", 0);
    port->SetValue("7001", 0);
    const std::string saved = folder_.File("saved.tw4");
    ASSERT_TRUE(SaveConfigFile(doc, saved, services_)) << (messages_.Texts().empty() ? "" : messages_.Texts()[0]);
    EXPECT_EQ(QueryOne(saved, "SELECT prompt_length_1 FROM prompt_config"), "12");
    EXPECT_EQ(QueryOne(saved, "SELECT host_port FROM comm_config"), "7001");
}

// A silent run has no error-log window: the notes are printed where the
// script reads, one line each.
// A save starts from the template: a value the file holds where the document
// has no parameter would be replaced without a word. The open names each.
TEST_F(ConfigFileContentTest, ValuesNoParameterKeepsAreNamedAtTheOpen) {
    // Changes values the document has no parameter for: a meter type, a board address, an alarm
    // count, passcodes and a security level, added columns in security_config and arm_config, and
    // a whole new table. terminal_name is one the document does keep.
    const std::string path = Fixture(
        "unsaved.tw4",
        "UPDATE meter_config SET meter_type = 3 WHERE meter_config_id = 1;"
        "UPDATE split_arch SET board_1_address = 11;"
        "UPDATE alarm_config SET bayB_excess_arms = 12;"
        "UPDATE security_config SET level1_passcode = 'a3f1c9', set_param_sec_levels = 2;"
        "ALTER TABLE security_config ADD COLUMN Spare_PASSCODE TEXT; UPDATE security_config SET Spare_PASSCODE = 'b7e2d4';"
        "ALTER TABLE arm_config ADD COLUMN site_note TEXT; UPDATE arm_config SET site_note = 'north' WHERE arm_config_id = 2;"
        "CREATE TABLE site_history (entry TEXT); INSERT INTO site_history VALUES ('commissioned');"
        // Kept by the document: no line.
        "UPDATE system_config SET terminal_name = 'PLANT';");
    ConfigDocument doc;
    ASSERT_TRUE(OpenConfigFile(doc, path, services_).loaded) << ::testing::PrintToString(messages_.Texts());
    const std::vector<std::string> lines = LogLines();
    const std::string tail = " holds values no parameter of the document keeps; a save writes the template's: ";
    // These tables' keys are read from the file rather than assumed.
    const std::string splitKey = QueryOne(path, "SELECT split_arch_id FROM split_arch LIMIT 1");
    const std::string alarmKey = QueryOne(path, "SELECT alarm_config_id FROM alarm_config LIMIT 1");
    const std::string securityKey = QueryOne(path, "SELECT security_config_id FROM security_config LIMIT 1");
    for (const std::string& expected :
         {"meter_config row 1" + tail + "meter_type 3", "split_arch row " + splitKey + tail + "board_1_address 11",
          "alarm_config row " + alarmKey + tail + "bayB_excess_arms 12",
          "arm_config row 2" + tail + "site_note north",
          std::string("table site_history is not kept: the template has no such table")}) {
        // Each expected line appears exactly once.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1) << expected << "\n" << ::testing::PrintToString(lines);
    }
    // A passcode is named, its hash never shown.
    const std::string security = "security_config row " + securityKey + tail;
    // The security line is found by its start, and its parts are checked separately.
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.rfind(security, 0) == 0; });
    ASSERT_NE(found, lines.end()) << ::testing::PrintToString(lines);
    // Both the template's passcode and the added column whose name ends in PASSCODE are named with
    // "(a passcode)" and their stored values never appear; the level beside them is shown as its
    // number.
    EXPECT_NE(found->find("level1_passcode (a passcode)"), std::string::npos) << *found;
    EXPECT_NE(found->find("set_param_sec_levels 2"), std::string::npos) << *found;
    EXPECT_EQ(found->find("a3f1c9"), std::string::npos) << *found;
    EXPECT_NE(found->find("Spare_PASSCODE (a passcode)"), std::string::npos) << *found;
    EXPECT_EQ(found->find("b7e2d4"), std::string::npos) << *found;
    // Six lines in all: the four rows above, the extra table and security_config. The terminal
    // name adds none.
    EXPECT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);

    // The template itself, and a file saved from it, hold nothing of the kind.
    log_.ClearErrorLines();
    // The template, and a file saved from it and opened again, must log nothing.
    ConfigDocument plain;
    ASSERT_TRUE(OpenConfigFile(plain, test::TemplatePath(), services_).loaded);
    const std::string saved = folder_.File("saved.tw4");
    ASSERT_TRUE(SaveConfigFile(plain, saved, services_));
    ConfigDocument again;
    ASSERT_TRUE(OpenConfigFile(again, saved, services_).loaded);
    EXPECT_TRUE(LogLines().empty()) << ::testing::PrintToString(LogLines());
}

// Of rows whose keys read as one number, the first stored is kept whatever
// the keys' storage classes; a key no number names its own row.
TEST_F(ConfigFileContentTest, TheFirstStoredRowOfAKeyIsKeptWhateverItsStorage) {
    // With an untyped key, arm 1's key becomes the text '1'. An integer 1 and a blob key x'31' are
    // then added, so three rows follow it.
    const std::string path = Fixture(
        "twice.tw4", RebuildArmTable("arm_config_id INTEGER PRIMARY KEY", "arm_config_id", "", "ASC") +
                         "UPDATE arm_config SET arm_config_id = '1', arm_display_name = 'FIRST' WHERE arm_config_id = 1;"
                         "INSERT INTO arm_config (arm_config_id, arm_display_name) VALUES (1, 'SECOND'), "
                         "(x'31', 'BLOB');"
                         // A setting whose number has an exponent is no number of its leading digits.
                         "UPDATE doc_config SET value = '2e1' WHERE key = 'ComAddress';");
    ConfigDocument doc;
    ASSERT_TRUE(OpenConfigFile(doc, path, services_).loaded) << ::testing::PrintToString(messages_.Texts());
    const CParam* name = FindParam(doc, "arm_config", "arm_display_name");
    ASSERT_NE(name, nullptr);
    // The text '1' row was stored first, so FIRST is kept over the integer 1 inserted later.
    EXPECT_EQ(name->GetValue(0), "FIRST");
    // '2e1' is refused rather than read as 2 or 20, and the station address reads 1.
    EXPECT_EQ(doc.GetStationAddress(), 1);
    const std::vector<std::string> lines = LogLines();
    // Each note appears once: the later integer 1, the blob key named as it is written, and the
    // setting.
    for (const std::string& start :
         {std::string("arm_config row 1 is not kept (an earlier row has the same arm_config_id): "),
          std::string("arm_config row x'31' is not kept (its arm_config_id is not a whole number): "),
          std::string("doc_config ComAddress '2e1' is not a number the document can use")}) {
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }),
                  1)
            << start << "\n" << ::testing::PrintToString(lines);
    }
    // The dropped integer row is the one logged with its value SECOND.
    const auto second = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("arm_config row 1 ", 0) == 0; });
    ASSERT_NE(second, lines.end());
    EXPECT_NE(second->find("SECOND"), std::string::npos) << *second;
}

TEST_F(ConfigFileContentTest, ASilentRunPrintsEachNoteOnALineOfItsOwn) {
    const std::string path = Fixture("silent.tw4",
                                     "INSERT INTO arm_config (arm_config_id, arm_display_name) VALUES (7, 'ARM7');"
                                     "UPDATE doc_config SET value = 'abc' WHERE key = 'ComPort';");
    ConfigDocument doc;
    testing::internal::CaptureStdout();
    // ConsoleMode is a global, so it is set only around the open and cleared before any assertion
    // can stop the test.
    ConsoleMode = true;
    const bool loaded = OpenConfigFile(doc, path, services_).loaded;
    ConsoleMode = false;
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    // One heading line naming the file, then one note per line, each ending in \r\n.
    EXPECT_EQ(printed, path + " holds what the document does not keep:\r\n"
                              "arm_config row 7 is not kept (the table holds 6 rows): arm_display_name ARM7\r\n"
                              "doc_config ComPort 'abc' is not a number the document can use; it keeps its default.\r\n");
    // The printed notes also reach the error log.
    EXPECT_EQ(LogLines().size(), 2u);
}

}  // namespace
}  // namespace ferrolyn
