#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/LoadNotes.h"
#include "base/Messages.h"
#include "platform/Utf16.h"

using namespace ferrolyn;

namespace {

// A value from a file may be as long as the file and hold any character:
// the line that names it stays short and is still UTF-8.
TEST(LoadNotes, LinesAreShortenedAtTheEndOfACharacter) {
    const std::string longId(3000, '7');
    std::string wide;
    for (int i = 0; i < 2000; ++i) wide += "\xC3\xA9";  // é
    struct Case {
        const char* what;
        bool row;
        std::string text;  // the line of Add, or the one value of AddRow
        size_t most;       // the longest line, "..." included
    };
    const Case cases[] = {
        {"a long line", false, "card_reader row 1 (card " + longId + "): the PIN x is kept as it is.", 403},
        {"a long line of two-byte characters", false, wide, 403},
        // The cut of 160 bytes falls inside the 80th é.
        {"a row's value cut inside a character", true, "x" + wide, 400 + 2 + 163},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadNotes notes;
        if (c.row) notes.AddRow("arm_config#7", "arm_config row 7 is not kept", {c.text});
        else notes.Add("1", c.text);
        const std::vector<std::string> lines = notes.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_LE(lines[0].size(), c.most);
        EXPECT_TRUE(lines[0].ends_with("...")) << lines[0];
        EXPECT_EQ(ValidUtf8(lines[0]), lines[0]) << "cut inside a character";
    }
    // Short lines are as they were given.
    LoadNotes notes;
    notes.Add("1", "doc_config ComPort 'abc' is not a number the document can use; it keeps its default.");
    notes.AddRow("arm_config#7", "arm_config row 7 is not kept (the table holds 6 rows)", {"arm_display_name ARM7"});
    EXPECT_EQ(notes.Lines(), (std::vector<std::string>{
                                 "doc_config ComPort 'abc' is not a number the document can use; it keeps its default.",
                                 "arm_config row 7 is not kept (the table holds 6 rows): arm_display_name ARM7"}));
}

}  // namespace

namespace {

// Where no window shows them (a silent run), each line is printed on its
// own; otherwise nothing is printed and the caller shows its box.
TEST(LoadNotes, ASilentRunPrintsTheHeadAndEachLine) {
    LoadNotes notes;
    notes.Add("1", "card_reader row 1 (card C1): the PIN 1e3 is not a number of decimal digits; it is kept as it is.");
    notes.Add("2", "card_reader row 2 (card C2): the PIN +12 is not a number of decimal digits; it is kept as it is.");
    testing::internal::CaptureStdout();
    const bool quiet = notes.PrintWhenSilent("cards.tw4ddb");
    ConsoleMode = true;
    const bool printed = notes.PrintWhenSilent("cards.tw4ddb");
    const bool empty = LoadNotes().PrintWhenSilent("none.tw4ddb");
    ConsoleMode = false;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "cards.tw4ddb holds what the document does not keep:\r\n" + notes.Lines()[0] + "\r\n" +
                  notes.Lines()[1] + "\r\n");
    EXPECT_FALSE(quiet);
    EXPECT_TRUE(printed);
    EXPECT_FALSE(empty);
}

}  // namespace
