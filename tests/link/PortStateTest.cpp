/*
 * Checks that ParseCommSettings reads "baud,parity,data bits,stop bits" text into a PortState, and
 * that FormatCommSettings writes it back in one fixed form. Malformed text must yield no value at
 * all.
 */
#include <gtest/gtest.h>

#include "link/PortState.h"

using namespace ferrolyn;

// Spaces around fields are dropped and the parity letter may be lower case. The formatted text is
// always upper case and unspaced, and 1.5 stop bits round-trip as "1.5".
TEST(PortState, SettingsTextsThatParse) {
    const struct {
        const char* text;
        PortState state;
        const char* formatted;
    } cases[] = {
        {"38400,N,8,1", {38400, 8, NOPARITY, ONESTOPBIT}, "38400,N,8,1"},
        {"9600,E,7,2", {9600, 7, EVENPARITY, TWOSTOPBITS}, "9600,E,7,2"},
        {"9600,e,7,1.5", {9600, 7, EVENPARITY, ONE5STOPBITS}, "9600,E,7,1.5"},
        {" 19200 , o , 8 , 2 ", {19200, 8, ODDPARITY, TWOSTOPBITS}, "19200,O,8,2"},
        {"1200,M,5,1", {1200, 5, MARKPARITY, ONESTOPBIT}, "1200,M,5,1"},
        {"300,S,6,2", {300, 6, SPACEPARITY, TWOSTOPBITS}, "300,S,6,2"},
    };
    for (const auto& c : cases) {
        auto parsed = ParseCommSettings(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.state) << c.text;
        EXPECT_EQ(FormatCommSettings(*parsed), c.formatted);
    }
}

// Rejected here: a missing or extra field, and an unknown, empty or two-letter parity. Data bits
// of 4 or 9 are rejected. So are 3 stop bits, "1.0" in place of "1", a baud that is not a positive
// number or overflows, and semicolons in place of commas.
TEST(PortState, SettingsTextsThatDoNot) {
    for (const char* text : {"", "38400", "38400,N,8", "38400,N,8,1,X", "38400,X,8,1", "38400,NO,8,1", "38400,,8,1",
                             "38400,N,9,1", "38400,N,4,1", "38400,N,8,3", "38400,N,8,1.0", "abc,N,8,1", "0,N,8,1",
                             "-9600,N,8,1", "99999999999,N,8,1", "38400;N;8;1"})
        EXPECT_FALSE(ParseCommSettings(text)) << '"' << text << '"';
}
