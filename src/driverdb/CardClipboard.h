#pragma once
// Copy and paste of cards between driver database windows. The clipboard
// format "FerrolynDriverDbEntry" carries one UTF-16LE text with a closing
// zero: the length of the record part in UTF-16 units, "|", and the cards'
// comma texts joined by "|".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driverdb/CardRecord.h"

namespace ferrolyn {

constexpr const char* kCardClipboardFormatName = "FerrolynDriverDbEntry";

struct CardCopyResult {
    std::vector<uint8_t> block;  // empty: nothing goes to the clipboard
    std::string error;           // set when the copy was refused
};

// The block of the selected rows in ascending order; rows that are not
// cards (the new-card row) are passed over. A card holding ',' or '|' in a
// field refuses the whole copy.
CardCopyResult CopyCards(const std::vector<CardRecord>& cards, std::vector<size_t> rows);

// The record texts of a block, which may come from anywhere: reading stops
// at the data's end, at an odd last byte, at the first zero unit, and at
// the declared length; a length that is not a number gives nothing.
std::vector<std::string> DecodeCardBlock(const uint8_t* data, size_t size);

// The card as a paste conflict shows it.
std::string DescribeCard(const CardRecord& card);

struct CardPasteResult {
    bool applied = false;  // false: no focused row, nothing changed
    size_t focus = 0;      // the focused row afterwards
    int duplicates = 0;
    std::string message;   // the duplicate count to show, or empty
};

// Yes (true) replaces the previous card with the new one.
using ConflictQuestion = std::function<bool(const std::string& question)>;

// Inserts the records before the focused row in their order. A card whose
// id_number is present with the same six fields is a duplicate and dropped;
// with other fields the question decides: Yes puts the new card in the old
// one's place, No drops it. focus: the focused row (the new-card row is the
// card count), or none.
CardPasteResult PasteCards(std::vector<CardRecord>& cards, const size_t* focus, const std::vector<std::string>& records,
                           const ConflictQuestion& replace);

}  // namespace ferrolyn
