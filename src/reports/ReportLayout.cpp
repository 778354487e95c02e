#include "reports/ReportLayout.h"

#include <algorithm>

namespace ferrolyn {

size_t ReportLayout::InsertItemSorted(std::unique_ptr<CacheItem> item) {
    auto after = std::find_if(items_.begin(), items_.end(), [&](const std::unique_ptr<CacheItem>& s) {
        return item->line < s->line || (item->line == s->line && item->column < s->column);
    });
    const size_t pos = static_cast<size_t>(after - items_.begin());
    items_.insert(after, std::move(item));
    return pos;
}

int ReportLayout::ResortItem(const CacheItem* item) {
    std::unique_ptr<CacheItem> owned = RemoveItem(item);
    if (!owned) return -1;
    return static_cast<int>(InsertItemSorted(std::move(owned)));
}

std::unique_ptr<CacheItem> ReportLayout::RemoveItem(const CacheItem* item) {
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const std::unique_ptr<CacheItem>& s) { return s.get() == item; });
    if (it == items_.end()) return nullptr;
    std::unique_ptr<CacheItem> owned = std::move(*it);
    items_.erase(it);
    return owned;
}

CacheItem* ReportLayout::FindItem(int line, int column) const {
    for (const auto& s : items_) {
        if (s->line > line) break;
        if (s->line == line && s->column == column) return s.get();
    }
    return nullptr;
}

void ReportLayout::UpdateExtent() { extent_ = {page_.columns, page_.lines * pages_}; }

ReportSize ReportLayout::PageSize(int columns, int lines) {
    if (columns > 0 && lines > 0) {
        page_ = {columns, lines};
        UpdateExtent();
    }
    return page_;
}

int ReportLayout::Pages(int n) {
    if (n > 0) {
        pages_ = n;
        UpdateExtent();
    }
    return pages_;
}

int ReportLayout::CharacterSet(int n) {
    if (n >= 0) characterSet_ = n;
    return characterSet_;
}

}  // namespace ferrolyn
