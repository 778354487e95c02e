/*
 * Maps two-letter flag names to a character of an "EQ" reply and a bit mask, and reads a flag's
 * state from such a reply. FindStatusFlag scans the table in order up to the null-name marker, so
 * that marker must stay last; StatusFlagState then tests the found entry against a reply.
 */
#include "online/StatusFlagTable.h"

namespace ferrolyn {

// Indexes 0 to 14 hold four flags each, at bits 0x01 to 0x08; index 15 holds three and leaves 0x01
// unused, which gives the 63 entries.
const StatusFlagEntry StatusFlagTable[] = {
    {"AU", 0, 0x01}, {"FL", 0, 0x02}, {"RL", 0, 0x04}, {"PW", 0, 0x08},
    {"KY", 1, 0x01}, {"BD", 1, 0x02}, {"TD", 1, 0x04}, {"TP", 1, 0x08},
    {"SA", 2, 0x01}, {"SF", 2, 0x02}, {"ST", 2, 0x04}, {"AL", 2, 0x08},
    {"PF", 3, 0x01}, {"TO", 3, 0x02}, {"DP", 3, 0x04}, {"DC", 3, 0x08},
    {"I3", 4, 0x01}, {"I2", 4, 0x02}, {"I1", 4, 0x04}, {"CE", 4, 0x08},
    {"I7", 5, 0x01}, {"I6", 5, 0x02}, {"I5", 5, 0x04}, {"I4", 5, 0x08},
    {"IB", 6, 0x01}, {"IA", 6, 0x02}, {"I9", 6, 0x04}, {"I8", 6, 0x08},
    {"IF", 7, 0x01}, {"IE", 7, 0x02}, {"ID", 7, 0x04}, {"IC", 7, 0x08},
    {"IJ", 8, 0x01}, {"II", 8, 0x02}, {"IH", 8, 0x04}, {"IG", 8, 0x08},
    {"IN", 9, 0x01}, {"IM", 9, 0x02}, {"IL", 9, 0x04}, {"IK", 9, 0x08},
    {"JD", 10, 0x01}, {"JC", 10, 0x02}, {"JB", 10, 0x04}, {"JA", 10, 0x08},
    {"JH", 11, 0x01}, {"JG", 11, 0x02}, {"JF", 11, 0x04}, {"JE", 11, 0x08},
    {"JL", 12, 0x01}, {"JK", 12, 0x02}, {"JJ", 12, 0x04}, {"JI", 12, 0x08},
    {"JP", 13, 0x01}, {"JO", 13, 0x02}, {"JN", 13, 0x04}, {"JM", 13, 0x08},
    {"JT", 14, 0x01}, {"JS", 14, 0x02}, {"JR", 14, 0x04}, {"JQ", 14, 0x08},
    {"CD", 15, 0x02}, {"PD", 15, 0x04}, {"PP", 15, 0x08},
    {nullptr, 0, 0},
};

const StatusFlagEntry* FindStatusFlag(std::string_view text) {
    // Shorter text can match no name; longer text is matched on its first two characters only, so
    // "TOX" finds TO.
    if (text.size() < 2) return nullptr;
    for (const StatusFlagEntry* f = StatusFlagTable; f->name; ++f)
        if (text.substr(0, 2) == f->name) return f;
    return nullptr;
}

FlagState StatusFlagState(const StatusFlagEntry& flag, std::string_view reply) {
    // An index past the reply's end gives Missing: index 15 in a 10-character reply.
    if (flag.index < 0 || static_cast<size_t>(flag.index) >= reply.size()) return FlagState::Missing;
    const auto c = static_cast<unsigned char>(reply[static_cast<size_t>(flag.index)]);
    // A reply character of 'C' (0x43) against mask 0x02 gives Set; against 0x04 it gives Clear.
    return (c & flag.mask) == flag.mask ? FlagState::Set : FlagState::Clear;
}

}  // namespace ferrolyn
