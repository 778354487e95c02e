#pragma once
// The rules of the card list that do not need a window: which rows a delete
// removes, the status text of the focused row and the limit on adding.
#include <cstddef>
#include <string>
#include <vector>

#include "driverdb/CardRecord.h"
#include "base/FindOptions.h"

namespace ferrolyn {

// Cards that the edit dialog may add; loading, importing and pasting may go
// beyond it.
constexpr size_t kMaxCards = 1000;
constexpr const char* kMaxCardsText = "Cannot add a new card. The maximum number of cards has been reached.";

// Removes the cards of the selected rows. Returns how many selected rows
// were not cards (the new-card row): each of them is answered with a beep.
int DeleteCardRows(std::vector<CardRecord>& cards, const std::vector<size_t>& rows);

struct CardStatus {
    std::string text;
    bool cardFocused = false;  // Delete is offered only on a card
};

// "Card %d of %d" for a focused card row, else "%d cards". focus: the
// focused row, or null.
CardStatus CardStatusText(const size_t* focus, size_t cardCount);

// The HID number shown for a card: the decimal card number of its raw data.
std::string HidNumberOf(const CardRecord& card);
// Gives every card the HID number of its raw data.
void RecomputeHidNumbers(std::vector<CardRecord>& cards);

// The card a find request lands on, or -1 for "Text Not Found". Each card
// is tried on its six fields in order; the new-card row never. position:
// the view's last position, in and out. focus: the focused row, or null.
int FindCard(const std::vector<CardRecord>& cards, const FindOptions& options, int request, const size_t* focus,
             int& position);

}  // namespace ferrolyn
