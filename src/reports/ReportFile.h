#pragma once
// The report layout's own file (".tw4rep") and the previous generation's
// (".RPX"), which is converted as it is read and saved only in the current
// format.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reports/ReportLayout.h"

namespace ferrolyn {

class Dictionary;

constexpr uint32_t kReportFileId = 0x7759;
constexpr uint32_t kOldReportFileId = 0x7757;
extern const char* const kReportFileTitle;  // "TarnwickIV Report Def (.RPX)"
constexpr size_t kReportTitleBytes = 33;
constexpr size_t kOldReportRecordSize = 299;

struct ReportFileLayout {
    std::optional<ReportLayout> layout;
    bool converted = false;  // a previous-generation file: offer to save it
    std::string error;       // reason and offset when refused
    bool ok() const { return layout.has_value(); }
};

// Empty when the item's place lies on the layout's pages (its columns, its
// lines times pages); else the message that names the item and its place.
std::string ItemOutsidePage(const CacheItem& item, const ReportLayout& layout);

std::vector<uint8_t> StoreReportFile(const ReportLayout& layout);
// Reads either format; nothing is loaded from a file with a bad byte or an
// item outside the page.
ReportFileLayout LoadReportFile(const std::vector<uint8_t>& bytes, const Dictionary& dictionary);

// Writes the file beside path and renames it over path when complete. False
// with the reason; the old file is then untouched.
bool SaveReportFile(const ReportLayout& layout, const std::string& path, std::string* error = nullptr);
// Reads and loads the file at path.
ReportFileLayout OpenReportFile(const std::string& path, const Dictionary& dictionary);

}  // namespace ferrolyn
