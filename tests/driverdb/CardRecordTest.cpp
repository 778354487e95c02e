#include <gtest/gtest.h>

#include "driverdb/CardRecord.h"
#include "driverdb/DriverDbFile.h"

namespace ferrolyn {
namespace {

CardRecord Card(std::string id, std::string hid, std::string pin, std::string f1, std::string f2, std::string f3) {
    return CardRecord{std::move(id), std::move(hid), std::move(pin), std::move(f1), std::move(f2), std::move(f3)};
}

TEST(Import3dbTest, LinesBecomeCardsInFileOrder) {
    struct Case {
        const char* line;
        CardRecord card;
    } cases[] = {
        // The file's order is id, field 1-3, pin, hid; a short pin is padded.
        {"ABC123,John,Smith,,12,4660", Card("ABC123", "4660", "0012", "John", "Smith", "")},
        // Leading commas: the first run is the id, the rest keep their places.
        {",,7F00,a,b,c,123,5", Card("7F00", "5", "0123", "a", "b", "c")},
        // Missing trailing fields are empty, the missing pin four zeros.
        {"1A2B,Ann", Card("1A2B", "", "0000", "Ann", "", "")},
        {"1A2B", Card("1A2B", "", "0000", "", "", "")},
        {"1A2B,,,,12345,", Card("1A2B", "", "12345", "", "", "")},
        // Extra fields are not read.
        {"1,a,b,c,1,2,extra,more", Card("1", "2", "0001", "a", "b", "c")},
    };
    for (const Case& c : cases) {
        auto cards = Import3db(c.line);
        ASSERT_EQ(cards.size(), 1u) << c.line;
        EXPECT_EQ(cards[0], c.card) << c.line;
    }
}

TEST(Import3dbTest, LineEndsEmptyLinesAndCodePage) {
    // CRLF and LF, a last line without an end, lines that hold no field.
    auto cards = Import3db("A1,x\r\n\r\n,,,\nB2,\xe9t\xe9\n\n,\nC3,y");
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].idNumber, "A1");
    EXPECT_EQ(cards[0].field1, "x");
    EXPECT_EQ(cards[1].field1, "\xc3\xa9t\xc3\xa9");  // "été" from Windows-1252
    EXPECT_EQ(cards[2].idNumber, "C3");
    EXPECT_TRUE(Import3db("").empty());
}

TEST(CardRecordTest, PinRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "0000"}, {"7", "0007"}, {"123", "0123"}, {"1234", "1234"}, {"12345", "12345"},
        {"0012", "0012"}, {" 7", "0007"}, {"1 2", "0102"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalisePin(in), out) << in;
}

TEST(CardRecordTest, TextFormKeepsEmptyFieldsInPlace) {
    CardRecord c = CardRecord::FromText("1A2B,0,0042,,x,");
    EXPECT_EQ(c, Card("1A2B", "0", "0042", "", "x", ""));
    EXPECT_EQ(c.ToText(), "1A2B,0,0042,,x,");
    EXPECT_EQ(CardRecord::FromText("a,b"), Card("a", "b", "", "", "", ""));
    EXPECT_EQ(CardRecord::FromText("a,b,c,d,e,f,g"), Card("a", "b", "c", "d", "e", "f"));
    EXPECT_EQ(CardRecord::FromText(""), CardRecord{});
}

}  // namespace
}  // namespace ferrolyn
