/*
 * Implements the card list rules that need no window. DeleteCardRows marks the selected rows, then
 * packs the surviving cards down in one pass. CardStatusText builds the status line from the
 * focused row. HidNumberOf and RecomputeHidNumbers derive the HID column from each card's raw data
 * through DecodeCardData. FindCard adapts the cards to FindWalk with an int count, a clamped focus
 * and a matcher over six fields.
 */
#include "driverdb/CardList.h"

#include <algorithm>
#include <cstdint>

#include "driverdb/HidCardData.h"

namespace ferrolyn {

int DeleteCardRows(std::vector<CardRecord>& cards, const std::vector<size_t>& rows) {
    // Marking before removing makes a repeated or unordered selection harmless: a row chosen twice
    // is still removed once.
    std::vector<bool> doomed(cards.size(), false);
    int beeps = 0;
    for (size_t row : rows) {
        if (row < cards.size()) doomed[row] = true;
        else ++beeps;
    }
    // One pass keeps a large delete linear; the result is that of removing
    // the rows one by one from the highest down.
    size_t out = 0;
    for (size_t in = 0; in < cards.size(); ++in) {
        if (doomed[in]) continue;
        // Kept cards slide down over the gaps in their order, and the resize then drops the
        // leftover tail.
        if (out != in) cards[out] = std::move(cards[in]);
        ++out;
    }
    cards.resize(out);
    return beeps;
}

CardStatus CardStatusText(const size_t* focus, size_t cardCount) {
    CardStatus status;
    // A focus at or past cardCount is the new-card row: focus 0 of 3 cards gives "Card 1 of 3",
    // and focus 3 gives "3 cards".
    if (focus && *focus < cardCount) {
        status.text = "Card " + std::to_string(*focus + 1) + " of " + std::to_string(cardCount);
        status.cardFocused = true;
    } else {
        status.text = std::to_string(cardCount) + " cards";
    }
    return status;
}

std::string HidNumberOf(const CardRecord& card) { return std::to_string(DecodeCardData(card.idNumber).card); }

void RecomputeHidNumbers(std::vector<CardRecord>& cards) {
    for (CardRecord& c : cards) c.hidNum = HidNumberOf(c);
}

int FindCard(const std::vector<CardRecord>& cards, const FindOptions& options, int request, const size_t* focus,
             int& position) {
    // Count and focus are capped at INT32_MAX so the int-based walk never sees a negative value
    // from a huge size_t.
    const int count = static_cast<int>(std::min<size_t>(cards.size(), INT32_MAX));
    const int focusRow = focus ? static_cast<int>(std::min<size_t>(*focus, INT32_MAX)) : 0;
    return FindWalk(count, options, request, focus ? &focusRow : nullptr, position, [&](int i) {
        const CardRecord& c = cards[static_cast<size_t>(i)];
        for (const std::string* f : {&c.idNumber, &c.hidNum, &c.pin, &c.field1, &c.field2, &c.field3})
            if (options.MatchText(*f)) return true;
        return false;
    });
}

}  // namespace ferrolyn
