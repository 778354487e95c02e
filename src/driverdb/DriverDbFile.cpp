#include "driverdb/DriverDbFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <filesystem>
#include <iterator>
#include <memory>
#include <tuple>

#include "model/CDbSQLite.h"
#include "model/FileBounds.h"
#include "model/LoadNotes.h"
#include "model/StoredValue.h"
#include "model/TemplateSave.h"
#include "platform/Cp1252.h"
#include "platform/FileBytes.h"
#include "platform/NumberParse.h"
#include "platform/TempFile.h"
#include "platform/Utf16.h"
#include "base/Messages.h"
#include "base/Startup.h"

namespace ferrolyn {

namespace {


// The next field from pos up to the next comma or the line's end; pos moves
// past that comma (to the end when there is none).
std::string_view TakeField(std::string_view line, size_t& pos) {
    const size_t comma = line.find(',', pos);
    const size_t end = comma == std::string_view::npos ? line.size() : comma;
    std::string_view field = line.substr(pos, end - pos);
    pos = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
    return field;
}

bool ParseLine(std::string_view line, CardRecord& card) {
    size_t pos = line.find_first_not_of(',');
    if (pos == std::string_view::npos) return false;
    std::string_view fields[6];
    fields[0] = TakeField(line, pos);
    for (int k = 1; k < 6; ++k) {
        if (pos < line.size() && line[pos] != ',') {
            fields[k] = TakeField(line, pos);
        } else {
            ++pos;
        }
    }
    card.idNumber = Cp1252ToUtf8(fields[0]);
    card.field1 = Cp1252ToUtf8(fields[1]);
    card.field2 = Cp1252ToUtf8(fields[2]);
    card.field3 = Cp1252ToUtf8(fields[3]);
    card.pin = NormalisePin(Cp1252ToUtf8(fields[4]));
    card.hidNum = Cp1252ToUtf8(fields[5]);
    return true;
}

// Decimal digits that fit: stored as a number, as the columns' integer
// affinity would store them anyway.
bool AsInteger(const std::string& text, int64_t& value) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = ParseNumber<int64_t>(text).value_or(0);
    return true;
}

// Digits that fit are stored as the number the integer column makes of
// them, when that number reads back as the same digits (a PIN of four with
// zeros in front comes back padded). Digits whose zeros in front the number
// would lose ("00042", a HID "0042") go in as their bytes, which the column
// keeps and a read gives back as the same text. Any other text must read
// back as itself: '1e3' or '+12' would become another PIN and 20 digits a
// rounded real, so such a card is refused instead.
bool BindCardNumber(CSqlStatement& st, int index, const std::string& text, bool pin) {
    int64_t value = 0;
    if (AsInteger(text, value)) {
        const std::string back = std::to_string(value);
        if (pin ? NormalisePin(back) == NormalisePin(text) : back == text) return st.BindInt64(index, value);
    }
    if (!text.empty() && text[0] == '0' && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return st.BindBlob(index, text);
    return BindKeptValue(st, index, text, Affinity::kInteger, KeepText::kSameText);
}

// A field as the file holds it, into out (whose buffer is reused): NULL
// reads empty, a number as its decimal text, a real number with every digit
// it has (SQLite's own text keeps only fifteen) and an infinite one as
// SQLite writes it: as the save writes it back. Bytes that are not UTF-8
// are mended.
void ReadField(CSqlStatement& st, int column, std::string& out) {
    const StoredColumn value = st.GetStored(column);
    switch (value.kind) {
    case ColumnKind::kInteger: {
        char digits[24];
        out.assign(digits, std::to_chars(digits, digits + sizeof digits, value.integer).ptr);
        return;
    }
    case ColumnKind::kText:
    case ColumnKind::kBlob:
        // Most fields are ASCII, which needs no mending.
        for (const char c : value.text) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                out = ValidUtf8(value.text);
                return;
            }
        }
        out.assign(value.text);
        return;
    default:
        out = StoredText(value);
        return;
    }
}

// The PIN rule pads a short run of digits; anything else (a sign, a point,
// a letter) would be padded into another number, so it stays as read.
bool IsPaddablePin(std::string_view pin) {
    return std::all_of(pin.begin(), pin.end(), [](char c) { return (c >= '0' && c <= '9') || c == ' '; });
}

}  // namespace

std::string DriverDbTemplatePath() { return TemplateOpenPath(kDriverTemplateName); }

size_t Count3dbLines(std::string_view bytes) {
    size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    if (!bytes.empty() && bytes.back() != '\n') ++lines;
    return lines;
}

std::vector<CardRecord> Import3db(std::string_view bytes) {
    std::vector<CardRecord> cards;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        CardRecord card;
        if (ParseLine(line, card)) cards.push_back(std::move(card));
        start = end + 1;
    }
    return cards;
}

