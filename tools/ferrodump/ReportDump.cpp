// Report layouts: the layout's own file (.tw4rep), the previous generation's
// (.RPX) and the controller's report files (BAT_RPT1.CFG and the others).
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "Dump.h"
#include "model/DbInfo.h"
#include "model/Dictionary.h"
#include "platform/Archive.h"
#include "platform/CFileHeader.h"
#include "reports/ControllerReport.h"
#include "reports/ReportFile.h"

namespace ferrodump {
namespace {

using namespace ferrolyn;

// Always prints eight upper-case hex digits, so 255 becomes 0x000000FF.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// "table.column row n" of a register, or its number alone.
std::string RegisterText(uint32_t id, const Dictionary& dictionary) {
    // An id of 0 means there is no register.
    if (id == 0) return "none";
    // The column comes from ParamIdColumnKey and the row from ParamIdRow. A match prints as, for
    // example, "0x... (table.column row 3)". Without a match, only the hex number is printed.
    auto it = dictionary.ColumnNameMap().find(ParamIdColumnKey(id));
    std::string text = Hex(id);
    if (it != dictionary.ColumnNameMap().end()) {
        std::string path = it->second;
        const size_t split = path.find("%%");
        // Only the first "%%" in the stored name is replaced by a dot.
        if (split != std::string::npos) path.replace(split, 2, ".");
        text += " (" + path + " row " + std::to_string(ParamIdRow(id)) + ")";
    }
    return text;
}

// Text with control characters shown as \xNN.
std::string Shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Bytes below 0x20 and DEL are escaped, so a tab becomes \x09. Bytes of 0x80 and above
        // pass through unchanged.
        if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Used by both report dumps to print the parsed layout: page settings, title, then one line per
// item.
void PrintLayout(const ReportLayout& layout, const Dictionary& dictionary, std::ostream& out) {
    const ReportSize page = layout.GetPageSize();
    out << "page " << page.columns << " x " << page.lines << ", pages " << layout.GetPages() << ", character set "
        << layout.GetCharacterSet() << ", form feed " << (layout.FormFeed() ? "on" : "off") << "\n";
    out << "title \"" << Shown(layout.Title()) << "\"\n";
    out << layout.ItemCount() << " items\n";
    for (const auto& item : layout.Items()) {
        out << "  (" << item->line << ", " << item->column << ") ";
        switch (item->kind) {
        case kReportText: out << "text"; break;
        case kReportDescription: out << "description"; break;
        case kReportIndexedValue: out << "indexed value"; break;
        // Any kind not listed above is a value, and offsetFlag selects which label it gets.
        default: out << (item->offsetFlag ? "offset value" : "value"); break;
        }
        out << " \"" << Shown(item->caption) << "\" format \"" << Shown(item->format) << "\"";
        // Text items show a register only when it is non-zero. Every other kind always shows its
        // register, printing "none" for 0.
        if (item->kind != kReportText || item->registerId != 0)
            out << " register " << RegisterText(item->registerId, dictionary);
        if (item->reference != 0) out << " reference " << RegisterText(item->reference, dictionary);
        if (item->printCondition != 0) out << " condition " << item->printCondition;
        out << "\n";
    }
}

}  // namespace

void DumpReportFile(const DumpInput& input) {
    const Dictionary& dictionary = input.Dictionary();
    ReportFileLayout result = LoadReportFile(input.bytes, dictionary);
    // A load failure throws the loader's message.
    if (!result.ok()) throw std::runtime_error(result.error);
    // The header is read again from the start of the bytes with a fresh archive, separately from
    // LoadReportFile.
    Archive ar = Archive::ForLoading(input.bytes);
    CFileHeader header(0, 0.0f, "", "");
    header.Serialize(ar);
    char version[32];
    std::snprintf(version, sizeof version, "%.10g", header.Version());
    input.out << "header id " << Hex(header.Id()) << ", version " << version << ", \"" << header.Title()
              << "\", \"" << header.Copyright() << "\"" << (result.converted ? " (converted)" : "") << "\n";
    PrintLayout(*result.layout, dictionary, input.out);
}

void DumpControllerReport(const DumpInput& input) {
    const Dictionary& dictionary = input.Dictionary();
    ControllerReportLayout result = ParseControllerReport(input.bytes, dictionary);
    if (!result.ok()) throw std::runtime_error(result.error);
    const std::vector<uint8_t>& b = input.bytes;
    std::ostream& out = input.out;
    // Lines and columns per page are the raw bytes at offsets 9 and 10.
    out << "header: lines per page " << int(b[9]) << ", columns per page " << int(b[10]) << "\n";

    // The parse succeeded, so every element, text and record below is in bounds.
    size_t at = kElementSize;
    // Elements begin after the first element-sized block.
    out << "elements:\n";
    for (;; at += kElementSize) {
        const rpt_entry e = UnpackElement(&b[at]);
        // The element list ends at the first element whose line, column and marker are all zero.
        if (e.line == 0 && e.column == 0 && e.marker == 0) break;
        // strnlen caps the text at the field's size, so a field without a terminating zero still
        // stops there.
        const std::string text(e.text.data(), strnlen(e.text.data(), e.text.size()));
        // Line, column and condition are masked to their low 16 bits.
        out << "  +" << at << " line slot " << (e.line & 0xFFFF) << " column slot " << (e.column & 0xFFFF) << " type "
            << Hex(e.type) << " register slot " << e.registerSlot << " reference slot " << e.referenceSlot
            << " condition " << (e.printCondition & 0xFFFF) << " format \"" << Shown(text) << "\"\n";
    }
    // Steps past the all-zero element that ends the list.
    at += kElementSize;
    out << "literals:\n";
    // Literals are zero-terminated strings, and the list ends at an empty one, that is, a lone
    // zero byte.
    while (b[at] != 0) {
        const std::string text(reinterpret_cast<const char*>(&b[at]));
        out << "  +" << at << " \"" << Shown(text) << "\"\n";
        at += text.size() + 1;
    }
    // Steps past that closing zero byte.
    ++at;
    out << "records:\n";
    // The rest of the file is read as DbInfo records of kDbInfoSize bytes each. A trailing partial
    // record is not printed.
    for (size_t n = 0; at + kDbInfoSize <= b.size(); at += kDbInfoSize, ++n) {
        DbInfo info;
        UnpackDbInfo(&b[at], info);
        out << "  " << n << ": " << info.table << "." << info.column << " index " << int(info.index) << " sub-index "
            << int(info.subIndex) << " product " << int(info.product) << " -> "
            << RegisterText(MergeReportRegister(info, dictionary), dictionary) << "\n";
    }
    out << "layout:\n";
    PrintLayout(*result.layout, dictionary, out);
}

}  // namespace ferrodump
