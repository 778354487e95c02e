/*
 * Moves report items between three forms: the in-memory CacheItem, the 76-byte element record of
 * the controller report file, and the item body of the program's own report file. PackElement and
 * UnpackElement turn an rpt_entry into little-endian bytes and back. WriteElement fills a record
 * from an item and resolves its parameter in the dictionary on the way. FromElement builds an item
 * back from a record, looking up its parameter and column descriptors and choosing a caption.
 * Store and Load write and read the archive body.
 */
#include "reports/CacheItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "model/ColumnInfo.h"
#include "model/Dictionary.h"
#include "model/Param.h"
#include "model/ValueCodec.h"
#include "platform/Archive.h"
#include "reports/FormatReportValue.h"
#include "reports/ReportCodePage.h"

namespace ferrolyn {

// Indexed by ReportItemKind, so kReportIndexedValue (3) lands on the empty entry.
const std::array<std::string, 4> ReportDataKindNames = {
    "Run/Program Data Value",
    "Run/Program Data Description",
    "User-defined Text",
    "",
};

// FromElement gives this caption to a non-literal element whose register slot is 0.
const char* const kInvalidRegisterCaption = "##INVALID REGISTER##";

namespace {

// Little-endian: byte i holds bits 8i to 8i+7, so 0x0102 is stored as 02 01 00 00.
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The low 16 bits are read as two's complement and the higher bits are dropped: 0xFFFF gives -1
// and 0x8000 gives -32768.
int Signed16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

// A text parameter's sample is as many N as the column may hold; the bound
// keeps a damaged dictionary limit from making a huge caption.
constexpr int kMaxSampleLength = 255;

// Gives the widest value the item can print. A number formats its parameter's maximum. A text is a
// run of N as long as the column's maximum, or the parameter's maximum when there is no
// descriptor, and the run is capped at 255.
std::string SampleCaption(const CParam& param, const ColumnInfo* info, const std::string& format) {
    if (param.GetDataType() != kTypeText) return FormatReportValue(format, static_cast<double>(param.GetMaximum()));
    const float maximum = info ? info->maximum : param.GetMaximum();
    // The cast truncates, so a maximum of 12.7 gives 12 N and a maximum of 1000 gives 255; NaN and
    // values of 0 or below give 0.
    int n = std::isfinite(maximum) && maximum > 0 ? static_cast<int>(std::min<float>(maximum, kMaxSampleLength)) : 0;
    // Only a descriptor gives this fallback: a NaN maximum with width 8 gives 8 N, and without a
    // descriptor the sample is empty.
    if (n == 0 && info) n = std::clamp(info->width, 0, kMaxSampleLength);
    return FormatReportValue(format, std::string(static_cast<size_t>(n), 'N'));
}

}  // namespace

// Line at byte 0, column at 4, reserved at 8, marker at 9, the 14 text bytes at 10, then type,
// register slot, reference slot and print condition at 44, 48, 52 and 56. Bytes 60 to 75 stay zero
// from b{}.
ElementBytes PackElement(const rpt_entry& e) {
    ElementBytes b{};
    PutU32(&b[0], e.line);
    PutU32(&b[4], e.column);
    b[8] = e.reserved;
    b[9] = e.marker;
    std::memcpy(&b[10], e.text.data(), kElementTextSize);
    PutU32(&b[44], e.type);
    PutU32(&b[48], e.registerSlot);
    PutU32(&b[52], e.referenceSlot);
    PutU32(&b[56], e.printCondition);
    return b;
}

// The caller must supply at least 60 readable bytes; bytes 60 to 75 are not read.
rpt_entry UnpackElement(const uint8_t* b) {
    rpt_entry e;
    e.line = GetU32(b);
    e.column = GetU32(b + 4);
    e.reserved = b[8];
    e.marker = b[9];
    std::memcpy(e.text.data(), b + 10, kElementTextSize);
    e.type = GetU32(b + 44);
    e.registerSlot = GetU32(b + 48);
    e.referenceSlot = GetU32(b + 52);
    e.printCondition = GetU32(b + 56);
    return e;
}

CacheItem::CacheItem() : caption("New Item") {}

CacheItem::CacheItem(int line_, int column_, std::string caption_)
    : line(line_), column(column_), caption(std::move(caption_)) {}

// Everything but the place is copied, grabOffset and the unowned pointers included.
CacheItem::CacheItem(int line_, int column_, const CacheItem& t)
    : line(line_),
      column(column_),
      grabOffset(t.grabOffset),
      caption(t.caption.empty() ? "<none>" : t.caption),
      format(t.format),
      kind(t.kind),
      param(t.param),
      registerId(t.registerId),
      columnInfo(t.columnInfo),
      referenceInfo(t.referenceInfo),
      reference(t.reference),
      printCondition(t.printCondition),
      offsetFlag(t.offsetFlag) {}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" (C3 A9) counts one.
int CacheItem::CaptionLength() const {
    int n = 0;
    for (char c : caption)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

void CacheItem::WriteElement(rpt_entry& e, const Dictionary& dictionary, int characterSet) {
    e = rpt_entry{};
    e.line = static_cast<uint16_t>(line + 1);
    e.column = static_cast<uint16_t>(column + 1);
    e.marker = 3;
    const std::string narrow = ToReportNarrow(format, characterSet);
    // The record's text starts zeroed, so a format shorter than 14 bytes is zero-terminated; a
    // longer one is cut at 14 with no terminator.
    std::memcpy(e.text.data(), narrow.data(), std::min(narrow.size(), kElementTextSize));

    if (kind != kReportText) {
        // The item's own param is replaced here. When no parameter is found, e keeps type 0 and
        // empty slots.
        param = dictionary.FindParamById(registerId);
        if (!param) return;
        // A maximum of 5 with 3 enumeration texts turns the item into a data value.
        if (kind == kReportIndexedValue && param->GetMaximum() > static_cast<float>(param->EnumTexts().size()))
            kind = kReportDataValue;
    }
    switch (kind) {
    case kReportDataValue:
        e.type = offsetFlag ? kElementOffsetData : kElementData;
        e.registerSlot = registerId;
        break;
    case kReportDescription:
        e.type = kElementDescription;
        break;
    case kReportText:
        e.type = kElementLiteral;
        break;
    case kReportIndexedValue:
        e.type = kElementIndexed;
        e.registerSlot = registerId;
        break;
    // A kind outside the four leaves type 0.
    default:
        break;
    }
    e.referenceSlot = reference;
    e.printCondition = static_cast<uint16_t>(printCondition);
    // An offset item carries its register in the reference slot: registerId 40 with reference 7 is
    // written as slots 7 and 40.
    if (kind == kReportDataValue && offsetFlag) std::swap(e.registerSlot, e.referenceSlot);
}

std::unique_ptr<CacheItem> CacheItem::FromElement(rpt_entry& e, const Dictionary& dictionary, int characterSet) {
    auto item = std::make_unique<CacheItem>();
    item->line = Signed16(e.line) - 1;
    item->column = Signed16(e.column) - 1;
    // Reads up to the first zero, or all 14 bytes when there is none.
    const size_t textLength = std::find(e.text.begin(), e.text.end(), '\0') - e.text.begin();
    item->format = FromReportNarrow(std::string_view(e.text.data(), textLength), characterSet);

    if (e.type == kElementOffsetData) std::swap(e.registerSlot, e.referenceSlot);
    item->registerId = e.registerSlot;
    item->printCondition = Signed16(e.printCondition);
    item->reference = e.referenceSlot;
    if (item->reference != 0) item->referenceInfo = dictionary.FindColumnInfo(item->reference);

    uint32_t type = e.type;
    if (type != kElementLiteral) {
        // The item becomes literal here, so no parameter is looked up and the switch below is
        // skipped.
        if (item->registerId == 0) {
            item->format = "%s";
            item->caption = kInvalidRegisterCaption;
            item->kind = kReportText;
            type = kElementLiteral;
        } else {
            item->param = dictionary.FindParamById(item->registerId);
            item->columnInfo = dictionary.FindColumnInfo(item->registerId);
        }
    }
    // Without a parameter the item keeps the text kind and the "New Item" caption from the default
    // constructor.
    if (item->param) {
        switch (type) {
        case kElementOffsetData:
            item->offsetFlag = 1;
            [[fallthrough]];
        case kElementOldData:
        case kElementData:
            item->kind = kReportDataValue;
            item->caption = SampleCaption(*item->param, item->columnInfo, item->format);
            break;
        case kElementIndexed:
            item->kind = kReportIndexedValue;
            // The caption is the enumeration text for the leading integer of the parameter's
            // formatting of 0.
            item->caption = item->param->GetEnumText(ParseLeadingInt32(item->param->FormatValue(0)));
            break;
        case kElementLiteral:
            item->kind = kReportText;
            break;
        case kElementDescription:
            item->kind = kReportDescription;
            item->caption = item->param->GetDisplayName();
            break;
        default:
            break;
        }
    }
    return item;
}

// The field order is the body format, and Load reads it in the same order. grabOffset and the
// pointers are not stored.
void CacheItem::Store(Archive& ar) const {
    ar.WriteI32(line);
    ar.WriteI32(column);
    ar.WriteI32(kind);
    ar.WriteU32(registerId);
    ar.WriteString(format);
    ar.WriteString(caption);
    ar.WriteU32(reference);
    ar.WriteI32(printCondition);
    ar.WriteI32(offsetFlag);
}

void CacheItem::Load(Archive& ar, const Dictionary& dictionary) {
    // Offsets are taken before reading, so a failure names the start of the item or of its kind.
    const size_t at = ar.Offset();
    line = ar.ReadI32();
    column = ar.ReadI32();
    const size_t kindAt = ar.Offset();
    kind = ar.ReadI32();
    registerId = ar.ReadU32();
    format = ar.ReadString();
    caption = ar.ReadString();
    reference = ar.ReadU32();
    printCondition = ar.ReadI32();
    offsetFlag = ar.ReadI32();
    // Checked only after every field is read. The limit keeps line + 1 within a signed 16-bit
    // value.
    if (line < 0 || column < 0 || line > kMaxItemLine || column > kMaxItemLine)
        ar.Fail(ArchiveCause::BadIndex, at, "item outside the grid");
    if (kind < kReportDataValue || kind > kReportIndexedValue) ar.Fail(ArchiveCause::BadIndex, kindAt, "unknown item kind");
    // The parameter is left unresolved; WriteElement finds it again from registerId.
    param = nullptr;
    columnInfo = dictionary.FindColumnInfo(registerId);
    referenceInfo = reference != 0 ? dictionary.FindColumnInfo(reference) : nullptr;
}

}  // namespace ferrolyn