bool Import3dbFile(const std::string& path, std::vector<CardRecord>& cards, std::string& error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    switch (ReadFileBytes(path, kMax3dbBytes, bytes, &reason)) {
    case FileRead::kOk:
        break;
    case FileRead::kCannotOpen: {
        std::error_code missing;
        error = std::filesystem::exists(path, missing) ? "Could not read " + reason : path + " not found.";
        return false;
    }
    case FileRead::kNotRegular:
        error = path + " is not a regular file.";
        return false;
    case FileRead::kTooLarge:
        error = path + " is larger than " + std::to_string(kMax3dbBytes >> 20) + " MB; a driver database file is smaller.";
        return false;
    case FileRead::kReadError:
        error = "Could not read " + reason;
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Counted before any card is made: each costs far more than its line.
    if (Count3dbLines(text) > kMaxFileCards) {
        error = path + " has more than " + std::to_string(kMaxFileCards) + " lines; a driver database holds at most " +
                std::to_string(kMaxFileCards) + " cards.";
        return false;
    }
    std::vector<CardRecord> read = Import3db(text);
    cards.insert(cards.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    return true;
}

bool LoadDriverDb(const std::string& path, std::vector<CardRecord>& cards, std::string& error, LoadNotes* notes) {
    const std::string invalid = InvalidFileText(path);
    if (!IsRegularFile(path)) {
        error = path + " not found.";
        return false;
    }
    CDbSQLite db;
    if (!db.OpenReadOnly(path)) {
        error = OpenFailureText(db);
        return false;
    }
    std::vector<CardRecord> read;
    try {
        // A damaged page reads as fewer cards without an error.
        RequireIntactFile(db);
        RequireOrdinaryTable(db, "card_reader");
        const std::set<std::string> names = ColumnNamesOf(db, "card_reader");
        // No card table at all: no driver database.
        if (names.empty()) {
            error = invalid;
            return false;
        }
        static const char* const kColumns[] = {"id_number", "hid_num", "pin", "field_1", "field_2", "field_3"};
        for (const char* column : kColumns) RequireColumn(names, "card_reader", column);
        // Read by name, in the order the cards were stored.
        auto st = PrepareInStoredOrder(
            db, "SELECT id_number, hid_num, pin, field_1, field_2, field_3 FROM card_reader", "");
        RowLimit limit("card_reader", static_cast<long long>(kMaxFileCards));
        int row = 0;
        while (st->NextRow()) {
            limit.Count();
            ++row;
            CardRecord& card = read.emplace_back();
            ReadField(*st, 0, card.idNumber);
            ReadField(*st, 1, card.hidNum);
            ReadField(*st, 2, card.pin);
            if (!IsPaddablePin(card.pin)) {
                if (notes)
                    notes->Add(std::to_string(row), "card_reader row " + std::to_string(row) + " (card " +
                                                        card.idNumber + "): the PIN " + card.pin +
                                                        " is not a number of decimal digits; it is kept as it is.");
            } else if (card.pin.size() < 4) {
                card.pin = NormalisePin(card.pin);
            }
            ReadField(*st, 3, card.field1);
            ReadField(*st, 4, card.field2);
            ReadField(*st, 5, card.field3);
        }
    } catch (const std::exception&) {
        // A damaged file: keep nothing rather than part.
        error = ReadFailureText(path);
        return false;
    }
    cards = std::move(read);
    return true;
}

bool SaveDriverDb(const std::vector<CardRecord>& cards, const std::string& path, const FileServices& services) {
    const SaveMessages shown{[](const std::string& text) { ShowMessage(text); }};
    return SaveIntoTemplateCopy("The driver database", path, services, shown, [&](CDbSQLite& db, std::string& error) {
        auto insert = db.CreateStatement(
            "INSERT INTO card_reader (id_number, hid_num, pin, field_1, field_2, field_3) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        for (const CardRecord& card : cards) {
            insert->Reset();
            // The cards outlive the statement: no copy of each text.
            insert->BindUnowned(1, card.idNumber);
            for (const auto& [index, name, text] : {std::tuple{2, "HID number", &card.hidNum},
                                                    std::tuple{3, "PIN", &card.pin}}) {
                if (!BindCardNumber(*insert, index, *text, index == 3)) {
                    error = "The card " + card.idNumber + " could not be written: its " + name + " " + *text +
                            " cannot be stored in the file's integer column without a change.";
                    return false;
                }
            }
            insert->BindUnowned(4, card.field1);
            insert->BindUnowned(5, card.field2);
            insert->BindUnowned(6, card.field3);
            if (!RunSaveStatement(*insert, &services)) {
                error = "The card " + card.idNumber + " could not be written: " + db.LastErrorText();
                return false;
            }
        }
        return true;
    });
}

}  // namespace ferrolyn
