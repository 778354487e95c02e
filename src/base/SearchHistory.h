#pragma once
// The texts entered in the find dialog's search box, newest first.
#include <string>
#include <vector>

namespace ferrolyn {

class SearchHistory {
public:
    static constexpr size_t kMaxEntries = 15;

    // Puts text first; the oldest entry beyond fifteen is dropped. The same
    // text entered twice stands in the list twice.
    void Add(const std::string& text);
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    std::vector<std::string> entries_;
};

}  // namespace ferrolyn
