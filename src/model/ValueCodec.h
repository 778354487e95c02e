#pragma once
// Network addresses as parameter values hold them: the dotted text the
// edit dialog takes and shows, and the 32-bit number (first part in the
// high byte) that documents and older files store.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolyn {

// Strict dotted IPv4: four decimal numbers 0-255 and nothing else.
std::optional<std::array<uint8_t, 4>> ParseIPv4(std::string_view text);
std::string FormatIPv4(const std::array<uint8_t, 4>& address);
// "a.b.c.d" of a number whose high byte is a.
std::string FormatIPv4(uint32_t address);

}  // namespace ferrolyn
