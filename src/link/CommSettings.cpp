/*
 * Converts a serial port's settings to and from positions in two choice lists, baud rates and data
 * formats, and writes the settings as one short text such as "9600,E,7,1".
 */
#include "link/CommSettings.h"

#include <cstdio>

#include "platform/NumberParse.h"

namespace ferrolyn {

const std::array<const char*, 5> SerialBaudChoices{"9600", "19200", "38400", "57600", "115200"};
const std::array<const char*, 7> SerialFormatChoices{"7 Bits None", "7 Bits Odd ",  "7 Bits Even",
                                                     "8 Bits None", "8 Bits Odd ",  "8 Bits Even",
                                                     "8 Bits None (2 stop bits)"};

int BaudIndexFor(const PortState& state) {
    switch (state.BaudRate) {
    case 9600: return 0;
    case 19200: return 1;
    case 38400: return 2;
    case 57600: return 3;
    case 115200: return 4;
    // A rate not in the list selects 38400; 4800, for example, gives 2.
    default: return 2;
    }
}

int FormatIndexFor(const PortState& state) {
    // Formats 0..2 are 7 bits and 3..5 are 8 bits, each as None, Odd, Even: 8 bits with even
    // parity gives 3 + 2 = 5.
    int index = state.ByteSize == 8 ? 3 : 0;
    if (state.Parity == ODDPARITY) index += 1;
    else if (state.Parity == EVENPARITY) index += 2;
    // Only 8 bits without parity has an entry of its own for two stop bits; any other format with
    // two stop bits shows as its one-stop entry.
    if (index == 3 && state.StopBits == TWOSTOPBITS) index = 6;
    return index;
}

void ApplyCommChoices(PortState& state, const std::string& baudText, int formatIndex) {
    const char* begin = baudText.data();
    const char* end = begin + baudText.size();
    while (begin != end && *begin == ' ') ++begin;
    int base = 10;
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        base = 16;
        begin += 2;
    } else if (end - begin > 1 && begin[0] == '0') {
        base = 8;
    }
    const uint32_t rate = ParseLeadingNumber<uint32_t>(std::string_view(begin, end), {.base = base}).value_or(0);
    // Text that yields no number, or 0, keeps the port's current rate.
    if (rate > 0) state.BaudRate = rate;
    // Index 6 is above 2 as well, so it gets 8 bits.
    state.ByteSize = formatIndex > 2 ? 8 : 7;
    if (formatIndex == 2 || formatIndex == 5) state.Parity = EVENPARITY;
    else if (formatIndex == 1 || formatIndex == 4) state.Parity = ODDPARITY;
    else state.Parity = NOPARITY;
    state.StopBits = formatIndex == 6 ? TWOSTOPBITS : ONESTOPBIT;
}

std::string CommSettingsText(const PortState& state) {
    static const char kLetters[] = "NOEMS";
    // Parity values below 5 pick a letter by position in kLetters; any higher value shows as N.
    const char letter = state.Parity < 5 ? kLetters[state.Parity] : 'N';
    const double stop = state.StopBits == ONESTOPBIT ? 1.0 : state.StopBits == ONE5STOPBITS ? 1.5 : 2.0;
    char text[64];
    std::snprintf(text, sizeof text, "%d,%c,%d,%.f", static_cast<int>(state.BaudRate), letter,
                  static_cast<int>(state.ByteSize), stop);
    return text;
}

}  // namespace ferrolyn
