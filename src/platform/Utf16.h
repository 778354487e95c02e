#pragma once
// UTF-8, held everywhere in the program, and the UTF-16 that clipboard
// formats and stored files carry. Malformed input never stops a conversion:
// each bad UTF-8 byte and each unpaired surrogate becomes U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace ferrolyn {

// Decodes the code point at i and moves i past it; a bad sequence gives
// U+FFFD and consumes one byte.
char32_t NextCodePoint(std::string_view text, size_t& i);
void AppendUtf8(std::string& out, char32_t codePoint);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// The text with every malformed sequence replaced by U+FFFD, so that bytes
// from a file or a database are safe to show and to convert.
std::string ValidUtf8(std::string_view text);
// UTF-16 code units of a UTF-8 text (a bad byte counts as one unit).
size_t Utf16Length(std::string_view text);

}  // namespace ferrolyn
