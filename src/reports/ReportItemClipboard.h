#pragma once
// The "FerrolynReportEntry" clipboard and drag record: the item's body as
// the report file stores it, so another running program, or another report,
// can take it. A block that does not read as exactly one item is refused.
#include <cstdint>
#include <memory>
#include <vector>

#include "reports/CacheItem.h"

namespace ferrolyn {

class Dictionary;

extern const char* const kReportEntryFormatName;  // "FerrolynReportEntry"

std::vector<uint8_t> EncodeReportEntry(const CacheItem& item);
// A detached item at line 0, column 0, or null for a block that does not
// parse (truncated, trailing bytes, bad kind, oversized).
std::unique_ptr<CacheItem> DecodeReportEntry(const std::vector<uint8_t>& block, const Dictionary& dictionary);

// A text dropped or pasted onto a report: line breaks become blanks.
std::string ReportTextFromClipboard(std::string text);

}  // namespace ferrolyn
