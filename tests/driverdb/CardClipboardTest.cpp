/*
 * Tests the card list's clipboard, paste, delete, status, find and print helpers, each called
 * directly on a plain vector of CardRecord with no window involved. A card is six text fields,
 * built from its comma-separated form by FromText. A row number equal to the vector's size stands
 * for the new-card row: copy, delete and find pass over it, while paste with focus there appends.
 * The copy block is UTF-16LE text made of a decimal length, a '|', and '|'-separated records. The
 * decoder is checked on short, overlong and malformed blocks.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "driverdb/CardClipboard.h"
#include "driverdb/CardList.h"
#include "RecordingPrintSink.h"
#include "driverdb/CardPrint.h"

namespace ferrolyn {
namespace {

// Builds a block the way the clipboard holds it: each UTF-16 unit as low byte then high byte,
// ending in a two-byte zero unit unless closingZero is false.
std::vector<uint8_t> Utf16Block(const std::u16string& text, bool closingZero = true) {
    std::vector<uint8_t> bytes;
    for (char16_t u : text) {
        bytes.push_back(static_cast<uint8_t>(u));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    if (closingZero) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

std::vector<std::string> Decode(const std::vector<uint8_t>& b) { return DecodeCardBlock(b.data(), b.size()); }

TEST(CardClipboardTest, CopyWritesTheLengthPrefixedUtf16Block) {
    const std::vector<CardRecord> cards = {
        CardRecord::FromText("9,9,9,,,"),
        CardRecord::FromText("002070001,1,1234,John,,Bay 3"),
        CardRecord::FromText("1A2B,0,0042,,x,"),
    };
    // Rows in any order, the new-card row (3) passed over.
    CardCopyResult copy = CopyCards(cards, {3, 2, 1});
    ASSERT_TRUE(copy.error.empty());
    // Rows come back in ascending order, card 1 then card 2. The prefix 44 counts the units after
    // "44|": 28 for the first record, 1 for the '|' and 15 for the second. With the 3 units of
    // "44|" that makes 47 units, 94 bytes, and the closing zero brings it to 96.
    ASSERT_EQ(copy.block.size(), 96u);
    EXPECT_EQ(copy.block, Utf16Block(u"44|002070001,1,1234,John,,Bay 3|1A2B,0,0042,,x,"));
    // The first three units are '4', '4' and '|', each an ASCII byte followed by a zero high byte.
    EXPECT_EQ(std::vector<uint8_t>(copy.block.begin(), copy.block.begin() + 6),
              (std::vector<uint8_t>{0x34, 0, 0x34, 0, 0x7c, 0}));
    // What it copied reads back, empty field 1 in its place.
    auto records = Decode(copy.block);
    ASSERT_EQ(records.size(), 2u);
    // Reading the text back through FromText gives the same record, so the empty field stays in
    // its place.
    EXPECT_EQ(CardRecord::FromText(records[1]), cards[2]);

    // A selection holding only the new-card row, or nothing at all, copies nothing.
    EXPECT_TRUE(CopyCards(cards, {3}).block.empty());
    EXPECT_TRUE(CopyCards(cards, {}).block.empty());
    // Non-ASCII text: the prefix counts UTF-16 units.
    CardCopyResult accent = CopyCards({CardRecord::FromText("1,,,\xc3\xa9,,")}, {0});
    EXPECT_EQ(Decode(accent.block), std::vector<std::string>{"1,,,\xc3\xa9,,"});
    EXPECT_EQ(accent.block[0], '7');
}

TEST(CardClipboardTest, CopyRefusesCardsTheBlockCannotCarry) {
    // The second card has ',' inside field 1 and the third has '|' inside its last field; either
    // would split the record when read back.
    std::vector<CardRecord> cards = {CardRecord::FromText("1,,,a,,"), {"2", "", "", "a,b", "", ""},
                                     {"3", "", "", "", "", "a|b"}};
    // Each bad card is paired with a good one; a single bad card makes the whole copy fail, with
    // an error and an empty block.
    for (size_t bad : {1u, 2u}) {
        CardCopyResult r = CopyCards(cards, {0, bad});
        EXPECT_TRUE(r.block.empty());
        EXPECT_EQ(r.error, "A selected card holds ',' or '|' and cannot be copied.");
    }
}

TEST(CardClipboardTest, BlockParseStopsAtTheRealEnd) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<std::string> records;
    } cases[] = {
        {Utf16Block(u"3|a,b"), {"a,b"}},
        {Utf16Block(u"7|a,b|c,d"), {"a,b", "c,d"}},
        // Records past the declared length are not taken.
        {Utf16Block(u"3|a,b|c,d"), {"a,b"}},
        {Utf16Block(u"2|a,b|c,d"), {}},
        // Declared length past the data: only what is there.
        {Utf16Block(u"999|a,b|c,d"), {"a,b", "c,d"}},
        {Utf16Block(u"99999999999999999999999|a"), {"a"}},
        // An empty record ends the list.
        {Utf16Block(u"9|a||c"), {"a"}},
        // No closing zero; an odd last byte.
        {Utf16Block(u"3|a,b", false), {"a,b"}},
        {[] { auto b = Utf16Block(u"3|a,b", false); b.push_back('x'); return b; }(), {"a,b"}},
        // A zero unit ends the text.
        {Utf16Block(std::u16string(u"3|a\0,b", 6)), {"a"}},
        // Not a number, or none.
        {Utf16Block(u"x|a,b"), {}},
        {Utf16Block(u"-3|a,b"), {}},
        {Utf16Block(u"|a,b"), {}},
        {Utf16Block(u"3a,b"), {}},
        {{}, {}},
        {{0x33}, {}},
    };
    // Only whole records that fit within the declared count of units are taken. For example,
    // "3|a,b|c,d" keeps only "a,b", because "|c,d" would go past 3 units, and "2|a,b|c,d" keeps
    // nothing, because "a,b" alone needs 3.
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.records);
    // A null pointer with a non-zero length gives no records.
    EXPECT_TRUE(DecodeCardBlock(nullptr, 10).empty());
}

TEST(CardPasteTest, MergesBeforeTheFocusedRow) {
    std::vector<CardRecord> cards = {CardRecord::FromText("A,1,0001,x,,"), CardRecord::FromText("B,2,0002,y,,")};
    std::vector<std::string> questions;
    // Makes a conflict answerer that records each question and replies yes or no as given.
    auto answer = [&](bool yes) {
        return [&questions, yes](const std::string& q) {
            questions.push_back(q);
            return yes;
        };
    };

    // Focus on B: new cards land before it in clipboard order.
    size_t focus = 1;
    // Pasted before row 1, C and D take rows 1 and 2 and B moves to row 3, which is the returned
    // focus.
    CardPasteResult r = PasteCards(cards, &focus, {"C,3,0003,,,", "D,4,0004,,,"}, answer(true));
    EXPECT_TRUE(r.applied);
    EXPECT_EQ(r.focus, 3u);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[1].idNumber, "C");
    EXPECT_EQ(cards[2].idNumber, "D");
    EXPECT_EQ(cards[3].idNumber, "B");

    // Identical cards are counted and dropped.
    focus = cards.size();
    // With focus on the new-card row, index 4, pasting appends. A card identical in every field to
    // one already held is dropped without a question and counted in the message, in singular or
    // plural.
    r = PasteCards(cards, &focus, {"C,3,0003,,,"}, answer(true));
    EXPECT_EQ(r.message, "There was 1 duplicate record skipped while pasting.");
    r = PasteCards(cards, &focus, {"C,3,0003,,,", "A,1,0001,x,,"}, answer(true));
    EXPECT_EQ(r.message, "There were 2 duplicate records skipped while pasting.");
    EXPECT_EQ(cards.size(), 4u);
    EXPECT_TRUE(questions.empty());

    // A conflict: No drops the new card, Yes puts it in the old one's place.
    r = PasteCards(cards, &focus, {"D,9,0009,new,,"}, answer(false));
    // The pasted D shares its ID with row 2 but differs in its other fields, so the answerer is
    // asked once; No keeps the old card, whose field 1 stays empty.
    EXPECT_EQ(cards[2].field1, "");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              "Conflicting entries were found while pasting. Do you want to replace the previous entry with the new "
              "one?\n\nNew:\n\tID:\t\"D\"\n\tHID:\t\"9\"\n\tPIN:\t\"0009\"\n\tField 1:\t\"new\"\n\tField 2:\t\"\"\n\t"
              "Field 3:\t\"\"\n\n\nPrevious:\n\tID:\t\"D\"\n\tHID:\t\"4\"\n\tPIN:\t\"0004\"\n\tField 1:\t\"\"\n\t"
              "Field 2:\t\"\"\n\tField 3:\t\"\"\n");
    // Yes replaces row 2 in place, and E, which is new, is appended to make 5 cards. The focus
    // moves to the new-card row at 5, and no message is given when nothing was skipped.
    r = PasteCards(cards, &focus, {"D,9,0009,new,,", "E,5,0005,,,"}, answer(true));
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(cards[2], CardRecord::FromText("D,9,0009,new,,"));
    EXPECT_EQ(cards[4].idNumber, "E");
    EXPECT_EQ(r.focus, 5u);
    EXPECT_TRUE(r.message.empty());

    // Without a focused row nothing changes.
    const auto before = cards;
    // A null focus means no row is focused, so nothing is applied.
    r = PasteCards(cards, nullptr, {"F,6,0006,,,"}, answer(true));
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(cards, before);
}

TEST(CardPasteTest, PasteIgnoresTheAddLimit) {
    // Filled to kMaxCards with distinct IDs, so the pasted card is neither a duplicate nor a
    // conflict and the null answerer is not needed.
    std::vector<CardRecord> cards(kMaxCards);
    for (size_t i = 0; i < cards.size(); ++i) cards[i].idNumber = std::to_string(i);
    size_t focus = cards.size();
    PasteCards(cards, &focus, {"NEW,,,,,"}, nullptr);
    EXPECT_EQ(cards.size(), kMaxCards + 1);
}

TEST(CardListTest, DeleteStatusAndHidNumbers) {
    std::vector<CardRecord> cards;
    for (const char* id : {"A", "B", "C", "D", "E"}) cards.push_back(CardRecord::FromText(id));
    // Three cards and the new-card row (5): three go, one beep.
    EXPECT_EQ(DeleteCardRows(cards, {0, 2, 4, 5}), 1);
    // Removing rows 0, 2 and 4 leaves B and D; the new-card row 5 is what the return value of 1
    // counts, and an empty selection returns 0.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].idNumber, "B");
    EXPECT_EQ(cards[1].idNumber, "D");
    EXPECT_EQ(DeleteCardRows(cards, {}), 0);

    size_t row = 0;
    // With one card, row 0 is a card and reads "Card 1 of 1". Row 1 is the new-card row, which
    // shows only the count and is not focused on a card. No row and no cards give "0 cards".
    EXPECT_EQ(CardStatusText(&row, 1).text, "Card 1 of 1");
    EXPECT_TRUE(CardStatusText(&row, 1).cardFocused);
    row = 1;
    EXPECT_EQ(CardStatusText(&row, 1).text, "1 cards");
    EXPECT_FALSE(CardStatusText(&row, 1).cardFocused);
    EXPECT_EQ(CardStatusText(nullptr, 0).text, "0 cards");

    std::vector<CardRecord> hid = {CardRecord::FromText("003643039,77"), CardRecord::FromText("12,5")};
    // The HID numbers are recomputed from the cards, replacing the given 77 and 5; the second
    // card's ID "12" gives "0".
    RecomputeHidNumbers(hid);
    EXPECT_EQ(hid[0].hidNum, "12345");
    EXPECT_EQ(hid[1].hidNum, "0");
}

using RecordingSink = test::RecordingPrintSink;

TEST(CardPrintTest, PagesHeadingAndColumns) {
    // The heading shows a local time, so the time zone is fixed to UTC to keep the text stable.
    setenv("TZ", "UTC", 1);
    // 120 identical cards whose ID and field 1 are longer than their columns.
    std::vector<CardRecord> cards(120, CardRecord::FromText("0020700011234,1,0001,A very long field one text,b,c"));
    RecordingSink sink;
    PrintCards(sink, "/tmp/cards.tw4ddb", cards, 1765555500);  // 2025-12-12 16:05 UTC
    ASSERT_GE(sink.lines.size(), 2u);
    // The first line is the path, a dash and the time, at y 1; the title line follows at x 12, y
    // 30.
    EXPECT_EQ(sink.lines[0].text, "/tmp/cards.tw4ddb - December 12, 2025 16:05 ");
    EXPECT_EQ(sink.lines[0].y, 1);
    EXPECT_EQ(sink.lines[1].text, "*** Driver Database ***");
    EXPECT_EQ(sink.lines[1].x, 12);
    EXPECT_EQ(sink.lines[1].y, 30);
    int perPage[4] = {};
    // After the two heading lines, each card prints six items, so every sixth item from index 2
    // starts a card. Counting those by page gives 47 on page 1, 51 on page 2 and the remaining 22
    // on page 3, 120 in all.
    for (size_t i = 2; i < sink.lines.size(); i += 6) ++perPage[sink.lines[i].page - 1];
    EXPECT_EQ(perPage[0], 47);
    EXPECT_EQ(perPage[1], 51);
    EXPECT_EQ(perPage[2], 22);
    EXPECT_EQ(perPage[3], 0);
    // The first card line and the first line of page 2.
    const std::vector<std::pair<int, std::string>> first = {{0, "0020700011"}, {36, "1     "}, {60, "0001  "},
                                                            {78, "A very long field on"}, {138, "b" + std::string(19, ' ')},
                                                            {198, "c" + std::string(19, ' ')}};
    // Columns start at x 0, 36, 60, 78, 138 and 198. The ID is cut to 10 characters, HID and PIN
    // are padded or cut to 6, and each field to 20, all at y 40 for the first card.
    for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(sink.lines[2 + k].x, first[k].first);
        EXPECT_EQ(sink.lines[2 + k].text, first[k].second);
        EXPECT_EQ(sink.lines[2 + k].y, 40);
    }
    // The item after page 1's 47 cards opens page 2 at y 0.
    EXPECT_EQ(sink.lines[2 + 47 * 6].y, 0);
    EXPECT_EQ(sink.lines[2 + 47 * 6].page, 2);
}

}  // namespace
}  // namespace ferrolyn

namespace ferrolyn {
namespace {

TEST(CardFindTest, DirectionsStartsAndNotFound) {
    const std::vector<CardRecord> cards = {CardRecord::FromText("A1,,,north,,"), CardRecord::FromText("B2,,,,south,"),
                                           CardRecord::FromText("C3,,,north,,")};
    FindOptions o;
    o.SetSearchText("north");
    // position carries the search state from call to call: FIND_FROM_START begins afresh, and
    // FIND_NEXT goes on from where the last call stopped.
    int position = 0;
    EXPECT_EQ(FindCard(cards, o, FIND_FROM_START, nullptr, position), 0);
    EXPECT_EQ(FindCard(cards, o, FIND_NEXT, nullptr, position), 2);
    // After the last match the next search fails and leaves position at 3, one past the last card;
    // searching again still fails, so there is no wrap.
    EXPECT_EQ(FindCard(cards, o, FIND_NEXT, nullptr, position), -1);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(FindCard(cards, o, FIND_NEXT, nullptr, position), -1);
    // Backward starts at the last card and ends with the first.
    o.direction = FIND_BACKWARD;
    EXPECT_EQ(FindCard(cards, o, FIND_FROM_START, nullptr, position), 2);
    EXPECT_EQ(FindCard(cards, o, FIND_NEXT, nullptr, position), 0);
    EXPECT_EQ(FindCard(cards, o, FIND_NEXT, nullptr, position), -1);
    // From the cursor the focused card itself comes first; any field matches.
    o.direction = FIND_FORWARD;
    o.SetSearchText("B2");
    size_t focus = 1;
    // From the cursor, the search begins at the focused card itself, so B2 at row 1 is found at
    // once.
    EXPECT_EQ(FindCard(cards, o, FIND_FROM_CURSOR, &focus, position), 1);
    focus = 3;  // the new-card row is never examined
    EXPECT_EQ(FindCard(cards, o, FIND_FROM_CURSOR, &focus, position), -1);
    // An empty list finds nothing.
    EXPECT_EQ(FindCard({}, o, FIND_FROM_START, nullptr, position), -1);
}

}  // namespace
}  // namespace ferrolyn
