/*
 * Tests text for control bytes and renders them as names, treating DEL like the bytes below 0x20.
 */
#include "platform/ControlBytes.h"

namespace ferrolyn {

bool HasControlByte(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

std::string VisibleControlBytes(std::string_view text) {
    static constexpr const char* kNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                               "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                               "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                               "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    // Text without control bytes is returned unchanged.
    if (!HasControlByte(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A CR counts as a line end only before an LF; a lone CR is shown as "<CR>".
        const bool lineEnd = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if (lineEnd || c == '\t' || (c >= 0x20 && c != 0x7F)) {
            out += static_cast<char>(c);
        } else {
            out += '<';
            // DEL is named separately because the table covers only 0x00..0x1F.
            out += c == 0x7F ? "DEL" : kNames[c];
            out += '>';
        }
    }
    return out;
}

}  // namespace ferrolyn
