#include "reports/ControllerReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "model/ColumnInfo.h"
#include "model/Dictionary.h"
#include "model/TransferKind.h"
#include "platform/FileBytes.h"
#include "platform/TempFile.h"
#include "reports/ReportCodePage.h"
#include "reports/ReportFile.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn {
namespace {

constexpr std::string_view kBatchProductTable = "batch_product_data";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool IsArmName(std::string_view name) { return Contains(name, "arm_") && !Contains(name, "alarm_"); }
bool IsArmOrBayName(std::string_view name) { return IsArmName(name) || Contains(name, "bay_"); }

// Tables of two or more dimensions whose outer two include an arm or a bay
// store their index from 0 in report files.
bool HasArmOrBayDimension(std::string_view table, const Dictionary& dictionary) {
    std::string outer, inner;
    dictionary.GetIndexSize(table, 0, nullptr, &outer);
    dictionary.GetIndexSize(table, 1, nullptr, &inner);
    return IsArmOrBayName(outer) || IsArmOrBayName(inner);
}

std::string Quoted(const char* format, const std::string& caption) {
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, caption);
    return text;
}

std::string CorruptItem(const CacheItem& item) {
    return Quoted("Item '%s' was found to be corrupt.\n\n  Please delete and re-add the item.", item.caption);
}

std::string Refusal(const std::string& reason, size_t offset) {
    return reason + " at offset " + std::to_string(offset);
}

void Append(std::vector<uint8_t>& out, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }

bool IsTerminator(const uint8_t* e) {
    static const uint8_t kZero[8] = {};
    return std::memcmp(e, kZero, 8) == 0 && e[9] == 0;
}

}  // namespace

bool ReportStoresNoInstance(const ColumnInfo& column, const Dictionary& dictionary) {
    return dictionary.GetTableDimensions(column.tableName) < 2 && IsArmName(column.columnName);
}

bool SplitReportRegister(const ColumnInfo& descriptor, uint32_t v, const Dictionary& dictionary, DbInfo& out,
                         std::string* reason) {
    const std::string& table = descriptor.tableName;
    const std::string& column = descriptor.columnName;
    const bool batches = table == kBatchProductTable;
    const int row = batches ? static_cast<int>((v >> 4) & 0xFF) : static_cast<int>(v & 0xFFF);
    const int product = batches ? static_cast<int>(v & 0xF) : 0;

    int index = 0;
    int subIndex = 0;
    if (dictionary.GetTableDimensions(table) < 2) {
        index = ReportStoresNoInstance(descriptor, dictionary) ? 0 : row;
    } else {
        const int size = dictionary.GetIndexSize(table, 1);
        if (size == 0) {
            index = row;
        } else {
            const int quotient = row == size ? 0 : row / size;
            subIndex = row == size ? size : row % size;
            index = quotient + (HasArmOrBayDimension(table, dictionary) ? 0 : 1);
        }
    }
    if (index > 0xFF || subIndex > 0xFF) {
        if (reason) *reason = "instance of " + table + "." + column + " beyond one byte";
        return false;
    }
    DbInfo info{table, column, static_cast<uint8_t>(index), static_cast<uint8_t>(subIndex),
                static_cast<uint8_t>(product)};
    DbInfoBytes check;
    if (!PackDbInfo(info, check)) {
        if (reason) *reason = "name of " + table + "." + column + " too long";
        return false;
    }
    out = std::move(info);
    return true;
}

uint32_t MergeReportRegister(const DbInfo& info, const Dictionary& dictionary) {
    // The exact inverse of SplitReportRegister (arm and bay indexes from 0), so a pull names what was pushed.
    int dimensions = dictionary.GetTableDimensions(info.table);
    if (info.table == kBatchProductTable && dimensions == 3) dimensions = 2;
    const bool fromZero = dimensions >= 2 && HasArmOrBayDimension(info.table, dictionary);
    const uint32_t v = MergeDbInfo(info, dictionary, fromZero ? 1 : 0);
    // A record that no register is written as (a sub-index beyond its
    // table's dimension, say) would be read as another instance, and
    // written back as that one: it names no register.
    const ColumnInfo* descriptor = v ? dictionary.FindColumnInfo(v) : nullptr;
    if (!descriptor) return v;
    DbInfo back;
    const bool product = info.table == kBatchProductTable || dictionary.GetTableDimensions(info.table) > 2;
    if (!SplitReportRegister(*descriptor, v, dictionary, back) || back.index != info.index ||
        back.subIndex != info.subIndex || (product && back.product != info.product))
        return 0;
    return v;
}

