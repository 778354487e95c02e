// The previous generation's driver database text (".3DB"), imported into
// a driver database document and saved as such.
#include "FuzzTargets.h"

#include "driverdb/DriverDbFile.h"
#include "platform/NumberParse.h"
#include "base/Messages.h"

namespace ferrolyn::fuzz {

namespace {

// The database keeps these two columns as integers: a run of decimal
// digits reads back as its integer (a PIN padded to four digits), the zeros
// in front lost. Anything else must read back exactly as it was; a number
// the column would change refuses the save instead.
std::string ExpectedNumberField(const std::string& text, bool pin) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return text;
    const std::string number = std::to_string(ParseNumber<int64_t>(text).value_or(-1));
    return pin ? NormalisePin(number) : number;
}

bool SameCard(const CardRecord& a, const CardRecord& b) {
    return a.idNumber == b.idNumber && a.field1 == b.field1 && a.field2 == b.field2 && a.field3 == b.field3 &&
           ExpectedNumberField(a.pin, true) == b.pin && ExpectedNumberField(a.hidNum, false) == b.hidNum;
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
    RecordingMessageBackend said;
    const ScopedMessageBackend scope(&said);
    if (!SaveDriverDb(cards, path, services)) {
        // A refusal that names the card and the number it would have changed.
        for (const std::string& text : said.Texts())
            if (text.find("cannot be stored in the file's integer column") != std::string::npos) return;
        return Broken("3db", "the imported cards cannot be saved");
    }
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
            ToBytes("7F00,a,b,c,123,5\n\xe9t\xe9,x,,,,\n"),
            // Numbers the integer columns would store as other numbers.
            ToBytes("C1,,,,1e3,9999999999999999999\r\nC2,,,,+12,18446744073709551615\r\n"),
            ToBytes("C3,,,,42.5,9223372036854775807\r\n")};
}

}  // namespace ferrolyn::fuzz
