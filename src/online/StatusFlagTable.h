#pragma once
// The controller's status flags in the reply to "EQ": each a two-letter name,
// the index of a reply character and a bit of that character. A flag is set
// when the character holds every bit of its mask.
#include <string>
#include <string_view>

namespace ferrolyn {

struct StatusFlagEntry {
    const char* name;  // null marks the end of the table
    int index;
    unsigned mask;
};

// 63 flags in reply order, then the end marker.
extern const StatusFlagEntry StatusFlagTable[];
constexpr int kStatusFlagCount = 63;

// The entry whose name equals the first two characters of `text` (case
// matters), or null.
const StatusFlagEntry* FindStatusFlag(std::string_view text);

// The flag's state in an "EQ" reply; empty when the reply is too short to
// hold the flag's character.
enum class FlagState { Clear, Set, Missing };
FlagState StatusFlagState(const StatusFlagEntry& flag, std::string_view reply);

}  // namespace ferrolyn
