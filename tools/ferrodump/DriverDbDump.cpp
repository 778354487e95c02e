// .3DB: the previous generation's driver database, cards as the import reads them.
#include <ostream>
#include <string>

#include "Dump.h"
#include "driverdb/DriverDbFile.h"

namespace ferrodump {

void DumpDriverDb3db(const DumpInput& input) {
    const std::string bytes(input.bytes.begin(), input.bytes.end());
    const std::vector<ferrolyn::CardRecord> cards = ferrolyn::Import3db(bytes);
    input.out << "cards: " << cards.size() << "\n";
    size_t n = 0;
    for (const ferrolyn::CardRecord& c : cards) {
        input.out << "card " << ++n << ": id \"" << c.idNumber << "\" hid \"" << c.hidNum << "\" pin \"" << c.pin
                  << "\" field1 \"" << c.field1 << "\" field2 \"" << c.field2 << "\" field3 \"" << c.field3 << "\"\n";
    }
}

}  // namespace ferrodump
