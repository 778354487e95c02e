// The previous generation's driver database text (".3DB"), imported into
// a driver database document and saved as such.
#include "FuzzTargets.h"

#include "driverdb/DriverDbFile.h"
#include "base/Messages.h"

namespace ferrolyn::fuzz {

namespace {

// A save refuses a PIN or HID number only when the integer column would
// store another number ("1e3", "+12", twenty digits): a run of digits that
// fits, or one with zeros in front, is kept as it is.
bool MayBeRefused(const std::string& text) {
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    return !(digits && (text.size() <= 18 || text[0] == '0'));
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
        // A refusal names the card and a number the column would have changed.
        for (const std::string& text : said.Texts())
            for (const CardRecord& card : cards)
                for (const auto& [name, value] : {std::pair{"PIN", &card.pin}, std::pair{"HID number", &card.hidNum}})
                    if (text.find("The card " + card.idNumber + " could not be written: its " + name + " " + *value +
                                  " cannot be stored in the file's integer column") != std::string::npos &&
                        MayBeRefused(*value))
                        return;
        return Broken("3db", "the imported cards cannot be saved: " +
                                 (said.Texts().empty() ? std::string() : said.Texts().front()));
    }
    std::vector<CardRecord> read;
    std::string error;
    if (!LoadDriverDb(path, read, error)) return Broken("3db", "the saved cards are refused: " + error);
    if (read.size() != cards.size()) return Broken("3db", "the saved file holds another number of cards");
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (!(cards[i] == read[i]))
            return Broken("3db", "card " + std::to_string(i + 1) + " '" + cards[i].ToText() + "' reads back as '" +
                                     read[i].ToText() + "'");
}

std::vector<Bytes> Db3Seeds() {
    return {ToBytes("ABC123,John,Smith,,1234,4660\r\n1A2B,Ann,,North,0042,7\r\n"),
            ToBytes("7F00,a,b,c,123,5\n\xe9t\xe9,x,,,,\n"),
            // Numbers the integer columns would store as other numbers.
            ToBytes("C1,,,,1e3,9999999999999999999\r\nC2,,,,+12,18446744073709551615\r\n"),
            ToBytes("C3,,,,42.5,9223372036854775807\r\n"),
            // Zeros in front are digits of the PIN and of the HID number.
            ToBytes("C4,,,,00042,0042\r\nC5,,,,0000,00\r\n")};
}

}  // namespace ferrolyn::fuzz
