/*
 * Checks the text lookups for device reply numbers and for comm statuses. Reply numbers fall in
 * three bands (small numbers, numbers from 0x8000 and numbers from 0xC000), each mapped onto
 * consecutive rows of ReplyTextTable. ReplyTextRow gives the row or -1, and ReplyTextFor gives
 * that row's text or a formatted fallback.
 */
#include <gtest/gtest.h>

#include "link/ReplyText.h"

using namespace ferrolyn;

// The expected texts fix each band's offset: 100 gives row 53's marker and 0x802F gives row 101's,
// so 90 lands on row 43, 0x8000 on row 54 and 0xC000 on row 102. That is why 43 and 0x8030 share
// their text with 90 and 0xC000.
TEST(ReplyText, RefusalNumbersFindTheirRows) {
    const struct {
        int number;
        const char* text;
    } cases[] = {
        {0, "Invalid Command"},
        {3, "Value out of Range"},
        {41, "No pending transaction reports"},
        {42, "LAST_NOXX"},
        {43, "Minicomputer Protocol Required"},  // falls on the next range, as it always has
        {89, "Exactly 1 Recipe Must be Enabled"},  // row 89 belongs to 0x8023
        {90, "Minicomputer Protocol Required"},
        {94, "Not in Program Mode"},
        {100, "LAST_NO9X"},
        {0x8000, "Empty Configuration"},
        {0x8006, "Bad CRC"},
        {0x802F, "LAST COMMSERV CRITICAL"},
        {0x8030, "Internal Flash Error"},
        {0xC000, "Internal Flash Error"},
        {0xC006, "Flash Write Error"},
        {0xC007, "LAST COMMSERV FATAL"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplyTextFor(c.number), c.text) << c.number;
}

// Numbers with no row print in decimal below 0x8000 and in hex from there up. -1 is taken as
// unsigned, so it shows as 0xFFFFFFFF.
TEST(ReplyText, NumbersWithoutARowGetAFallbackNotAStrayRead) {
    const struct {
        int number;
        const char* text;
    } cases[] = {
        {200, "Unknown Error 200"},
        {0x7FFF, "Unknown Error 32767"},
        {0x8038, "Unknown Error 0x8038"},
        {0xBFFF, "Unknown Error 0xBFFF"},
        {0xC008, "Unknown Error 0xC008"},
        {-1, "Unknown Error 0xFFFFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplyTextRow(static_cast<unsigned>(c.number)), -1) << c.number;
        EXPECT_EQ(ReplyTextFor(c.number), c.text) << c.number;
    }
}

TEST(ReplyText, TableHasEveryRowAndItsEndMarkers) {
    // Every row below kReplyTextRows must hold text, and the LAST markers close the bands at rows
    // 42, 53, 101 and 109.
    for (std::size_t row = 0; row < kReplyTextRows; ++row) ASSERT_NE(ReplyTextTable[row], nullptr) << row;
    EXPECT_STREQ(ReplyTextTable[42], "LAST_NOXX");
    EXPECT_STREQ(ReplyTextTable[53], "LAST_NO9X");
    EXPECT_STREQ(ReplyTextTable[101], "LAST COMMSERV CRITICAL");
    EXPECT_STREQ(ReplyTextTable[109], "LAST COMMSERV FATAL");
}

TEST(ReplyText, StatusTexts) {
    const char* expected[] = {
        "Communications status OK",
        "Cannot open Communications Port",
        "Error In Transmission of Data",
        "Parity Error detected in response",
        "Framing Error detected in response",
        "Overrrun Error detected in response",
        "Error receiving response",
        "Timeout waiting for response",
        "Transmitted Command was rejected",
        "Protocol error in response",
        "Connection dropped by remote host",
    };
    for (int status = 0; status < 11; ++status) EXPECT_EQ(GetCommErrorText(status), expected[status]) << status;
    // A status outside 0 to 10 gets a fallback that shows the signed value in decimal.
    EXPECT_EQ(GetCommErrorText(11), "Unknown communications status 11");
    EXPECT_EQ(GetCommErrorText(-3), "Unknown communications status -3");
}
