/*
 * Reads and writes report layouts as bytes through an Archive, and to and from disk.
 * StoreReportFile writes a file header, then page columns, lines, pages, character set, form-feed
 * flag, a 33-byte title and the item list. LoadReportFile reads the same fields back in the same
 * order, or, for a file with the older id, a count and fixed-size records that ReadOldItem turns
 * into items. Each field is range-checked as it is read, and an ArchiveError leaves the result
 * with an error and no layout. OpenReportFile and SaveReportFile add a size-bounded read and a
 * temp-file write.
 */
#include "reports/ReportFile.h"

#include <algorithm>
#include <cstring>

#include "model/Dictionary.h"
#include "model/LegacyCodeTables.h"
#include "platform/Archive.h"
#include "platform/CFileHeader.h"
#include "platform/FileBytes.h"
#include "platform/TempFile.h"
#include "reports/ReportCodePage.h"

namespace ferrolyn {

const char* const kReportFileTitle = "TarnwickIV Report Def (.RPX)";

namespace {

// No report file comes near this; it only bounds what a damaged one can ask.
constexpr size_t kMaxReportFileSize = 64u << 20;
// Upper bound for page columns, page lines and page count, and for lines times pages together.
constexpr int kMaxGridLines = 32767;
// Files older than this carry no form-feed field.
constexpr float kFormFeedVersion = 7.0f;

// Refused rather than clamped: a field out of its range means a damaged file, and nothing of it is loaded.
int32_t ReadPositive(Archive& ar, const char* what) {
    const size_t at = ar.Offset();
    const int32_t v = ar.ReadI32();
    // Accepts 1 through 32767; zero or a negative value is refused with the field's name and its
    // offset.
    if (v <= 0 || v > kMaxGridLines) ar.Fail(ArchiveCause::BadIndex, at, std::string(what) + " out of range");
    return v;
}

// The previous generation's item record, converted to an element.
std::unique_ptr<CacheItem> ReadOldItem(Archive& ar, const Dictionary& dictionary, int characterSet) {
    // Every field is read in the record's fixed order before any is checked; the offsets of the
    // record and of its type field are kept so that a fault points at them.
    const size_t at = ar.Offset();
    const int32_t line = ar.ReadI32();
    const int32_t column = ar.ReadI32();
    const size_t typeAt = ar.Offset();
    const int32_t type = ar.ReadI32();
    const uint32_t registerCode = ar.ReadU32();
    char format[kElementTextSize];
    ar.ReadRaw(format, sizeof format);
    char literal[255];
    ar.ReadRaw(literal, sizeof literal);
    const uint32_t referenceCode = ar.ReadU32();
    const int32_t condition = ar.ReadI32();
    uint8_t flags[4];
    ar.ReadRaw(flags, sizeof flags);
    uint8_t spare[2];
    ar.ReadRaw(spare, sizeof spare);

    // Old lines and columns count from 0; this bound keeps line + 1 and column + 1 below 32767
    // after conversion.
    if (line < 0 || column < 0 || line >= kMaxGridLines - 1 || column >= kMaxGridLines - 1)
        ar.Fail(ArchiveCause::BadIndex, at, "item outside the grid");
    // Old type codes 0 to 3 index this table; the check below refuses any other code.
    static constexpr uint32_t kTypes[] = {kElementOldData, kElementDescription, kElementLiteral, kElementIndexed};
    if (type < 0 || type > 3) ar.Fail(ArchiveCause::BadIndex, typeAt, "unknown item type");

    rpt_entry e;
    e.line = static_cast<uint32_t>(line + 1);
    e.column = static_cast<uint32_t>(column + 1);
    e.marker = 3;
    std::memcpy(e.text.data(), format, sizeof format);
    e.type = kTypes[type];
    // A zero code means no register and stays 0 instead of being translated.
    e.registerSlot = registerCode ? TranslateLegacyRegister(registerCode, false, dictionary) : 0;
    e.referenceSlot = referenceCode ? TranslateLegacyRegister(referenceCode, false, dictionary) : 0;
    e.printCondition = static_cast<uint32_t>(condition);
    // flags[0] == 1 on a data item marks an offset item, which takes its two registers in swapped
    // slots.
    if (flags[0] == 1 && e.type == kElementOldData) {
        e.type = kElementOffsetData;
        std::swap(e.registerSlot, e.referenceSlot);
    }
    std::unique_ptr<CacheItem> item = CacheItem::FromElement(e, dictionary, characterSet);
    // Only a literal takes its caption from the record's text, read up to the first zero or all
    // 255 bytes and decoded from the report's code page.
    if (e.type == kElementLiteral) {
        const size_t n = std::find(literal, literal + sizeof literal, '\0') - literal;
        item->caption = FromReportNarrow(std::string_view(literal, n), characterSet);
    }
    if (item->caption.empty()) item->caption = "<none>";
    return item;
}

}  // namespace

std::string ItemOutsidePage(const CacheItem& item, const ReportLayout& layout) {
    const ReportSize page = layout.GetPageSize();
    const int lines = layout.GetExtent().lines;
    // Line is checked against the extent's lines and column against the page's columns, both
    // counted from 0; with 80 columns, column 79 is the last that passes.
    if (item.line >= 0 && item.column >= 0 && item.line < lines && item.column < page.columns) return {};
    return "Item '" + item.caption + "' at line " + std::to_string(static_cast<long long>(item.line) + 1) +
           ", column " + std::to_string(static_cast<long long>(item.column) + 1) + " lies outside the report's " +
           std::to_string(page.columns) + " columns and " + std::to_string(lines) + " lines.";
}

std::vector<uint8_t> StoreReportFile(const ReportLayout& layout) {
    Archive ar = Archive::ForStoring();
    CFileHeader header(kReportFileId, kFileHeaderVersion, kReportFileTitle, kFileHeaderCopyright);
    header.Serialize(ar);
    // Fields go out in the order LoadReportFile reads them; the form-feed field is always written,
    // though the loader reads it only for header versions above 7.0.
    const ReportSize page = layout.GetPageSize();
    ar.WriteI32(page.columns);
    ar.WriteI32(page.lines);
    ar.WriteI32(layout.GetPages());
    const int characterSet = layout.GetCharacterSet();
    ar.WriteI32(characterSet);
    ar.WriteI32(layout.FormFeed() ? 1 : 0);

    // The title in the report's own code page, so that what the controller
    // prints is what the editor showed; at most 32 bytes and a zero.
    char title[kReportTitleBytes] = {};
    const std::string narrow = ToReportNarrow(layout.Title(), characterSet);
    // Longer titles are cut to 32 bytes; the zero-filled buffer supplies the terminator.
    std::memcpy(title, narrow.data(), std::min(narrow.size(), kReportTitleBytes - 1));
    ar.WriteRaw(title, sizeof title);

    const auto& items = layout.Items();
    ar.WriteObjectList("CacheItem", static_cast<uint32_t>(items.size()),
                       [&](Archive& a, uint32_t i) { items[i]->Store(a); });
    return ar.TakeBytes();
}

ReportFileLayout LoadReportFile(const std::vector<uint8_t>& bytes, const Dictionary& dictionary) {
    ReportFileLayout result;
    try {
        Archive ar = Archive::ForLoading(bytes);
        CFileHeader header(kReportFileId, kFileHeaderVersion, kReportFileTitle, kFileHeaderCopyright);
        header.Serialize(ar);
        // Both the current and the older id pass; the id decides below which item format is read.
        if (header.Id() != kReportFileId && header.Id() != kOldReportFileId)
            ar.Fail(ArchiveCause::BadIndex, 0, "not a report file");

        ReportLayout layout;
        const int32_t columns = ReadPositive(ar, "page columns");
        const size_t linesAt = ar.Offset();
        const int32_t lines = ReadPositive(ar, "page lines");
        const int32_t pages = ReadPositive(ar, "page count");
        // Lines times pages must fit the grid: 60 lines by 600 pages is 36000 and is refused,
        // reported at the page-lines field.
        if (static_cast<int64_t>(lines) * pages > kMaxGridLines)
            ar.Fail(ArchiveCause::BadIndex, linesAt, "more lines than a report can hold");
        const size_t setAt = ar.Offset();
        const int32_t characterSet = ar.ReadI32();
        if (!IsValidReportCharacterSet(characterSet)) ar.Fail(ArchiveCause::BadIndex, setAt, "unknown character set");
        // Older files have no form-feed field, so reading one there would shift every later field.
        if (header.Version() > kFormFeedVersion) layout.SetFormFeed(ar.ReadI32() != 0);
        layout.PageSize(columns, lines);
        layout.Pages(pages);
        layout.CharacterSet(characterSet);

        char title[kReportTitleBytes];
        ar.ReadRaw(title, sizeof title);
        // The forced zero keeps the conversion within the 33 bytes even when the file filled all
        // of them.
        title[kReportTitleBytes - 1] = 0;
        // Stored in the report's own code page, as the controller prints it.
        layout.SetTitle(FromReportNarrow(title, characterSet));

        std::vector<std::unique_ptr<CacheItem>> items;
        if (header.Id() == kReportFileId) {
            ar.ReadObjectList("CacheItem", CacheItem::kMinBodyBytes, [&](Archive& a, uint32_t) {
                auto item = std::make_unique<CacheItem>();
                item->Load(a, dictionary);
                items.push_back(std::move(item));
            });
        } else {
            const size_t countAt = ar.Offset();
            // The old format's count is followed by 16 bytes that are read and not used.
            const uint16_t count = ar.ReadU16();
            uint8_t skipped[16];
            ar.ReadRaw(skipped, sizeof skipped);
            // Checked before any record is read: 10 items need 2990 bytes, so a count above what
            // remains marks a damaged file.
            if (static_cast<size_t>(count) * kOldReportRecordSize > ar.Remaining())
                ar.Fail(ArchiveCause::BadIndex, countAt, "item count larger than the file can hold");
            for (uint16_t i = 0; i < count; ++i) items.push_back(ReadOldItem(ar, dictionary, characterSet));
            // The header's id marks a file to offer for saving in the current format, whatever its name.
            result.converted = true;
        }
        // An item off the page has no cell to show it in, yet would be
        // pushed to the controller as it is.
        for (const auto& item : items) {
            // The first item off the page refuses the whole file, and no layout is returned.
            if (const std::string outside = ItemOutsidePage(*item, layout); !outside.empty()) {
                result.error = outside;
                return result;
            }
        }
        // Items are appended by line, then column; items at the same place keep their file order.
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return a->line < b->line || (a->line == b->line && a->column < b->column);
        });
        for (auto& item : items) layout.AppendItem(std::move(item));
        result.layout.emplace(std::move(layout));
    } catch (const ArchiveError& e) {
        result.layout.reset();
        // A failed load returns only the error, with converted cleared even when the old format
        // was recognised.
        result.converted = false;
        result.error = e.what();
    }
    return result;
}

