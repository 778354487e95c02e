#pragma once
// The clipboard block that carries one equation line between documents:
// 112 bytes, little-endian, in the layout the Windows tool offers under the
// same format name, so lines move between both. The comment text is not part
// of the block.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "equations/EquationLine.h"

namespace ferrolyn {

constexpr const char* kEquationClipFormatName = "FerrolynEquationItem";
constexpr std::size_t kEquationClipSize = 112;

using EquationClipImage = std::array<std::uint8_t, kEquationClipSize>;

// The line's target, index, disabled flag, operands, kinds and operator
// slots; every other byte is zero.
EquationClipImage EncodeEquationClip(const CEquation& line);

// A new line from the first 112 bytes of a block. Nothing when the block is
// shorter, or when its target, a kind, an operator slot or an operand value
// lies outside what a line can hold: the clipboard may hold anything under
// the format's name. A comment comes back with an empty text.
std::optional<CEquation> DecodeEquationClip(const std::uint8_t* data, std::size_t size);

}  // namespace ferrolyn
