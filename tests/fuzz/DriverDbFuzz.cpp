// The previous generation's driver database text (".3DB"), imported into
// a driver database document and saved as such.
#include "FuzzTargets.h"

#include "driverdb/DriverDbFile.h"
#include "platform/NumberParse.h"

namespace ferrolyn::fuzz {

namespace {

// The database keeps these two columns as numbers: "0042", "+42", "42.0"
// and "42\r" are all 42 there.
bool SameNumberField(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const NumberSyntax syntax{.blanks = NumberSyntax::Blanks::Any, .plus = true};
    const auto x = ParseNumber<double>(a, syntax);
    const auto y = ParseNumber<double>(b, syntax);
    return x && y && *x == *y;
}

bool SameCard(const CardRecord& a, const CardRecord& b) {
    return a.idNumber == b.idNumber && a.field1 == b.field1 && a.field2 == b.field2 && a.field3 == b.field3 &&
           SameNumberField(a.pin, b.pin) && SameNumberField(a.hidNum, b.hidNum);
}

}  // namespace

void Run3db(const std::uint8_t* data, std::size_t size) {
    QuietMessages();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (Count3dbLines(text) > kMaxFileCards) return;
    const std::vector<CardRecord> cards = Import3db(text);
    if (cards.empty()) return;
    FileServices services;
    services.templatePath = std::string(FERROLYN_BINARY_DIR) + "/Default_DriverDB.dat";
    const std::string path = ScratchFile("cards.tw4ddb");
    if (!SaveDriverDb(cards, path, services)) return Broken("3db", "the imported cards cannot be saved");
    std::vector<CardRecord> read;
    std::string error;
    if (!LoadDriverDb(path, read, error)) return Broken("3db", "the saved cards are refused: " + error);
    if (read.size() != cards.size()) return Broken("3db", "the saved file holds another number of cards");
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (!SameCard(cards[i], read[i]))
            return Broken("3db", "card " + std::to_string(i + 1) + " '" + cards[i].ToText() + "' reads back as '" +
                                     read[i].ToText() + "'");
}

std::vector<Bytes> Db3Seeds() {
    return {ToBytes("ABC123,John,Smith,,1234,4660\r\n1A2B,Ann,,North,0042,7\r\n"),
            ToBytes("7F00,a,b,c,123,5\n\xe9t\xe9,x,,,,\n")};
}

}  // namespace ferrolyn::fuzz
