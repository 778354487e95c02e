/*
 * Serialises one CEquation into a fixed 112-byte little-endian image and back, writing each field
 * at a fixed byte offset through small helpers. A second, longer block carries that image followed
 * by the line's UTF-8 text. Decoding rejects any image whose target, kinds, operators or operands
 * fall outside what a line holds. The plain block gives back only a comment prefix as text, while
 * the longer block restores the full text.
 */
#include "equations/EquationClip.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/Utf16.h"

namespace ferrolyn {

namespace {

// Byte offsets in the image; operands take 8 bytes per slot, kinds and operators 4.
constexpr std::size_t kTargetAt = 8;
constexpr std::size_t kIndexAt = 12;
constexpr std::size_t kDisabledAt = 16;
constexpr std::size_t kOperandsAt = 24;
constexpr std::size_t kKindsAt = 64;
constexpr std::size_t kOperatorsAt = 84;

void PutU32(EquationClipImage& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads bytes at through at+3, least significant first: 01 00 00 00 gives 1, and 00 01 00 00 gives
// 256.
std::uint32_t GetU32(const std::uint8_t* b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// The double's bit pattern goes out as two 32-bit halves, low half first, so all eight bytes are
// little-endian.
void PutF64(EquationClipImage& b, std::size_t at, double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(b, at, static_cast<std::uint32_t>(bits));
    PutU32(b, at + 4, static_cast<std::uint32_t>(bits >> 32));
}

double GetF64(const std::uint8_t* b, std::size_t at) {
    const std::uint64_t bits = GetU32(b, at) | (static_cast<std::uint64_t>(GetU32(b, at + 4)) << 32);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

EquationClipImage EncodeEquationClip(const CEquation& line) {
    // Zero-initialised, so every byte that no field writes stays zero.
    EquationClipImage b{};
    PutU32(b, kTargetAt, static_cast<std::uint32_t>(line.target));
    const auto index = static_cast<std::uint16_t>(line.index);
    b[kIndexAt] = static_cast<std::uint8_t>(index);
    b[kIndexAt + 1] = static_cast<std::uint8_t>(index >> 8);
    PutU32(b, kDisabledAt, static_cast<std::uint32_t>(line.disabled));
    for (std::size_t i = 0; i < kEquationSlots; ++i) {
        PutF64(b, kOperandsAt + 8 * i, line.operand[i]);
        PutU32(b, kKindsAt + 4 * i, static_cast<std::uint32_t>(line.kind[i]));
        PutU32(b, kOperatorsAt + 4 * i, static_cast<std::uint32_t>(line.op[i]));
    }
    return b;
}

std::optional<CEquation> DecodeEquationClip(const std::uint8_t* data, std::size_t size) {
    if (!data || size < kEquationClipSize) return std::nullopt;
    CEquation line;
    line.target = static_cast<std::int32_t>(GetU32(data, kTargetAt));
    if (line.target < 0 || line.target >= kTargetCount) return std::nullopt;
    // The two bytes go back into a signed 16-bit value, so FF FF reads as -1.
    line.index = static_cast<std::int16_t>(data[kIndexAt] | (data[kIndexAt + 1] << 8));
    line.disabled = static_cast<std::int32_t>(GetU32(data, kDisabledAt));
    for (std::size_t i = 0; i < kEquationSlots; ++i) {
        line.operand[i] = GetF64(data, kOperandsAt + 8 * i);
        line.kind[i] = static_cast<std::int32_t>(GetU32(data, kKindsAt + 4 * i));
        line.op[i] = static_cast<std::int32_t>(GetU32(data, kOperatorsAt + 4 * i));
        // No copied line holds an infinite or undefined operand; the
        // compiler and the texts would turn one into garbage.
        if (!std::isfinite(line.operand[i])) return std::nullopt;
        if (line.kind[i] < 0 || line.kind[i] >= kOperandKindCount) return std::nullopt;
        // An operator slot may hold only its low eight bits and kNotFlag, and the token it names
        // must be below kTokenCount.
        if ((line.op[i] & ~(kNotFlag | 0xFF)) != 0 || line.Token(static_cast<int>(i)) >= kTokenCount)
            return std::nullopt;
    }
    // The plain block carries no text, so a comment line gets just kCommentPrefix and any other
    // line an empty text.
    line.displayText = line.IsComment() ? std::string(kCommentPrefix) : std::string();
    return line;
}

std::vector<std::uint8_t> EncodeEquationLineClip(const CEquation& line) {
    const EquationClipImage block = EncodeEquationClip(line);
    std::vector<std::uint8_t> out(kEquationClipSize + line.displayText.size());
    std::memcpy(out.data(), block.data(), kEquationClipSize);
    if (!line.displayText.empty())
        std::memcpy(out.data() + kEquationClipSize, line.displayText.data(), line.displayText.size());
    return out;
}

std::optional<CEquation> DecodeEquationLineClip(const std::uint8_t* data, std::size_t size) {
    // The size check comes first so the subtraction cannot wrap; the text part may be empty.
    if (!data || size < kEquationClipSize || size - kEquationClipSize > kMaxEquationClipText) return std::nullopt;
    // Only the first 112 bytes go to the plain decoder; the rest replaces the display text it set.
    std::optional<CEquation> line = DecodeEquationClip(data, kEquationClipSize);
    if (!line) return std::nullopt;
    line->displayText = ValidUtf8(
        std::string_view(reinterpret_cast<const char*>(data + kEquationClipSize), size - kEquationClipSize));
    return line;
}

}  // namespace ferrolyn
