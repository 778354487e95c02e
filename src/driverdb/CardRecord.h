#pragma once
// One ID card of a driver database: what the card reader delivers, the HID
// number derived from it, the driver's PIN and three free fields.
#include <string>
#include <string_view>

namespace ferrolyn {

struct CardRecord {
    std::string idNumber;  // raw card data, hexadecimal digits
    std::string hidNum;    // HID card number in decimal
    std::string pin;       // four decimal digits
    std::string field1;
    std::string field2;
    std::string field3;

    // The six fields joined by commas, in the order above.
    std::string ToText() const;
    // Splits at every comma into the six fields in order; an empty piece
    // leaves its field empty without shifting the others, pieces past the
    // sixth are ignored and fields without a piece stay empty.
    static CardRecord FromText(std::string_view text);

    bool operator==(const CardRecord&) const = default;
};

// A PIN of fewer than four characters is right-aligned in four and every
// blank then becomes '0' ("7" gives "0007", "" gives "0000"); a longer PIN
// is kept as it is.
std::string NormalisePin(std::string_view pin);

}  // namespace ferrolyn
