#pragma once
// The checks of the card edit dialog. Each returns the text to show, or an
// empty text when the value is accepted.
#include <string>
#include <string_view>

namespace ferrolyn {

// Hexadecimal digits after any leading blanks.
std::string CheckCardData(std::string_view text);
// One to four decimal digits after any leading blanks; pin receives the value.
std::string CheckPin(std::string_view text, int& pin);
// The clipboard block separates fields with ',' and cards with '|', so a
// field holding either could not be copied back intact.
std::string CheckFreeField(std::string_view text);
// The dialog's five texts joined must fit the card reader's record.
std::string CheckRecordLength(std::string_view cardData, std::string_view pin, std::string_view field1,
                              std::string_view field2, std::string_view field3);

// The PIN of a card as a number for the edit dialog: leading blanks, a sign
// and the digits up to the first other character, held within an int.
int PinNumber(std::string_view pin);
// "%04d" of a PIN number.
std::string FormatPin(int pin);

// UTF-16 units the joined record may hold.
constexpr size_t kMaxRecordUnits = 127;

}  // namespace ferrolyn
