#pragma once
// One item of a report layout: user text, or a controller value printed
// through a format, or the description or enumeration text of a value. This
// is the item's data; its window in the report view wraps it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ferrolyn {

class Archive;
class CParam;
class Dictionary;
struct ColumnInfo;

enum ReportItemKind : int {
    kReportDataValue = 0,
    kReportDescription = 1,
    kReportText = 2,
    kReportIndexedValue = 3,
};

// Names of the kinds as the item dialog lists them; the empty one ends the
// list (an indexed value shows as a data value there).
extern const std::array<std::string, 4> ReportDataKindNames;

// Element type codes of the controller report file.
enum : uint32_t {
    kElementOffsetData = 0xFFF2,  // data value whose instance is the reference's value
    kElementOldData = 0xFFF3,     // data value, written by the previous generation only
    kElementIndexed = 0xFFF7,
    kElementLiteral = 0xFFF8,
    kElementDescription = 0xFFF9,
    kElementData = 0xFFFC,
};

constexpr size_t kElementSize = 76;
// The controller reads line + 1 and column + 1 as signed 16-bit values.
constexpr int kMaxItemLine = 32766;
constexpr size_t kElementTextSize = 14;

extern const char* const kInvalidRegisterCaption;  // "##INVALID REGISTER##"

// The element record of the controller report file, unpacked.
struct rpt_entry {
    uint32_t line = 0;    // line + 1 in the low 16 bits
    uint32_t column = 0;  // column + 1 in the low 16 bits
    uint8_t reserved = 0;
    uint8_t marker = 0;   // 3 for an item, lines per page in the header
    std::array<char, kElementTextSize> text{};  // narrow format, zero-terminated when shorter
    uint32_t type = 0;
    uint32_t registerSlot = 0;
    uint32_t referenceSlot = 0;
    uint32_t printCondition = 0;  // low 16 bits

    bool operator==(const rpt_entry&) const = default;
};

using ElementBytes = std::array<uint8_t, kElementSize>;
ElementBytes PackElement(const rpt_entry& e);
// Reads the fields above from 76 bytes; the reserved ones are not kept.
rpt_entry UnpackElement(const uint8_t* bytes);

class CacheItem {
public:
    // Line 0, column 0, the text item "New Item".
    CacheItem();
    // A text item.
    CacheItem(int line, int column, std::string caption);
    // A copy of the template's content at another place; an empty caption
    // becomes "<none>".
    CacheItem(int line, int column, const CacheItem& templateItem);

    int line = 0;        // from 0
    int column = 0;      // from 0
    int grabOffset = 0;  // set by the view when a drag starts
    std::string caption;
    std::string format;
    int kind = kReportText;
    const CParam* param = nullptr;  // not owned
    uint32_t registerId = 0;
    const ColumnInfo* columnInfo = nullptr;     // not owned
    const ColumnInfo* referenceInfo = nullptr;  // not owned
    uint32_t reference = 0;
    int printCondition = 0;
    int offsetFlag = 0;

    // Characters of the caption: the item's width in cells.
    int CaptionLength() const;

    // Fills e from the item with the format in the character set's code
    // page. An indexed item whose parameter has more values than texts
    // becomes a data item, here and in the element.
    void WriteElement(rpt_entry& e, const Dictionary& dictionary, int characterSet);
    // A new item from an element; a 0xFFF2 element's slots are exchanged
    // back in e.
    static std::unique_ptr<CacheItem> FromElement(rpt_entry& e, const Dictionary& dictionary, int characterSet);

    // The item's body in the report file. Load reads what Store wrote and
    // looks up both column descriptors; it raises ArchiveError on a kind or
    // place no layout can hold.
    void Store(Archive& ar) const;
    void Load(Archive& ar, const Dictionary& dictionary);
    // The fewest bytes a body takes (both strings in their shortest form).
    static constexpr size_t kMinBodyBytes = 4 * 4 + 1 + 1 + 4 * 3;
};

// What Copy, Cut and a drag hand over inside the program.
struct ReportItemDragData {
    const CacheItem* item = nullptr;
    uint32_t registerId = 0;
    std::string text;
    std::string format;
};

}  // namespace ferrolyn