bool SaveReportFile(const ReportLayout& layout, const std::string& path, std::string* error) {
    // The bytes are built before the temp file is created; its error text is passed back only when
    // error is non-null.
    const std::vector<uint8_t> bytes = StoreReportFile(layout);
    TempFile temp;
    if (!temp.CreateWithBytes(bytes.data(), bytes.size(), path) || !temp.Commit()) {
        if (error) *error = temp.Error();
        return false;
    }
    return true;
}

ReportFileLayout OpenReportFile(const std::string& path, const Dictionary& dictionary) {
    std::vector<uint8_t> bytes;
    std::string reason;
    ReportFileLayout result;
    // Reads at most 64 MB; a bigger file is refused by its size without being loaded.
    switch (ReadFileBytes(path, kMaxReportFileSize, bytes, &reason)) {
    case FileRead::kOk:
        return LoadReportFile(bytes, dictionary);
    case FileRead::kTooLarge:
        result.error = "larger than " + std::to_string(kMaxReportFileSize >> 20) + " MB, more than any report holds";
        return result;
    default:
        // The callers name the file themselves.
        result.error = reason.compare(0, path.size() + 2, path + ": ") == 0 ? reason.substr(path.size() + 2) : reason;
        return result;
    }
}

}  // namespace ferrolyn
