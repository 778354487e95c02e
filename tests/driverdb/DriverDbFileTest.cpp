/*
 * Tests the driver database file, a SQLite file with a card_reader table, and the import of the
 * older comma-separated 3DB text. The fixture points FileServices at the built template and
 * collects status texts, while a scoped RecordingMessageBackend takes every message box so error
 * texts can be checked. LoadDriverDb fills a card vector or returns an error text, and the
 * LoadError helper also checks that a failed load leaves the caller's vector alone. Cases cover
 * odd SQL types, damaged or endless tables, numbers the integer columns would change, and import
 * size bounds.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "DocumentTestSupport.h"
#include "driverdb/DriverDbFile.h"
#include "model/LoadNotes.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

using test::ExecSql;
using test::FileBytes;
using test::ScratchFolder;

// The empty template the save works from, found in the build folder; a missing template fails the
// save.
std::string DriverTemplate() { return std::string(FERROLYN_BINARY_DIR) + "/Default_DriverDB.dat"; }

class DriverDbFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.templatePath = DriverTemplate();
        // Status texts are kept in order; the numeric first argument is ignored.
        services_.setStatus = [this](int, const std::string& text) { status_.push_back(text); };
    }
    bool Save(const std::vector<CardRecord>& cards, const std::string& path) {
        return SaveDriverDb(cards, path, services_);
    }
    std::vector<CardRecord> Load(const std::string& path) {
        std::vector<CardRecord> cards;
        std::string error;
        EXPECT_TRUE(LoadDriverDb(path, cards, error)) << error;
        return cards;
    }
    std::string LoadError(const std::string& path) {
        // Seeded with one card, so the check after a failed load shows the vector was neither
        // cleared nor filled.
        std::vector<CardRecord> cards{CardRecord::FromText("keep")};
        std::string error;
        EXPECT_FALSE(LoadDriverDb(path, cards, error));
        EXPECT_EQ(cards.size(), 1u);
        return error;
    }
    std::string Query(const std::string& path, const std::string& sql) { return test::QueryOne(path, sql); }

    ScratchFolder folder_;
    RecordingMessageBackend messages_;
    // Declared after messages_, so it is built after the backend it points at and destroyed before
    // it.
    ScopedMessageBackend scope_{&messages_};
    FileServices services_;
    std::vector<std::string> status_;
};

TEST_F(DriverDbFileTest, TemplateHoldsNoCards) { EXPECT_TRUE(Load(DriverTemplate()).empty()); }

TEST_F(DriverDbFileTest, SaveAndReopenKeepsCardsOrderAndAwkwardValues) {
    const std::vector<CardRecord> cards = {
        {"002070001", "1", "1234", "John", "", "Bay 3"},
        {"1A2B", "0", "0012", "ab\"c", "x'y", ""},
        // Values the old statement text could not carry.
        {"FF", "", "000y", "pin", "field_2", "); DROP TABLE card_reader; --"},
        {"00", "7", "12345", "\xc3\xa9t\xc3\xa9", "", ""},
    };
    const std::string path = folder_.File("cards.tw4ddb");
    ASSERT_TRUE(Save(cards, path));
    // A good save raises no message box.
    EXPECT_TRUE(messages_.Requests().empty());
    EXPECT_EQ(Load(path), cards);
    // The PIN "0012" is stored as the integer 12 and padded back to four digits on load.
    EXPECT_EQ(Query(path, "SELECT typeof(pin) FROM card_reader WHERE id_number = '1A2B'"), "integer");
    EXPECT_EQ(Query(path, "SELECT pin FROM card_reader WHERE id_number = '1A2B'"), "12");
    EXPECT_EQ(status_, (std::vector<std::string>{"Saving document...", "Ferrolyn Ready"}));
    // No temporary file is left beside it.
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"cards.tw4ddb"});
}

TEST_F(DriverDbFileTest, FailedSaveLeavesTheFileAsItWas) {
    const std::string path = folder_.File("cards.tw4ddb");
    ASSERT_TRUE(Save({{"01", "1", "0001", "a", "b", "c"}}, path));
    const std::string before = FileBytes(path);
    // Each step is made to fail in turn. The file must keep its bytes, exactly one message must
    // say it was not changed, and no temporary file may remain.
    for (const char* step : {"copy", "statement", "commit", "rename"}) {
        messages_.Clear();
        // failStep is called with a step's name and returns true for the one step that should
        // fail.
        services_.failStep = [step](const std::string& s) { return s == step; };
        EXPECT_FALSE(Save({{"02", "2", "0002", "", "", ""}}, path)) << step;
        EXPECT_EQ(FileBytes(path), before) << step;
        ASSERT_EQ(messages_.Texts().size(), 1u) << step;
        EXPECT_NE(messages_.Texts()[0].find("The file on disk has not been changed."), std::string::npos);
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"cards.tw4ddb"}) << step;
    }
    services_.failStep = nullptr;
    // A missing template also fails the save and leaves the file untouched.
    services_.templatePath = folder_.File("missing.dat");
    EXPECT_FALSE(Save({}, path));
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(DriverDbFileTest, HostileFilesReadAsDecided) {
    // NULLs and blobs, integers and reals; a row of three and one of nine columns.
    const std::string odd = folder_.File("odd.tw4ddb");
    // Columns without declared types let the rows hold NULL, blobs, integers and reals exactly as
    // given.
    ExecSql(odd,
            "CREATE TABLE card_reader (id_number, hid_num, pin, field_1, field_2, field_3);"
            "INSERT INTO card_reader VALUES (NULL, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO card_reader VALUES (x'41ff42', 12, 7, 1.5, x'', 'z');");
    auto cards = Load(odd);
    ASSERT_EQ(cards.size(), 2u);
    // NULLs read as empty fields, and an empty PIN reads as four zeros.
    EXPECT_EQ(cards[0], (CardRecord{"", "", "0000", "", "", ""}));
    // A byte that is not valid UTF-8 becomes the replacement character, integers and reals read as
    // their decimal text, and PIN 7 is padded to 0007.
    EXPECT_EQ(cards[1], (CardRecord{"A\xef\xbf\xbd" "B", "12", "0007", "1.5", "", "z"}));

    // Columns are read by name: a table that lacks one is refused by name.
    const std::string three = folder_.File("three.tw4ddb");
    ExecSql(three, "CREATE TABLE card_reader (id_number, hid_num, pin); INSERT INTO card_reader VALUES ('A', 1, 2);");
    // The error names the missing column; a nine-column table with other names fails on the first
    // required one, id_number.
    EXPECT_EQ(LoadError(three), three + " cannot be opened: table card_reader has no column field_1.");

    const std::string nine = folder_.File("nine.tw4ddb");
    ExecSql(nine, "CREATE TABLE card_reader (a,b,c,d,e,f,g,h,i); INSERT INTO card_reader VALUES (1,2,3,4,5,6,7,8,9);");
    EXPECT_EQ(LoadError(nine), nine + " cannot be opened: table card_reader has no column id_number.");

    // A file that is not a database and a database without card_reader give the same invalid-file
    // text; a missing path or a folder gives "not found".
    const std::string invalid = " does not appear to be a valid Tarnwick data file... aborting.";
    const std::string text = folder_.File("text.tw4ddb");
    std::ofstream(text) << "not a database at all\n";
    EXPECT_EQ(LoadError(text), text + invalid);
    const std::string other = folder_.File("other.tw4ddb");
    ExecSql(other, "CREATE TABLE something (a);");
    EXPECT_EQ(LoadError(other), other + invalid);
    EXPECT_EQ(LoadError(folder_.File("none.tw4ddb")), folder_.File("none.tw4ddb") + " not found.");
    EXPECT_EQ(LoadError(folder_.Path()), folder_.Path() + " not found.");
}

TEST_F(DriverDbFileTest, ColumnsAreReadByNameWhateverTheirPlaceAndCardsInStoredOrder) {
    // Another column order, an extra first column, a key that sorts the
    // rows otherwise than they were stored: every field lands in its own.
    const std::string path = folder_.File("shuffled.tw4ddb");
    // Expected: ZZ comes before AA, PIN 12 is padded to 0012, and the extra column is dropped.
    ExecSql(path,
            "CREATE TABLE card_reader (extra TEXT, field_3 TEXT, pin INTEGER, field_1 TEXT, hid_num INTEGER, "
            "id_number TEXT PRIMARY KEY, field_2 TEXT);"
            "INSERT INTO card_reader VALUES ('x', 'f3', 12, 'f1', 7, 'ZZ', 'f2');"
            "INSERT INTO card_reader VALUES ('y', 'g3', 3456, 'g1', 8, 'AA', 'g2');");
    EXPECT_EQ(Load(path), (std::vector<CardRecord>{{"ZZ", "7", "0012", "f1", "f2", "f3"},
                                                   {"AA", "8", "3456", "g1", "g2", "g3"}}));
}

TEST_F(DriverDbFileTest, APinThatIsNoRunOfDigitsIsKeptAndNoted) {
    struct Case {
        const char* stored;  // SQL value of pin
        const char* read;    // the PIN the card holds
        const char* kept;    // quote(pin) after a save of the card
        bool noted;
    };
    // A PIN stored as a non-negative integer, or as text of digits, reads as digits padded to
    // four. Inf from an overflowing real, a negative number, a value beyond int64 read as a real,
    // or text with letters is read as its text and noted. kept is what quote(pin) shows after
    // saving that card again.
    const Case cases[] = {
        {"7", "0007", "7", false},
        {"'12'", "0012", "12", false},
        {"123456", "123456", "123456", false},
        {"9e999", "Inf", "Inf", true},
        {"-9e999", "-Inf", "-Inf", true},
        {"-5", "-5", "-5", true},
        {"12345678901234567890", "1.2345678901234567e+19", "1.23456789012345671677e+19", true},
        {"'12a'", "12a", "'12a'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string path = folder_.File("pin.tw4ddb");
        // Removed first, so each case builds its table in a new file.
        std::filesystem::remove(path);
        ExecSql(path, std::string("CREATE TABLE card_reader (id_number TEXT, hid_num INTEGER, pin INTEGER, "
                                  "field_1 TEXT, field_2 TEXT, field_3 TEXT);"
                                  "INSERT INTO card_reader VALUES ('C1', 1, ") +
                          c.stored + ", '', '', '');");
        std::vector<CardRecord> cards;
        std::string error;
        LoadNotes notes;
        ASSERT_TRUE(LoadDriverDb(path, cards, error, &notes)) << error;
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0].pin, c.read);
        // A note is expected only for a PIN that is not plain digits; it names the table row, the
        // card ID and the PIN.
        ASSERT_EQ(notes.Lines().size(), c.noted ? 1u : 0u);
        if (c.noted) {
            EXPECT_EQ(notes.Lines()[0], std::string("card_reader row 1 (card C1): the PIN ") + c.read +
                                            " is not a number of decimal digits; it is kept as it is.");
        }
        const std::string saved = folder_.File("saved.tw4ddb");
        // The messages are printed only if the save fails.
        ASSERT_TRUE(Save(cards, saved)) << ::testing::PrintToString(messages_.Texts());
        EXPECT_EQ(Query(saved, "SELECT quote(pin) FROM card_reader"), c.kept);
    }
}

// The integer columns would store these as other numbers: the save says so
// instead of writing 1000, 12 or a rounded real.
TEST_F(DriverDbFileTest, ANumberTheIntegerColumnWouldChangeRefusesTheSave) {
    struct Case {
        const char* what;
        CardRecord card;
        const char* says;  // empty: saved, and read back as it was
    };
    // The imported line puts 1234 in the PIN and nineteen nines in the HID, above the int64
    // maximum of 9223372036854775807.
    const std::vector<CardRecord> imported = Import3db("C9,,,,1234,9999999999999999999\r\n");
    ASSERT_EQ(imported.size(), 1u);
    // Text that integer affinity would turn into another number is refused: 1e3 would store 1000,
    // +12 would store 12, and 2^64-1 or nineteen nines would become rounded reals. The int64
    // maximum, a real HID with a non-numeric PIN, and digit runs with leading zeros all save and
    // read back unchanged.
    const Case cases[] = {
        {"PIN 1e3", {"C1", "1", "1e3", "", "", ""}, "its PIN 1e3 cannot be stored"},
        {"PIN +12", {"C2", "1", "+12", "", "", ""}, "its PIN +12 cannot be stored"},
        {"HID 2^64-1", {"C3", "18446744073709551615", "1234", "", "", ""},
         "its HID number 18446744073709551615 cannot be stored"},
        {"an imported HID of 19 nines", imported[0], "its HID number 9999999999999999999 cannot be stored"},
        {"the largest integer", {"C4", "9223372036854775807", "-5", "", "", ""}, ""},
        {"a real", {"C5", "1.5", "12a", "", "", ""}, ""},
        // Zeros in front are digits of the number as given.
        {"PIN 00042", {"C6", "1", "00042", "", "", ""}, ""},
        {"HID 0042 and PIN 0000", {"C7", "0042", "0000", "", "", ""}, ""},
        {"HID 00 and PIN 000000", {"C8", "00", "000000", "", "", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.Clear();
        const std::string path = folder_.File("numbers.tw4ddb");
        std::filesystem::remove(path);
        const bool saved = Save({c.card}, path);
        // An empty says means the card must save and then load back identical.
        if (!*c.says) {
            ASSERT_TRUE(saved) << ::testing::PrintToString(messages_.Texts());
            EXPECT_EQ(Load(path), std::vector<CardRecord>{c.card});
            continue;
        }
        EXPECT_FALSE(saved);
        // A refused save creates no file at the path.
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_EQ(messages_.Texts().size(), 1u);
        EXPECT_NE(messages_.Texts()[0].find("The card " + c.card.idNumber + " could not be written: " + c.says),
                  std::string::npos)
            << messages_.Texts()[0];
    }
}

TEST_F(DriverDbFileTest, ADamagedPageRefusesTheFileInsteadOfLosingCards) {
    const std::string path = folder_.File("cards.tw4ddb");
    ASSERT_TRUE(Save({{"01", "1", "0001", "a", "", ""}, {"02", "2", "0002", "b", "", ""},
                      {"03", "3", "0003", "c", "", ""}},
                     path));
    // The page then lists one card of three, as a torn write can leave it.
    test::PatchCellCount(path, "card_reader", 1);
    // The patch lowers the page's cell count to 1. Plain SQLite then counts one card, but the
    // loader refuses the file with a malformed-image error instead of returning just that card.
    EXPECT_EQ(Query(path, "SELECT count(*) FROM card_reader"), "1") << "SQLite alone reads one card";
    const std::string error = LoadError(path);
    EXPECT_EQ(error.rfind(path + " cannot be read: database disk image is malformed: ", 0), 0u) << error;
}

TEST_F(DriverDbFileTest, TablesThatNeverEndOrHoldTooMuchAreRefusedByName) {
    // A recursive query with no stop condition, giving six columns per row; reading it without a
    // limit would never end.
    const std::string endless =
        "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x, x, x, x, x, x FROM r";
    struct Case {
        const char* name;
        std::string sql;
        const char* says;
    };
    // A view, including one named in different case, and a virtual table are refused by kind, so
    // the endless view is never run to its end; a real table of 100001 rows is refused by count.
    const Case cases[] = {
        {"view.tw4ddb", "CREATE VIEW card_reader AS " + endless, "card_reader is a view, not a table."},
        {"sorted.tw4ddb", "CREATE VIEW Card_Reader AS " + endless + " ORDER BY x DESC",
         "card_reader is a view, not a table."},
        {"virtual.tw4ddb",
         "CREATE VIRTUAL TABLE card_reader USING fts5(id_number, hid_num, pin, field_1, field_2, field_3)",
         "card_reader is a virtual table, not a table."},
        {"many.tw4ddb",
         "CREATE TABLE card_reader (id_number, hid_num, pin, field_1, field_2, field_3);"
         "INSERT INTO card_reader " + endless + " LIMIT 100001",
         "table card_reader holds more than 100000 rows."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.File(c.name);
        ExecSql(path, c.sql);
        EXPECT_EQ(LoadError(path), path + " cannot be opened: " + c.says);
    }
    // As many rows as the bound: every card.
    const std::string full = folder_.File("full.tw4ddb");
    // Exactly 100000 rows loads every one, matching kMaxFileCards as the bound.
    ExecSql(full, "CREATE TABLE card_reader (id_number, hid_num, pin, field_1, field_2, field_3);"
                  "INSERT INTO card_reader " + endless + " LIMIT 100000");
    EXPECT_EQ(Load(full).size(), kMaxFileCards);
}

TEST_F(DriverDbFileTest, ImportOfAFileTooLargeOrNotAFileSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string says;  // after the path
    };
    // A named pipe is refused as not a regular file. A 50 << 30 byte file, 50 GiB and only
    // resized, is over the 16 MB limit. One line past the bound is refused whether the lines are
    // bare newlines or cards.
    const Case cases[] = {
        {"pipe.3DB", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, " is not a regular file."},
        {"sparse.3DB",
         [](const std::string& p) {
             std::ofstream(p).close();
             std::filesystem::resize_file(p, std::uintmax_t{50} << 30);
         },
         " is larger than 16 MB; a driver database file is smaller."},
        {"lines.3DB", [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(kMaxFileCards + 1, '\n'); },
         " has more than 100000 lines; a driver database holds at most 100000 cards."},
        {"cards.3DB",
         [](const std::string& p) {
             std::ofstream out(p, std::ios::binary);
             for (size_t i = 0; i <= kMaxFileCards; ++i) out << "A1\n";
         },
         " has more than 100000 lines; a driver database holds at most 100000 cards."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.File(c.name);
        c.make(path);
        std::vector<CardRecord> cards{CardRecord::FromText("keep")};
        std::string error;
        // Every refusal leaves the one seeded card in place.
        EXPECT_FALSE(Import3dbFile(path, cards, error));
        EXPECT_EQ(error, path + c.says);
        EXPECT_EQ(cards.size(), 1u);
    }
    // The bound itself imports, the last line without its line end.
    const std::string path = folder_.File("bound.3DB");
    {
        std::ofstream out(path, std::ios::binary);
        // 100000 lines: every line but the last ends in CRLF, and the last one, with no line end,
        // must still count as a card.
        for (size_t i = 0; i < kMaxFileCards; ++i) out << (i + 1 < kMaxFileCards ? "A1,,,,1234\r\n" : "B2");
    }
    std::vector<CardRecord> cards;
    std::string error;
    ASSERT_TRUE(Import3dbFile(path, cards, error)) << error;
    ASSERT_EQ(cards.size(), kMaxFileCards);
    EXPECT_EQ(cards.back().idNumber, "B2");
}

TEST_F(DriverDbFileTest, ImportFileReadsCardsOrSaysWhy) {
    const std::string path = folder_.File("old.3DB");
    // The file's field order is id, fields 1 to 3, PIN, HID, so the first card gets HID 4660 and
    // PIN 0012.
    std::ofstream(path, std::ios::binary) << "ABC123,John,Smith,,12,4660\r\n1A2B,Ann\r\n";
    std::vector<CardRecord> cards;
    std::string error;
    ASSERT_TRUE(Import3dbFile(path, cards, error));
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0], (CardRecord{"ABC123", "4660", "0012", "John", "Smith", ""}));
    // A missing path fails with a not-found text.
    EXPECT_FALSE(Import3dbFile(folder_.File("no.3db"), cards, error));
    EXPECT_EQ(error, folder_.File("no.3db") + " not found.");
}

}  // namespace
}  // namespace ferrolyn
