/*
 * Unit tests for the HID card data text and for the field checks behind the card dialogs. Encoding
 * writes two zeros, a header digit, then the facility in two hex digits and the card number in
 * four; decoding reads those fields back as hex, and the round trip returns the same numbers. The
 * checks return an empty string to accept and the refusal text otherwise.
 */
#include <gtest/gtest.h>

#include "driverdb/CardChecks.h"
#include "driverdb/HidCardData.h"

namespace ferrolyn {
namespace {

// From the cases: facility 100 and card 12345 become 64 and 3039 in hex after 003; the header
// digit is 2 for (0, 0) and 3 for (7, 0).
TEST(HidCardDataTest, EncodeSetsParityHeader) {
    struct Case {
        int facility, card;
        const char* data;
    } cases[] = {
        {0, 0, "002000000"},       {7, 0, "003070000"},      {1, 0x1000, "002011000"},
        {128, 0xFFF, "003800FFF"}, {100, 12345, "003643039"}, {255, 0xFFFF, "002FFFFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeCardData(c.facility, c.card), c.data) << c.facility << " " << c.card;
}

// Decoding takes the facility from two characters starting at the fourth ("1a2B" gives B, so 11)
// and the card from the sixth character onward ("0000G1234" gives 0x1234, so 4660). The header is
// not read from the third digit: "002070000" decodes with header 3.
TEST(HidCardDataTest, DecodeReadsFacilityAndCardAsHex) {
    struct Case {
        const char* data;
        int facility, card, header;
    } cases[] = {
        {"002070000", 7, 0, 3},
        {"12", 0, 0, 2},
        {"1a2B", 11, 0, 3},
        // Clamped, never wrapped.
        {"000000FFFFFFFFFF", 0, 2147483647, 2},
        // No "0x" and no sign: reading stops at the first non-digit.
        {"000000x1F", 0, 0, 2},
        {"00000-1F", 0, 0, 2},
        {"0000G1234", 0, 4660, 3},
        // Leading blanks of each part are skipped.
        {"000 7  1F", 7, 0x1F, 3},
        {"", 0, 0, 2},
    };
    for (const Case& c : cases) {
        HidCardData d = DecodeCardData(c.data);
        EXPECT_EQ(d.facility, c.facility) << c.data;
        EXPECT_EQ(d.card, c.card) << c.data;
        EXPECT_EQ(d.header, c.header) << c.data;
    }
    // What encoding writes decodes to the same numbers.
    for (int f : {0, 1, 100, 255})
        for (int card : {0, 1, 0x1000, 12345, 65535}) {
            HidCardData d = DecodeCardData(EncodeCardData(f, card));
            EXPECT_EQ(d.facility, f);
            EXPECT_EQ(d.card, card);
        }
}

// A typed field is taken whole or refused: never cut to fit its range.
TEST(HidCardDataTest, FieldsOutsideTheirRangeAreRefused) {
    // Each case gives text, upper bound, expected refusal (empty to accept) and the value left
    // behind; every refusal here leaves it at 0. A number too large for an int, such as
    // 99999999999, is refused as not an integer rather than as out of range.
    struct Case {
        const char* text;
        int maximum;
        const char* refusal;
        int value;
    } cases[] = {
        {"255", 255, "", 255},
        {" 0 ", 255, "", 0},
        {"300", 255, "Please enter an integer between 0 and 255.", 0},
        {"70000", 65535, "Please enter an integer between 0 and 65535.", 0},
        {"-1", 65535, "Please enter an integer between 0 and 65535.", 0},
        {"99999999999", 65535, "Please enter an integer.", 0},
        {"", 255, "Please enter an integer.", 0},
        {"3O", 255, "Please enter an integer.", 0},
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(CheckHidField(c.text, c.maximum, value), c.refusal) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(CardChecksTest, CardDataAndPin) {
    // Leading blanks are allowed and hex digits of either case pass; a trailing blank or a sign is
    // refused, and an empty or all-blank entry gets its own message.
    EXPECT_EQ(CheckCardData("1a2B"), "");
    EXPECT_EQ(CheckCardData("  1a2B"), "");
    for (const char* bad : {"12G4", "12 ", "-1"})
        EXPECT_EQ(CheckCardData(bad), "Card data must be a valid hexadecimal string (characters 0-9, a-f only)") << bad;
    for (const char* empty : {"", "   "}) EXPECT_EQ(CheckCardData(empty), "Card data field cannot be empty");

    // " 9999" passes though five characters long, so leading blanks do not count toward the four;
    // "12345" is refused on its length.
    int pin = -1;
    EXPECT_EQ(CheckPin("7", pin), "");
    EXPECT_EQ(FormatPin(pin), "0007");
    EXPECT_EQ(CheckPin(" 9999", pin), "");
    EXPECT_EQ(pin, 9999);
    EXPECT_EQ(CheckPin("12345", pin), "Pin field cannot be more than 4 characters");
    EXPECT_EQ(CheckPin("", pin), "Pin field cannot be empty");
    EXPECT_EQ(CheckPin("12a", pin), "Pin must be a valid integer number between 0 and 9999");
    EXPECT_EQ(CheckPin("-12", pin), "Pin must be a valid integer number between 0 and 9999");
    // A card's pin reaches the dialog as a number without overflowing.
    EXPECT_EQ(PinNumber("0042"), 42);
    EXPECT_EQ(PinNumber("99999999999999999999"), 2147483647);
    EXPECT_EQ(PinNumber("000y"), 0);
}

TEST(CardChecksTest, RecordLengthAndSeparators) {
    const std::string f1(100, 'a'), f2(10, 'b');
    // 9 + 4 + 100 + 10 + 4 = 127 units.
    EXPECT_EQ(CheckRecordLength("002070000", "0001", f1, f2, "cccc"), "");
    // One unit more, 128, is refused.
    EXPECT_EQ(CheckRecordLength("002070000", "0001", f1, f2, "ccccc"),
              "Record Too Long - Total length (ID + PIN + FIELDS 1 - 3) must be < 75 characters");
    // Counted in UTF-16 units, not bytes: "é" is one unit.
    std::string accents;
    for (int i = 0; i < 110; ++i) accents += "\xc3\xa9";
    // 220 bytes but 110 units: 9 + 4 + 110 + 4 = 127, accepted.
    EXPECT_EQ(CheckRecordLength("002070000", "0001", accents, "", "cccc"), "");
    EXPECT_EQ(CheckFreeField("Bay 3"), "");
    EXPECT_EQ(CheckFreeField("a,b"), "Fields cannot contain ',' or '|'.");
    EXPECT_EQ(CheckFreeField("a|b"), "Fields cannot contain ',' or '|'.");
}

}  // namespace
}  // namespace ferrolyn
