/*
 * Moves card records to and from a clipboard block. CopyCards joins the selected cards' texts with
 * '|' after a count of their UTF-16 units and stores the result as little-endian UTF-16 ending in
 * a zero unit. DecodeCardBlock reverses this. PasteCards merges the decoded records into the list
 * by ID number, skipping identical cards and asking before replacing a differing one.
 */
#include "driverdb/CardClipboard.h"

#include <algorithm>

#include "platform/Utf16.h"

namespace ferrolyn {

namespace {

bool HoldsSeparator(const CardRecord& c) {
    // All six texts are checked, since a ',' or '|' in any of them would split the record when
    // read back.
    for (const std::string* f : {&c.idNumber, &c.hidNum, &c.pin, &c.field1, &c.field2, &c.field3})
        if (f->find_first_of(",|") != std::string::npos) return true;
    return false;
}

}  // namespace

CardCopyResult CopyCards(const std::vector<CardRecord>& cards, std::vector<size_t> rows) {
    CardCopyResult result;
    // Sorting and de-duplicating puts the records in list order and copies a row selected twice
    // only once; rows past the end of the list are skipped.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::string records;
    bool any = false;
    for (size_t row : rows) {
        if (row >= cards.size()) continue;
        if (HoldsSeparator(cards[row])) {
            result.error = "A selected card holds ',' or '|' and cannot be copied.";
            return result;
        }
        if (any) records += '|';
        records += cards[row].ToText();
        any = true;
    }
    // When no row is valid, both the block and the error stay empty.
    if (!any) return result;
    // The prefix counts the UTF-16 units of the joined records, so the records "A" and "BC" give
    // "4|A|BC".
    const std::u16string text = Utf8ToUtf16(std::to_string(Utf16Length(records)) + "|" + records);
    // Two bytes per unit, low byte first, plus two zero bytes as the terminator.
    result.block.resize(2 * text.size() + 2, 0);
    for (size_t k = 0; k < text.size(); ++k) {
        result.block[2 * k] = static_cast<uint8_t>(text[k]);
        result.block[2 * k + 1] = static_cast<uint8_t>(text[k] >> 8);
    }
    return result;
}

std::vector<std::string> DecodeCardBlock(const uint8_t* data, size_t size) {
    std::vector<std::string> records;
    if (!data) return records;
    std::u16string text;
    // Pairs are read until a zero unit or the end of the data; an odd trailing byte is ignored.
    for (size_t at = 0; at + 1 < size; at += 2) {
        const char16_t u = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        if (u == 0) break;
        text.push_back(u);
    }
    const size_t bar = text.find(u'|');
    // A digit count must come before the first '|'.
    if (bar == 0 || bar == std::u16string::npos) return records;
    size_t declared = 0;
    for (size_t k = 0; k < bar; ++k) {
        if (text[k] < u'0' || text[k] > u'9') return records;
        // Clamping the count to the text size keeps it from overflowing.
        declared = std::min<size_t>(declared * 10 + (text[k] - u'0'), text.size());
    }
    // For "4|A|BC", bar is 1 and limit is 6, which yields "A" and then "BC".
    const size_t limit = std::min(text.size(), bar + 1 + declared);
    size_t start = bar + 1;
    while (start < limit) {
        size_t end = text.find(u'|', start);
        if (end == std::u16string::npos) end = text.size();
        // An empty record, or one running past the declared length, ends decoding; the records
        // read before it are kept.
        if (end == start || end > limit) break;
        records.push_back(Utf16ToUtf8(std::u16string_view(text).substr(start, end - start)));
        start = end + 1;
    }
    return records;
}

std::string DescribeCard(const CardRecord& c) {
    return "\tID:\t\"" + c.idNumber + "\"\n\tHID:\t\"" + c.hidNum + "\"\n\tPIN:\t\"" + c.pin + "\"\n\tField 1:\t\"" +
           c.field1 + "\"\n\tField 2:\t\"" + c.field2 + "\"\n\tField 3:\t\"" + c.field3 + "\"\n";
}

CardPasteResult PasteCards(std::vector<CardRecord>& cards, const size_t* focus, const std::vector<std::string>& records,
                           const ConflictQuestion& replace) {
    CardPasteResult result;
    // A null focus, or one past the end of the list, leaves the list unchanged and applied false.
    if (!focus || *focus > cards.size()) return result;
    result.applied = true;
    // The focused row is an item, not a position: it moves with the
    // insertions before it and the deletions before it.
    size_t focused = *focus;
    for (const std::string& record : records) {
        CardRecord card = CardRecord::FromText(record);
        // A new card goes in at the focused row, and a replacement goes where the old card stood.
        size_t insertAt = focused;
        auto old = std::find_if(cards.begin(), cards.end(),
                                [&](const CardRecord& c) { return c.idNumber == card.idNumber; });
        if (old != cards.end()) {
            if (*old == card) {
                ++result.duplicates;
                continue;
            }
            const std::string question =
                "Conflicting entries were found while pasting. Do you want to replace the previous entry with the "
                "new one?\n\nNew:\n" +
                DescribeCard(card) + "\n\nPrevious:\n" + DescribeCard(*old);
            // Without a question callback, or when the user declines, the old entry stays and the
            // new card is skipped.
            if (!replace || !replace(question)) continue;
            insertAt = static_cast<size_t>(old - cards.begin());
            cards.erase(old);
            if (insertAt < focused) --focused;
        }
        cards.insert(cards.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(card));
        // With focus 5, replacing a card at row 2 first drops the focus to 4 and then restores it
        // to 5, so it stays on the same item.
        if (insertAt <= focused) ++focused;
    }
    result.focus = focused;
    if (result.duplicates == 1) {
        result.message = "There was 1 duplicate record skipped while pasting.";
    } else if (result.duplicates > 1) {
        result.message = "There were " + std::to_string(result.duplicates) + " duplicate records skipped while pasting.";
    }
    return result;
}

}  // namespace ferrolyn
