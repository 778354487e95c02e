// The port settings dialog's rules: entries chosen for a state, the state
// made from the entries, and the settings text.
#include <gtest/gtest.h>

#include "link/CommSettings.h"

using namespace ferrolyn;

TEST(CommSettings, EntriesForAState) {
    struct Case {
        const char* settings;
        int baud;
        int format;
    };
    const Case cases[] = {
        {"9600,E,7,1", 0, 2},    {"19200,N,8,2", 1, 6},  {"38400,N,8,1", 2, 3},  {"57600,O,8,1", 3, 4},
        {"115200,E,8,1", 4, 5},  {"4800,N,8,1", 2, 3},   {"38400,M,7,1", 2, 0},  {"38400,S,8,2", 2, 6},
        {"38400,N,8,1.5", 2, 3}, {"38400,O,7,2", 2, 1},  {"2400,N,5,1", 2, 0},
    };
    for (const Case& c : cases) {
        auto state = ParseCommSettings(c.settings);
        ASSERT_TRUE(state) << c.settings;
        EXPECT_EQ(BaudIndexFor(*state), c.baud) << c.settings;
        EXPECT_EQ(FormatIndexFor(*state), c.format) << c.settings;
    }
    EXPECT_STREQ(SerialFormatChoices[1], "7 Bits Odd ");
    EXPECT_STREQ(SerialFormatChoices[4], "8 Bits Odd ");
}

TEST(CommSettings, ChoicesMakeTheSettingsText) {
    auto state = ParseCommSettings("9600,E,7,1");
    ASSERT_TRUE(state);
    ApplyCommChoices(*state, SerialBaudChoices[1], 6);
    EXPECT_EQ(CommSettingsText(*state), "19200,N,8,2");
    // The text reads back as the same state.
    EXPECT_EQ(ParseCommSettings(CommSettingsText(*state)), state);

    struct Case {
        const char* baud;
        int format;
        const char* want;
    };
    const Case cases[] = {
        {"9600", 0, "9600,N,7,1"},    {"9600", 1, "9600,O,7,1"},     {"115200", 2, "115200,E,7,1"},
        {"38400", 3, "38400,N,8,1"},  {"57600", 4, "57600,O,8,1"},   {"38400", 5, "38400,E,8,1"},
        // A hand-typed rate that is not a number keeps the old rate.
        {"fast", 3, "38400,N,8,1"},
    };
    for (const Case& c : cases) {
        ApplyCommChoices(*state, c.baud, c.format);
        EXPECT_EQ(CommSettingsText(*state), c.want) << c.baud << " " << c.format;
    }
    PortState half;
    half.StopBits = ONE5STOPBITS;
    half.Parity = MARKPARITY;
    EXPECT_EQ(CommSettingsText(half), "38400,M,8,2");
}
