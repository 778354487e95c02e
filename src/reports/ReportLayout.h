#pragma once
// A report layout: page size, pages, form feed, character set, title and the
// items, kept sorted by line, then column, so that the controller prints and
// the view tabs through them in reading order.
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/TransferKind.h"
#include "reports/CacheItem.h"

namespace ferrolyn {

// Report slots 0-4; their files are DefaultReportFileNames (model/TransferKind.h).
constexpr int kReportSlotCount = kReportSlots;

struct ReportSize {
    int columns = 0;
    int lines = 0;
    bool operator==(const ReportSize&) const = default;
};

class ReportLayout {
public:
    ReportLayout() { UpdateExtent(); }
    ReportLayout(const ReportLayout&) = delete;
    ReportLayout& operator=(const ReportLayout&) = delete;
    ReportLayout(ReportLayout&&) noexcept = default;
    ReportLayout& operator=(ReportLayout&&) noexcept = default;

    const std::vector<std::unique_ptr<CacheItem>>& Items() const { return items_; }
    size_t ItemCount() const { return items_.size(); }

    // Takes the item and places it before the first item that lies after it
    // (greater line, or same line and greater column); returns its position.
    size_t InsertItemSorted(std::unique_ptr<CacheItem> item);
    // Puts an item of the list back in order after its line or column
    // changed; returns its new position, or -1 when it is not in the list.
    int ResortItem(const CacheItem* item);
    // Hands the item back to the caller; null when it is not in the list.
    std::unique_ptr<CacheItem> RemoveItem(const CacheItem* item);
    // The item at exactly that place, or null.
    CacheItem* FindItem(int line, int column) const;
    // The item's position in the list, or -1 when it is not there; item is
    // only compared, never read.
    int IndexOf(const CacheItem* item) const;
    // Positions [first, second) of the items on lines first to last: the
    // window draws and hit-tests only the lines it shows.
    std::pair<size_t, size_t> LineSpan(int firstLine, int lastLine) const;
    // Appends without sorting: for readers, which sort what they read first.
    void AppendItem(std::unique_ptr<CacheItem> item) { items_.push_back(std::move(item)); }
    void ClearItems() { items_.clear(); }

    // columns x (lines x pages).
    void UpdateExtent();
    ReportSize GetExtent() const { return extent_; }

    // Sets the page size when both are above 0; returns it.
    ReportSize PageSize(int columns = 0, int lines = 0);
    // Sets the pages when n is above 0; returns them.
    int Pages(int n = 0);
    // Sets the character set when n is 0 or more; returns it.
    int CharacterSet(int n = -1);
    ReportSize GetPageSize() const { return page_; }
    int GetPages() const { return pages_; }
    int GetCharacterSet() const { return characterSet_; }
    bool FormFeed() const { return formFeed_; }
    void SetFormFeed(bool on) { formFeed_ = on; }
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

private:
    std::vector<std::unique_ptr<CacheItem>> items_;
    std::string title_;
    ReportSize page_{80, 60};
    ReportSize extent_;
    int pages_ = 1;
    bool formFeed_ = true;
    int characterSet_ = 0;
};

}  // namespace ferrolyn
