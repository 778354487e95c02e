/*
 * Builds the sample layouts and byte images that the report tests compare against. TextItem and
 * DataItem make single items, DailyLayout and DailyWithData build on each other to give the golden
 * layouts, and OldReportFile writes a previous-generation file field by field through an Archive.
 * Slice cuts byte ranges out of the results for checking.
 */
#pragma once
// The layouts the golden files are made from.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Archive.h"
#include "reports/ReportFile.h"

#include "model/Dictionary.h"
#include "reports/ReportLayout.h"

namespace ferrolyn::test {

// n bytes of b from at; empty when b is shorter.
inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t at, size_t n) {
    // If at + n runs past the end, the result is empty, so a comparison with expected bytes fails
    // instead of reading beyond the vector; for a 194-byte file, Slice(b, 190, 8) gives {}.
    return at + n <= b.size() ? std::vector<uint8_t>(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n))
                              : std::vector<uint8_t>{};
}

// Only the caption and the "%s" format are set here; kind and the other fields stay as CacheItem's
// constructor leaves them.
inline std::unique_ptr<CacheItem> TextItem(int line, int column, const std::string& text) {
    auto item = std::make_unique<CacheItem>(line, column, text);
    item->format = "%s";
    return item;
}

inline std::unique_ptr<CacheItem> DataItem(const Dictionary& dict, int line, int column, int kind, uint32_t reg,
                                           const std::string& format) {
    auto item = std::make_unique<CacheItem>(line, column, "x");
    item->kind = kind;
    item->registerId = reg;
    item->format = format;
    // The column info is looked up from the same register id, so the item carries its dictionary
    // column as a loaded one would.
    item->columnInfo = dict.FindColumnInfo(reg);
    return item;
}

// "Daily": TOTAL at line 1, column 1 of an 80 x 60 page, form feed off.
inline ReportLayout DailyLayout() {
    ReportLayout layout;
    layout.SetTitle("Daily");
    layout.SetFormFeed(false);
    layout.InsertItemSorted(TextItem(1, 1, "TOTAL"));
    return layout;
}

// Daily with a value, an offset value and a description.
inline ReportLayout DailyWithData(const Dictionary& dict, const std::string& offsetFormat = "%10.1f",
                                  const std::string& descriptionFormat = "%s") {
    ReportLayout layout = DailyLayout();
    // Items go in through InsertItemSorted, so the final order is TOTAL (1,1), value (1,10),
    // offset (2,10), description (3,1).
    layout.InsertItemSorted(DataItem(dict, 1, 10, kReportDataValue, 0x42103002, "%10.1f"));
    // The offset item pairs its register with a reference register and that register's column
    // info, and sets printCondition 2, so the file tests exercise every optional field.
    auto offset = DataItem(dict, 2, 10, kReportDataValue, 0x42404001, offsetFormat);
    offset->offsetFlag = 1;
    offset->reference = 0x22100002;
    offset->referenceInfo = dict.FindColumnInfo(offset->reference);
    offset->printCondition = 2;
    layout.InsertItemSorted(std::move(offset));
    layout.InsertItemSorted(DataItem(dict, 3, 1, kReportDescription, 0x22E09001, descriptionFormat));
    return layout;
}

// A previous-generation file as its program wrote it: version the integer 7,
// no form-feed field, then 299-byte item records.
struct OldItem {
    int32_t line, column, type;
    uint32_t reg;
    std::string format, literal;
    uint32_t reference;
    int32_t condition;
    uint8_t flag;
};

// Each record is 4+4+4+4+14+255+4+4+6 = 299 bytes, after a 141-byte header, so two items make 739
// bytes.
inline std::vector<uint8_t> OldReportFile(const std::vector<OldItem>& items, int32_t version = 7) {
    Archive ar = Archive::ForStoring();
    ar.WriteU32(kOldReportFileId);
    ar.WriteI32(version);
    char text[33] = "TarnwickIII Report Def";
    // The buffer is 33 bytes, so the literal and its zero padding fill the field exactly.
    ar.WriteRaw(text, 33);
    std::memset(text, 0, 33);
    ar.WriteRaw(text, 33);
    for (int32_t v : {80, 60, 1, 0}) ar.WriteI32(v);
    // strcpy overwrites only the first four bytes; the rest stay zero from the memset, so the
    // title is zero-padded.
    std::strcpy(text, "Old");
    ar.WriteRaw(text, 33);
    ar.WriteU16(static_cast<uint16_t>(items.size()));
    const uint8_t skipped[16] = {};
    ar.WriteRaw(skipped, 16);
    for (const OldItem& i : items) {
        ar.WriteI32(i.line);
        ar.WriteI32(i.column);
        ar.WriteI32(i.type);
        ar.WriteU32(i.reg);
        char format[14] = {};
        std::memcpy(format, i.format.data(), std::min<size_t>(14, i.format.size()));
        ar.WriteRaw(format, 14);
        char literal[255] = {};
        // At most 254 bytes are copied, so the 255-byte literal always ends in a zero, while a
        // format may fill all 14 of its bytes.
        std::memcpy(literal, i.literal.data(), std::min<size_t>(254, i.literal.size()));
        ar.WriteRaw(literal, 255);
        ar.WriteU32(i.reference);
        ar.WriteI32(i.condition);
        const uint8_t flags[6] = {i.flag, 0, 0, 0, 0, 0};
        ar.WriteRaw(flags, 6);
    }
    return ar.TakeBytes();
}

}  // namespace ferrolyn::test
