#pragma once
// The layouts the golden files are made from.
#include <memory>

#include "model/Dictionary.h"
#include "reports/ReportLayout.h"

namespace ferrolyn::test {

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
    layout.InsertItemSorted(DataItem(dict, 1, 10, kReportDataValue, 0x42103002, "%10.1f"));
    auto offset = DataItem(dict, 2, 10, kReportDataValue, 0x42404001, offsetFormat);
    offset->offsetFlag = 1;
    offset->reference = 0x22100002;
    offset->referenceInfo = dict.FindColumnInfo(offset->reference);
    offset->printCondition = 2;
    layout.InsertItemSorted(std::move(offset));
    layout.InsertItemSorted(DataItem(dict, 3, 1, kReportDescription, 0x22E09001, descriptionFormat));
    return layout;
}

}  // namespace ferrolyn::test
