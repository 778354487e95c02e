#include "reports/ReportLayout.h"

#include <algorithm>

namespace ferrolyn {

namespace {

// Reading order: line, then column. The list is kept in it, so places are
// found by halving rather than by walking a report of many thousand items.
bool Before(int line, int column, const CacheItem& s) {
    return line < s.line || (line == s.line && column < s.column);
}
bool After(const CacheItem& s, int line, int column) {
    return s.line < line || (s.line == line && s.column < column);
}

}  // namespace

size_t ReportLayout::InsertItemSorted(std::unique_ptr<CacheItem> item) {
    const int line = item->line, column = item->column;
    auto after = std::upper_bound(items_.begin(), items_.end(), 0, [&](int, const std::unique_ptr<CacheItem>& s) {
        return Before(line, column, *s);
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
    const int at = IndexOf(item);
    if (at < 0) return nullptr;
    std::unique_ptr<CacheItem> owned = std::move(items_[static_cast<size_t>(at)]);
    items_.erase(items_.begin() + at);
    return owned;
}

CacheItem* ReportLayout::FindItem(int line, int column) const {
    auto it = std::lower_bound(items_.begin(), items_.end(), 0, [&](const std::unique_ptr<CacheItem>& s, int) {
        return After(*s, line, column);
    });
    if (it != items_.end() && (*it)->line == line && (*it)->column == column) return it->get();
    return nullptr;
}

int ReportLayout::IndexOf(const CacheItem* item) const {
    // By address alone: a caller may hold an item it has just moved, or one
    // that a new layout replaced, and asks before it reads the item.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

std::pair<size_t, size_t> ReportLayout::LineSpan(int firstLine, int lastLine) const {
    auto first = std::lower_bound(items_.begin(), items_.end(), firstLine,
                                  [](const std::unique_ptr<CacheItem>& s, int line) { return s->line < line; });
    auto last = std::upper_bound(first, items_.end(), lastLine,
                                 [](int line, const std::unique_ptr<CacheItem>& s) { return line < s->line; });
    return {static_cast<size_t>(first - items_.begin()), static_cast<size_t>(last - items_.begin())};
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
