#pragma once
// The raw card data of a 26-bit HID card as nine upper-case hexadecimal
// digits: header (a fixed 1 bit and the parity bit), facility code and card
// number. The parity counts the facility code's eight bits and the card
// number's top four.
#include <string>
#include <string_view>

namespace ferrolyn {

struct HidCardData {
    int facility = 0;
    int card = 0;
    int header = 2;
};

// 3 when the facility code and bits 12 to 15 of the card number hold an
// odd number of 1 bits together, else 2.
int HidHeader(int facility, int card);

// Header, facility code and card number as "%03X%02X%04X".
std::string EncodeCardData(int facility, int card);

// Facility code from characters 3 and 4, card number from character 5 on,
// each read as hexadecimal (leading blanks skipped, stopping at the first
// other character, 0 without a digit, at most 2147483647); the first three
// characters are not read and the header is computed.
HidCardData DecodeCardData(std::string_view data);

// A typed facility code or card number: empty, with value set, for a whole
// number from 0 to maximum (blanks around it allowed); otherwise the text to
// show. A number is never cut to fit: the user decides what it should be.
std::string CheckHidField(std::string_view text, int maximum, int& value);

}  // namespace ferrolyn