ControllerReportBytes BuildControllerReport(ReportLayout& layout, const Dictionary& dictionary) {
    ControllerReportBytes result;
    const auto& items = layout.Items();
    if (items.empty()) {
        result.error = "No Entries Defined. Nothing to upload.";
        return result;
    }
    if (items.size() > static_cast<size_t>(kMaxReportItems)) {
        char text[160];
        std::snprintf(text, sizeof text, "Too many report elements exist - reduce size/simplify\nMax count: %d\nCurrent count: %d",
                      kMaxReportItems, static_cast<int>(items.size()));
        result.error = text;
        return result;
    }
    const ReportSize page = layout.GetPageSize();
    // Only the low 8 bits would be stored, and the controller would print another page.
    if (page.columns > 0xFF || page.lines > 0xFF) {
        result.error = "The page of a controller report holds at most 255 columns and 255 lines.";
        return result;
    }
    // The texts go in the report's own code page: the file does not record
    // it, and a pull reads them in set 0.
    const int characterSet = layout.GetCharacterSet();

    // The form feed travels as a literal item after the last one.
    CacheItem formFeed(items.back()->line, layout.GetExtent().columns - 1, "\f");
    std::vector<CacheItem*> elements;
    for (const auto& item : items) elements.push_back(item.get());
    if (layout.FormFeed()) elements.push_back(&formFeed);

    std::vector<uint8_t> body;
    std::vector<uint8_t> names;
    std::vector<uint8_t> records;
    uint32_t literalCount = 0;
    uint32_t recordCount = 0;
    auto addRecord = [&](const ColumnInfo& descriptor, uint32_t v, const CacheItem& item) {
        DbInfo info;
        DbInfoBytes bytes;
        std::string reason;
        if (!SplitReportRegister(descriptor, v, dictionary, info, &reason) || !PackDbInfo(info, bytes)) {
            result.error = Quoted("Item '%s' cannot be written: ", item.caption) + reason + ".";
            return false;
        }
        Append(records, bytes.data(), bytes.size());
        ++recordCount;
        return true;
    };

    for (CacheItem* item : elements) {
        if (item->line < 0 || item->line > kMaxItemLine || item->column < 0 || item->column > kMaxItemLine) {
            result.error = Quoted("Item '%s' lies outside the report's grid.", item->caption);
            return result;
        }
        rpt_entry e;
        item->WriteElement(e, dictionary, characterSet);
        if (item->kind == kReportText) {
            e.registerSlot = literalCount++;
            std::string text = item->caption;
            if (text.empty() || text == kInvalidRegisterCaption) text = " ";
            const std::string narrow = ToReportNarrow(text, characterSet);
            if (narrow.size() > kMaxLiteralBytes || narrow.find('\0') != std::string::npos) {
                result.error = Quoted("Item '%s' holds more than 255 characters of text.", item->caption);
                return result;
            }
            names.insert(names.end(), narrow.begin(), narrow.end());
            names.push_back(0);
        } else if (e.type == 0 || !item->columnInfo || (item->reference != 0 && !item->referenceInfo) ||
                   (item->offsetFlag && item->kind == kReportDataValue && item->reference == 0)) {
            // Without its parameter, descriptors or offset register the item
            // has no record to name. The user is told, and the rest of the
            // report still goes; its slots name no record, so that the
            // controller prints it as an invalid register rather than
            // another item's value.
            result.notes.push_back(CorruptItem(*item));
            e.registerSlot = kNoRecord;
            e.referenceSlot = 0;
        } else {
            e.registerSlot = recordCount;
            if (!addRecord(*item->columnInfo, item->registerId, *item)) return result;
            e.referenceSlot = 0;
            if (item->reference != 0) {
                e.referenceSlot = recordCount;
                if (!addRecord(*item->referenceInfo, item->reference, *item)) return result;
            }
        }
        const ElementBytes packed = PackElement(e);
        Append(body, packed.data(), packed.size());
    }
    names.push_back(0);

    rpt_entry header;
    header.line = 1;
    header.marker = static_cast<uint8_t>(page.lines);
    header.text[0] = static_cast<char>(page.columns);
    const ElementBytes headerBytes = PackElement(header);
    const ElementBytes terminator{};

    std::vector<uint8_t>& out = result.bytes;
    out.reserve(kElementSize * (elements.size() + 2) + names.size() + records.size());
    Append(out, headerBytes.data(), headerBytes.size());
    Append(out, body.data(), body.size());
    Append(out, terminator.data(), terminator.size());
    Append(out, names.data(), names.size());
    Append(out, records.data(), records.size());
    return result;
}

