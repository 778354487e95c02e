#pragma once
// A report's narrow texts (title, formats, literals) are printed by the
// controller in the code page of the report's character set.
#include <string>
#include <string_view>

namespace ferrolyn {

// Character sets in the order the options dialog lists them: 1252, 866,
// 1251, 1250, 1253.
constexpr int kReportCharacterSetCount = 5;
bool IsValidReportCharacterSet(int characterSet);

// UTF-8 to the character set's bytes; a character it lacks becomes '?'.
std::string ToReportNarrow(std::string_view text, int characterSet);
// The character set's bytes to UTF-8; a byte it leaves unassigned becomes '?'.
std::string FromReportNarrow(std::string_view bytes, int characterSet);

}  // namespace ferrolyn
