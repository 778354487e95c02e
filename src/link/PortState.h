#pragma once
// The settings of a serial port, numbered as the Windows port-state record
// numbers them, because the settings texts and stored files use that
// numbering: parity 0..4 = none, odd, even, mark, space; stop bits 0, 1, 2 =
// one, one and a half, two.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolyn {

enum : uint8_t { NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4 };
enum : uint8_t { ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2 };

struct PortState {
    uint32_t BaudRate = 38400;
    uint8_t ByteSize = 8;
    uint8_t Parity = NOPARITY;
    uint8_t StopBits = ONESTOPBIT;

    bool operator==(const PortState&) const = default;
};

// Settings text of a port that has none stored.
inline constexpr std::string_view kDefaultCommSettings = "38400,N,8,1";

// Reads a settings text "baud,parity,data,stop" such as "38400,N,8,1" or
// "9600,e,7,1.5" (blanks around the fields are allowed). Data bits 5..8;
// stop bits 1, 1.5 or 2. Nothing on a malformed text.
std::optional<PortState> ParseCommSettings(std::string_view text);

// The settings text of a state, "38400,N,8,1".
std::string FormatCommSettings(const PortState& state);

// "N", "O", "E", "M", "S" by parity code; '?' for a code outside 0..4.
char ParityLetter(uint8_t parity);

}  // namespace ferrolyn