ControllerReportLayout ParseControllerReport(const std::vector<uint8_t>& bytes, const Dictionary& dictionary,
                                             int characterSet) {
    ControllerReportLayout result;
    const size_t size = bytes.size();
    const uint8_t* data = bytes.data();
    if (size > kMaxControllerReportSize) {
        result.error = Refusal("file larger than 1 MiB", kMaxControllerReportSize);
        return result;
    }
    if (size < kElementSize) {
        result.error = Refusal("file shorter than its header", size);
        return result;
    }
    const int lines = data[9];
    const int columns = data[10];
    if (lines == 0 || columns == 0) {
        result.error = Refusal("page without lines or columns", lines == 0 ? 9 : 10);
        return result;
    }

    struct Element {
        rpt_entry entry;
        size_t offset;
    };
    std::vector<Element> elements;
    size_t at = kElementSize;
    for (;;) {
        if (size - at < kElementSize) {
            result.error = Refusal("elements without terminator", at);
            return result;
        }
        if (IsTerminator(data + at)) {
            at += kElementSize;
            break;
        }
        rpt_entry e = UnpackElement(data + at);
        const int line = static_cast<int16_t>(e.line & 0xFFFF) - 1;
        const int column = static_cast<int16_t>(e.column & 0xFFFF) - 1;
        if (line < 0 || column < 0) {
            result.error = Refusal("element outside the grid", at);
            return result;
        }
        // An element of a type this reader does not know still takes its
        // place, as the item its element record makes.
        elements.push_back({e, at});
        at += kElementSize;
    }

    std::vector<std::string> names;
    for (;;) {
        const void* zero = at < size ? std::memchr(data + at, 0, size - at) : nullptr;
        if (!zero) {
            result.error = Refusal("name list without end", at);
            return result;
        }
        const size_t length = static_cast<const uint8_t*>(zero) - (data + at);
        if (length == 0) {
            ++at;
            break;
        }
        // Longer texts are never written: the controller prints at most so many.
        if (length > kMaxLiteralBytes) {
            result.error = Refusal("text longer than 255 bytes", at);
            return result;
        }
        names.push_back(FromReportNarrow(std::string_view(reinterpret_cast<const char*>(data + at), length), characterSet));
        at += length + 1;
    }
    // Trailing bytes that make no whole record mean a damaged file: refused, not ignored.
    if ((size - at) % kDbInfoSize != 0) {
        result.error = Refusal("parameter records end in a partial record", size - (size - at) % kDbInfoSize);
        return result;
    }
    std::vector<uint32_t> registers;
    for (size_t r = at; r < size; r += kDbInfoSize) {
        DbInfo info;
        std::string reason;
        if (!UnpackDbInfo(data + r, info, &reason)) {
            result.error = Refusal("parameter record: " + reason, r);
            return result;
        }
        registers.push_back(MergeReportRegister(info, dictionary));
    }

    ReportLayout layout;
    layout.PageSize(columns, lines);
    layout.CharacterSet(characterSet);
    std::vector<std::unique_ptr<CacheItem>> items;
    size_t nextName = 0;
    for (Element& element : elements) {
        rpt_entry& e = element.entry;
        if (e.type != kElementLiteral) {
            // A slot beyond the records names no register: the item reads
            // as an invalid register, as the controller prints it.
            const uint32_t reg = e.registerSlot < registers.size() ? registers[e.registerSlot] : 0;
            const uint32_t ref =
                e.referenceSlot != 0 && e.referenceSlot < registers.size() ? registers[e.referenceSlot] : 0;
            // The file names the register's record in the register slot for
            // every type; the element record exchanges them for offset items.
            e.registerSlot = e.type == kElementOffsetData ? ref : reg;
            e.referenceSlot = e.type == kElementOffsetData ? reg : ref;
        } else {
            // A literal's slot numbers its text, not a register.
            e.registerSlot = 0;
            e.referenceSlot = 0;
        }
        std::unique_ptr<CacheItem> item = CacheItem::FromElement(e, dictionary, characterSet);
        // Texts go to the literal items in order: a text without an item is
        // not used, an item without a text keeps its element's caption.
        if (e.type == kElementLiteral && nextName < names.size()) item->caption = names[nextName++];
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a->line < b->line || (a->line == b->line && a->column < b->column);
    });
    for (auto& item : items) layout.AppendItem(std::move(item));

    const auto& list = layout.Items();
    const bool formFeed = !list.empty() && list.back()->kind == kReportText &&
                          list.back()->caption.find('\f') != std::string::npos;
    layout.SetFormFeed(formFeed);
    if (formFeed) layout.RemoveItem(list.back().get());

    int lastLine = 0;
    for (const auto& item : layout.Items()) lastLine = std::max(lastLine, item->line);
    layout.Pages(lastLine / lines + 1);
    // The pages reach the last item's line; they must fit the grid an
    // editor and a report file hold, and every item the page's columns.
    for (const auto& item : layout.Items()) {
        if (layout.GetExtent().lines > kMaxItemLine + 1 && item->line == lastLine) {
            result.error = Quoted("Item '%s' lies beyond the last line a report can hold.", item->caption);
            return result;
        }
        if (const std::string outside = ItemOutsidePage(*item, layout); !outside.empty()) {
            result.error = outside;
            return result;
        }
    }
    result.layout.emplace(std::move(layout));
    return result;
}

