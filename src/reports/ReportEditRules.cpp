/*
 * Holds the checks the report editor runs before it accepts an edit. Format strings are checked
 * against the item's data type, item positions against the layout, advanced options against the
 * chosen registers, and new page options against the present items. The file also derives register
 * numbers from offsets and back, default formats, and an item's preview caption through
 * FormatReportValue. Each check gives 0 or an empty text when it accepts, and otherwise a message
 * for the user.
 */
#include "reports/ReportEditRules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "model/ColumnInfo.h"
#include "platform/NumberParse.h"
#include "reports/FormatReportValue.h"

namespace ferrolyn {

// Indexed by the codes CheckReportFormat returns, where 0 means accepted.
const std::array<std::string, 9> FormatCheckMessages = {
    "OK",
    "Invalid frame (percent char missing or duplicated).",
    "Format string exceeds maximum length.",
    "Missing or invalid type specifier",
    "Missing required modifier.(ld for Long Integer?).",
    "Type specifier does not match item data type",
    "Illegal flag character - must be <SPACE>,+, or -",
    "Entered width/precision value out of range.",
    "",
};

// Indexed by the print condition. Odd conditions test the item's own register, and even ones from
// 2 test the reference register, as CheckAdvancedOptions reads them.
const std::array<std::string, 10> PrintConditionNames = {
    "Always print this entry",
    "Print if value is nonzero",
    "Print if reference value is nonzero",
    "Print if indicated batch was delivered",
    "Print if reference register's batch was delivered",
    "Print if this product was delivered",
    "Print if reference register's product was delivered",
    "Print if this recipe was delivered",
    "Print if reference register's recipe was delivered",
    "",
};

// Listed in the same order as the character-set numbers of ReportCodePage.
const std::array<std::string, 5> ReportCharacterSetNames = {
    "Default  (1252 - ISO Latin-1)",  "Cyrillic (866 - Russian DOS)", "Cyrillic (1251 - Russian Windows)",
    "East European (1250)", "Greek (1253)",
};

const char* const kPasteOverlapText = "Cannot paste over existing item.";
const char* const kPasteOutsideText = "Cannot paste over edge of report, item exceeds page boundaries.";
const char* const kOptionsNoFitText = "New page boundaries won't fit the current report items";

namespace {

constexpr size_t kMaxFormatLength = 14;
constexpr int kMaxFormatField = 80;

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at i; false when they name a field above the limit.
bool FieldInRange(std::string_view f, size_t& i) {
    // Consumes all the digits, even past the limit, so i always ends after the field.
    int n = 0;
    bool over = false;
    for (; i < f.size() && IsDigit(f[i]); ++i) {
        n = n * 10 + (f[i] - '0');
        if (n > kMaxFormatField) over = true;
    }
    return !over;
}

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// Example: 3 enumeration texts allow a maximum of up to 3.
bool IsEnumerated(const ColumnInfo& c) {
    return c.enumerationGroup > 0 && c.maximum <= static_cast<float>(c.enumTexts.size());
}

bool InTables(const ColumnInfo* c, std::initializer_list<std::string_view> tables) {
    if (!c) return false;
    for (std::string_view t : tables)
        if (c->tableName == t) return true;
    return false;
}

}  // namespace

int CheckReportFormat(std::string_view type, std::string_view f, int kind) {
    const size_t percent = f.find('%');
    // Any '*' is refused under code 1, together with a missing '%'.
    if (percent == std::string_view::npos || Contains(f, '*')) return 1;
    if (f.size() > kMaxFormatLength) return 2;
    // The first letter after '%' is either the size modifier or the conversion; flags, width and
    // precision are passed over.
    size_t letter = percent + 1;
    while (letter < f.size() && !IsLetter(f[letter])) ++letter;
    if (letter >= f.size()) return 3;

    const auto at = [&](size_t i) { return i < f.size() ? f[i] : '\0'; };
    char conversion;
    bool longLong = false;
    // Example "%-8.2lf": the letter is 'l' but not "ll", so the conversion is the 'f' after it.
    if (f[letter] == 'l' && at(letter + 1) == 'l') {
        longLong = true;
        conversion = at(letter + 2);
    } else if (Contains("FLhNl", f[letter])) {
        conversion = at(letter + 1);
    } else {
        conversion = f[letter];
    }

    // The character after '%' must be a digit (so the '0' flag passes), a flag, or the letter
    // itself as in "%d".
    const char first = at(percent + 1);
    const char expected = longLong ? conversion : f[letter];
    if (!(IsDigit(first) || first == expected || first == ' ' || first == '+' || first == '-' || first == '#'))
        return 6;

    size_t i = percent + 1;
    while (i < f.size() && Contains(" +-#", f[i])) ++i;
    // A width or precision above 80 gives code 7: for example, "%90d".
    if (!FieldInRange(f, i)) return 7;
    if (at(i) == '.') {
        ++i;
        if (!FieldInRange(f, i)) return 7;
    }

    bool matches = true;
    // DATE items of kind 0 or 1, and TEXT items, need 's'. DATE items of other kinds, and types
    // other than TEXT, INTEGER and FLOAT, pass any conversion.
    if ((type == "DATE" && (kind == 0 || kind == 1)) || type == "TEXT")
        matches = conversion == 's';
    else if (type == "INTEGER")
        matches = conversion != '\0' && Contains("dioxXu", conversion);
    else if (type == "FLOAT")
        matches = conversion != '\0' && Contains("feEgG", conversion);
    return matches ? 0 : 5;
}

std::string ValidateReportFormat(int kind, const ColumnInfo* column, std::string_view format) {
    if (!column) return {};
    // Items of a kind other than 0, and enumerated columns, print text, so they are checked as
    // TEXT.
    const bool asText = kind != 0 || IsEnumerated(*column);
    const int code = asText ? CheckReportFormat("TEXT", format, 1) : CheckReportFormat(column->dataType, format, 0);
    if (code == 0) return {};
    // A code that has no message falls back to message 3.
    const std::string& reason = FormatCheckMessages[static_cast<size_t>(code) < FormatCheckMessages.size() ? code : 3];
    return "Invalid Format String - " + reason;
}

int CanPlaceItem(const ReportLayout& layout, const CacheItem* self, int line, int column, int width) {
    const ReportSize extent = layout.GetExtent();
    // Line and column are zero-based here. An item may end exactly at the last column: a column +
    // width equal to the column count fits.
    if (extent.columns < column + width || column < 0 || line >= extent.lines || line < 0) return kPlaceOutside;
    // Ranges are half-open, and a width of 0 counts as 1. Example: an item at column 10 with a
    // caption of 5 covers 10 to 14, so a new item at 14 overlaps and one at 15 does not.
    const int end = column + (width > 0 ? width : 1);
    const auto [first, last] = layout.LineSpan(line, line);
    for (size_t i = first; i < last; ++i) {
        const CacheItem* item = layout.Items()[i].get();
        // The item being placed is skipped, so a moved item cannot collide with its own old place.
        if (item == self) continue;
        const int itemEnd = item->column + std::max(item->CaptionLength(), 1);
        if (item->column < end && column < itemEnd) return kPlaceOverlap;
    }
    return kPlaceFree;
}

std::string CheckItemPlace(const ReportLayout& layout, const CacheItem* self, int line, int column, int width) {
    // The dialog's line and column count from 1, while CanPlaceItem's count from 0.
    if (line < 1 || column < 1) return "Cannot have a non-positive line/column - choose another line or column";
    switch (CanPlaceItem(layout, self, line - 1, column - 1, width)) {
    case kPlaceOverlap:
        return "Placing a report item at this position would cause overlap with an existing item. Please choose a "
               "different line and/or column.";
    case kPlaceOutside:
        return "Placing a report item at this position would exceed the column bounds. Please choose a different "
               "line and/or column.";
    default: return {};
    }
}

bool IsBatchProductColumn(const ColumnInfo& column) { return column.tableName == "batch_product_data"; }

// Example: paramId 0x5000, row 3 and product 2 give 0x5000 + 0x30 + 2 = 0x5032. Other columns add
// only the row.
uint32_t RegisterOf(const ColumnInfo& column, int row, int product) {
    if (IsBatchProductColumn(column))
        return column.paramId + static_cast<uint32_t>(row) * 16u + static_cast<uint32_t>(product);
    return column.paramId + static_cast<uint32_t>(row);
}

// Reads the instance from the register's low bits, so 0x5032 gives back row 3 and product 2. Other
// columns give the low 12 bits as the row and product 1.
RegisterInstance InstanceOf(const ColumnInfo& column, uint32_t registerId) {
    if (IsBatchProductColumn(column))
        return {static_cast<int>((registerId >> 4) & 0xFF), static_cast<int>(registerId & 0xF)};
    return {static_cast<int>(registerId & 0xFFF), 1};
}

// Replaces everything from the first '*' to the last by width.precision: "%*.*f" with width 8 and
// precision 2 gives "%8.2f".
std::string FormatFromPrintFormat(const ColumnInfo& column) {
    const std::string& p = column.printFormat;
    const size_t first = p.find('*');
    if (first == std::string::npos) return p;
    const size_t last = p.rfind('*');
    char middle[32];
    std::snprintf(middle, sizeof middle, "%d.%d", column.width, column.precision);
    return p.substr(0, first) + middle + p.substr(last + 1);
}

// Refreshes the register name, format and sample caption from kind and column. reset puts the
// format back to the default for that kind.
void ItemPreview::Update(bool reset) {
    if (kind == kReportText) {
        registerName.clear();
        registerId = 0;
        column = nullptr;
        if (reset) {
            format = "%s";
            caption.clear();
        }
        return;
    }
    if (!column) {
        registerName = "<none>";
        caption = "<none>";
        registerId = 0;
        format.clear();
        return;
    }
    const ColumnInfo& c = *column;
    if (!c.displayName.empty()) registerName = c.displayName;
    // The instance is read from registerId's bits, the same way InstanceOf does.
    if (c.maxRows > 1) {
        const int instance = IsBatchProductColumn(c) ? static_cast<int>((registerId >> 4) & 0xFF)
                                                     : static_cast<int>(registerId & 0xFFF);
        registerName += " (" + std::to_string(instance) + ")";
    }
    // reset forces "%s". Otherwise an alternate format wins, and the item format replaces any
    // format other than "%s".
    const auto textFormat = [&] {
        if (reset)
            format = "%s";
        else if (!alternateFormat.empty())
            format = alternateFormat;
        else if (!itemFormat.empty() && format != "%s")
            format = itemFormat;
    };
    if (kind == kReportDescription) {
        textFormat();
        caption = FormatReportValue(format, c.displayName);
    } else if (c.dataType == "TEXT") {
        textFormat();
        // A TEXT sample is a run of 'N's as long as the maximum, or as the width when the maximum
        // is 0, limited to 0..255.
        const int n = c.maximum != 0.0f ? static_cast<int>(c.maximum) : c.width;
        caption = FormatReportValue(format, std::string(static_cast<size_t>(std::clamp(n, 0, 255)), 'N'));
    } else if (IsEnumerated(c)) {
        format = alternateFormat.empty() ? "%s" : alternateFormat;
        caption = c.enumTexts.empty() ? std::string() : FormatReportValue(format, c.enumTexts.front());
    } else {
        // A format that fails the type check, or a reset, falls back to the column's print format.
        if (alternateFormat != c.printFormat) format = alternateFormat;
        if (reset || CheckReportFormat(c.dataType, format, kind) != 0) {
            format = FormatFromPrintFormat(c);
            alternateFormat.clear();
        }
        // The sample value is the column's maximum, truncated for every type except FLOAT.
        const double value = c.dataType == "FLOAT" ? static_cast<double>(c.maximum)
                                                   : static_cast<double>(static_cast<long long>(c.maximum));
        caption = FormatReportValue(format, value);
    }
}

// An offset needs a data column with at least two rows and an integral reference register.
bool OffsetAllowed(const ColumnInfo* data, const ColumnInfo* reference) {
    if (!data || !reference) return false;
    return data->maxRows >= 2 && reference->dataType != "TEXT" && reference->dataType != "FLOAT";
}

// The offset checks come first. Each batch, product or recipe condition then needs its register in
// one of the listed tables: for example, condition 6 needs a reference column of a product table.
std::string CheckAdvancedOptions(bool offsetFlag, int printCondition, const ColumnInfo* data,
                                 const ColumnInfo* reference) {
    if (offsetFlag) {
        if (!data) return "Must select a valid data parameter in the 'Edit Item' Dialog";
        if (!reference)
            return "Must select a valid reference parameter (or clear \"Use refererence Register's value...\" "
                   "checkbox)";
        if (reference->dataType == "TEXT" || reference->dataType == "FLOAT")
            return "reference Parameter must be an integral type to use the value as an offset";
        if (data->maxRows < 2) return "Cannot use an offset for this report item";
    }
    if (printCondition == 0) return {};
    const bool own = printCondition % 2 == 1;
    const ColumnInfo* c = own ? data : reference;
    if (!c)
        return own ? "Function selected only valid for database data type items"
                   : "Function selected requires a valid reference register";
    switch (printCondition) {
    case 3:
    case 4:
        if (!InTables(c, {"batch_data", "batch_product_data", "batch_setup"}))
            return "Function selected requires a register that has a batch offset";
        break;
    case 5:
    case 6:
        if (!InTables(c, {"product_live_data", "product_nonresets", "batch_product_data", "Bool_product_alarms",
                          "product_config"}))
            return "Function selected requires a register that has a product offset";
        break;
    case 7:
    case 8:
        if (!InTables(c, {"recipe_config", "recipe_profile", "recipe_nonresets", "recipe_inj_config"}))
            return "Function selected requires a register that has a recipe offset";
        break;
    default: break;
    }
    return {};
}

namespace {

// Digits only, at least 1 and at most max.
bool ReadCount(std::string_view text, int max, int& n) {
    // Texts longer than 256 characters are refused before parsing.
    if (text.empty() || text.size() > 256) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    const std::optional<int> number = ParseNumber<int>(text);
    if (number) n = *number;
    return number && n >= 1 && n <= max;
}

}  // namespace

// Fields are checked in dialog order, and only the first invalid one is reported. The items are
// checked only when all three fields parse.
ReportOptionsCheck CheckReportOptions(const ReportLayout& layout, std::string_view columns, std::string_view lines,
                                      std::string_view pages) {
    ReportOptionsCheck out;
    // A page's columns and lines are single bytes in the controller's file,
    // and every line of every page must be a line number it can read.
    if (!ReadCount(columns, kMaxPageColumns, out.pageSize.columns)) {
        out.invalidField = ReportOptionsCheck::kColumns;
        return out;
    }
    if (!ReadCount(lines, kMaxPageLines, out.pageSize.lines)) {
        out.invalidField = ReportOptionsCheck::kLines;
        return out;
    }
    // Example: 3 pages of 66 lines give 198 lines, which must not exceed kMaxItemLine + 1.
    if (!ReadCount(pages, kMaxItemLine + 1, out.pages) || out.pages * out.pageSize.lines > kMaxItemLine + 1) {
        out.invalidField = ReportOptionsCheck::kPages;
        return out;
    }
    const int allLines = out.pageSize.lines * out.pages;
    for (const auto& item : layout.Items()) {
        if (item->column + item->CaptionLength() > out.pageSize.columns || item->line >= allLines) {
            out.message = kOptionsNoFitText;
            return out;
        }
    }
    return out;
}

}  // namespace ferrolyn
