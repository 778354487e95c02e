#pragma once
// The clipboard block that carries one equation line between documents:
// 112 bytes, little-endian, in the layout the Windows tool offers under the
// same format name, so lines move between both. The comment text is not part
// of the block: a second format of our own carries the block followed by the
// line's text, so that a copied comment keeps its words.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "equations/EquationLine.h"

namespace ferrolyn {

constexpr const char* kEquationClipFormatName = "FerrolynEquationItem";
constexpr std::size_t kEquationClipSize = 112;
constexpr const char* kEquationLineClipFormatName = "FerrolynEquationLine";
// The longest line text the second format carries; a longer one is no copy
// of ours.
constexpr std::size_t kMaxEquationClipText = 65536;

using EquationClipImage = std::array<std::uint8_t, kEquationClipSize>;

// The line's target, index, disabled flag, operands, kinds and operator
// slots; every other byte is zero.
EquationClipImage EncodeEquationClip(const CEquation& line);

// A new line from the first 112 bytes of a block. Nothing when the block is
// shorter, or when its target, a kind, an operator slot or an operand value
// lies outside what a line can hold: the clipboard may hold anything under
// the format's name. A comment comes back with an empty text.
std::optional<CEquation> DecodeEquationClip(const std::uint8_t* data, std::size_t size);

// The second format: the block, then the line's display text in UTF-8.
std::vector<std::uint8_t> EncodeEquationLineClip(const CEquation& line);
// The line with its text; nothing when the block is refused or the text is
// longer than kMaxEquationClipText. Malformed UTF-8 becomes U+FFFD.
std::optional<CEquation> DecodeEquationLineClip(const std::uint8_t* data, std::size_t size);

}  // namespace ferrolyn
