#pragma once
// The checks and previews behind the report editor's windows: where an item
// may stand, whether a print format suits an item, what an item shows while
// it is edited, the advanced options and the page options. Windows call
// these and show the texts they return.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "reports/ReportLayout.h"

namespace ferrolyn {

struct ColumnInfo;

// Texts of CheckReportFormat's results by code; the empty one ends the list.
extern const std::array<std::string, 9> FormatCheckMessages;
// Print conditions by index; the empty one ends the list.
extern const std::array<std::string, 10> PrintConditionNames;

// 0 when format suits a value of the data type ("TEXT", "INTEGER",
// "FLOAT", "DATE"; others are not checked) for the kind of item, else the
// code of the fault (see FormatCheckMessages).
int CheckReportFormat(std::string_view type, std::string_view format, int kind);
// The format check of the item dialogs: empty when the format suits the
// column (or there is none), else "Invalid Format String - ..." to show.
std::string ValidateReportFormat(int kind, const ColumnInfo* column, std::string_view format);

enum PlaceResult : int { kPlaceFree = 0, kPlaceOverlap = 1, kPlaceOutside = 2 };
// Whether width cells from (line, column) lie on the layout's pages and clear
// of every item but self (null: a new item).
int CanPlaceItem(const ReportLayout& layout, const CacheItem* self, int line, int column, int width);
extern const char* const kPasteOverlapText;  // "Cannot paste over existing item."
extern const char* const kPasteOutsideText;  // "Cannot paste over edge of report, ..."
// The item dialog's place check (line and column from 1): empty, or the text
// to show.
std::string CheckItemPlace(const ReportLayout& layout, const CacheItem* self, int line, int column, int width);

// Batch product registers number the product in their low four bits.
bool IsBatchProductColumn(const ColumnInfo& column);
// The register of a column's instance, and back.
uint32_t RegisterOf(const ColumnInfo& column, int row, int product);
struct RegisterInstance {
    int row = 0;
    int product = 1;
};
RegisterInstance InstanceOf(const ColumnInfo& column, uint32_t registerId);

// What the item dialog shows for its kind and column: register name, format
// and caption. Fields are read and written by UpdatePreview.
struct ItemPreview {
    int kind = kReportText;
    const ColumnInfo* column = nullptr;
    uint32_t registerId = 0;
    std::string registerName;
    std::string format;
    std::string caption;
    std::string alternateFormat;  // the advanced dialog's
    std::string itemFormat;       // the edited item's own

    // reset: the kind or column just changed, so the format starts over.
    void Update(bool reset);
};
// "%*.*f" with width 8 and precision 2 gives "%8.2f".
std::string FormatFromPrintFormat(const ColumnInfo& column);

// The advanced options' check: empty, or the text to show.
std::string CheckAdvancedOptions(bool offsetFlag, int printCondition, const ColumnInfo* data,
                                 const ColumnInfo* reference);
// Whether the "use the reference's value as offset" box may be ticked.
bool OffsetAllowed(const ColumnInfo* data, const ColumnInfo* reference);

// The options dialog's check of the typed page size and pages against the
// layout's items.
struct ReportOptionsCheck {
    enum Field { kNone = -1, kColumns = 0, kLines = 1, kPages = 2 };
    int invalidField = kNone;  // that field gets "Invalid"
    std::string message;       // or this is shown
    ReportSize pageSize;
    int pages = 0;
    bool ok() const { return invalidField == kNone && message.empty(); }
};
ReportOptionsCheck CheckReportOptions(const ReportLayout& layout, std::string_view columns, std::string_view lines,
                                      std::string_view pages);
extern const char* const kOptionsNoFitText;  // "New page boundaries won't fit the current report items"
constexpr int kMaxPageColumns = 255;
constexpr int kMaxPageLines = 255;

// The controller's standard page sizes and their names in the options dialog.
constexpr ReportSize kDefaultPageSize{80, 60};
constexpr ReportSize kWidePageSize{132, 60};
extern const std::array<std::string, 5> ReportCharacterSetNames;

}  // namespace ferrolyn