std::string BuildUploadFile(ReportLayout& layout, int slot, const std::string& folder, const Dictionary& dictionary,
                            const ProgressFactory& progressWindows) {
    if (BusyFlag()) return {};
    if (layout.ItemCount() == 0) {
        ShowMessage("No Entries Defined. Nothing to upload.");
        return {};
    }
    if (slot < 0 || slot >= kReportSlotCount) return {};
    ControllerReportBytes file = BuildControllerReport(layout, dictionary);
    if (!file.ok()) {
        ShowPlainMessage(file.error);
        return {};
    }
    for (const std::string& note : file.notes) ShowPlainMessage(note);

    std::unique_ptr<IProgress> progress = MakeProgress(progressWindows, "Downloading Report...");
    progress->SetText("Sending...");
    const std::string name = DefaultReportFileNames[slot];
    TempFile temp({}, TargetName::Own);
    if (!temp.CreateWithBytes(file.bytes.data(), file.bytes.size(), folder + name) || !temp.Commit()) {
        ShowMessage("Unable to create output file.");
        return {};
    }
    return name;
}

ControllerReportLayout LoadControllerReport(int slot, const std::string& folder, const Dictionary& dictionary) {
    ControllerReportLayout result;
    if (BusyFlag() || slot < 0 || slot >= kReportSlotCount) return result;
    std::vector<uint8_t> bytes;
    std::string reason;
    switch (ReadFileBytes(folder + DefaultReportFileNames[slot], kMaxControllerReportSize, bytes,
                          &reason)) {
    case FileRead::kOk:
        break;
    case FileRead::kTooLarge:
        result.error = Refusal("file larger than 1 MiB", kMaxControllerReportSize);
        return result;
    default:
        return result;
    }
    return ParseControllerReport(bytes, dictionary);
}

}  // namespace ferrolyn
