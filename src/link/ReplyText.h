#pragma once
// Texts for the two kinds of link failure: the controller's refusal numbers
// ("NO" plus a number) and the status codes that a byte stream keeps.
#include <cstddef>
#include <string>

namespace ferrolyn {

// The controller's refusal texts, 110 rows in four ranges (0..42, 90..100,
// 0x8000..0x802F, 0xC000..0xC007); each range ends with its end-marker row.
extern const char* const ReplyTextTable[];
constexpr std::size_t kReplyTextRows = 110;

// Row of a refusal number, or -1 when the number has no row.
int ReplyTextRow(unsigned errorNumber);

// The text of a refusal number; numbers without a row get a text that names
// the number instead.
std::string ReplyTextFor(int errorNumber);

// Texts of the stream statuses 0..10.
extern const char* const CommStatusTexts[];
constexpr int kCommStatusCount = 11;

// The text of a stream status; a status outside 0..10 gets a text that names it.
std::string GetCommErrorText(int status);

}  // namespace ferrolyn
