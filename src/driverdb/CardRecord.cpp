/*
 * Converts a card to and from its comma text and pads short PINs.
 */
#include "driverdb/CardRecord.h"

#include <algorithm>

#include "platform/Utf16.h"

namespace ferrolyn {

std::string CardRecord::ToText() const {
    std::string text;
    // Five commas join the six fields, so this reservation is the exact byte length.
    text.reserve(idNumber.size() + hidNum.size() + pin.size() + field1.size() + field2.size() + field3.size() + 5);
    for (const std::string* f : {&idNumber, &hidNum, &pin, &field1, &field2, &field3}) {
        if (f != &idNumber) text += ',';
        text += *f;
    }
    return text;
}

CardRecord CardRecord::FromText(std::string_view text) {
    CardRecord card;
    std::string* fields[] = {&card.idNumber, &card.hidNum, &card.pin, &card.field1, &card.field2, &card.field3};
    size_t start = 0;
    for (std::string* field : fields) {
        const size_t comma = text.find(',', start);
        // With no further comma the piece runs to the end and the loop stops, so "A,B" fills
        // idNumber and hidNum and leaves the rest empty.
        field->assign(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return card;
}

std::string NormalisePin(std::string_view pin) {
    // The length is counted in UTF-16 units, not UTF-8 bytes, so "é" counts as one and gets three
    // zeros.
    const size_t units = Utf16Length(pin);
    if (units >= 4) return std::string(pin);
    std::string out(4 - units, '0');
    out += pin;
    // Blanks are replaced only in the padded case: " 7" becomes "00 7" and then "0007", while a
    // longer PIN keeps its blanks.
    std::replace(out.begin(), out.end(), ' ', '0');
    return out;
}

}  // namespace ferrolyn
