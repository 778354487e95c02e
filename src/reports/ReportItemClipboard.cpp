#include "reports/ReportItemClipboard.h"

#include "platform/Archive.h"

namespace ferrolyn {

const char* const kReportEntryFormatName = "FerrolynReportEntry";

namespace {

// Far above any item the editor makes (a caption of 254 characters and a
// format of 14); a bigger block is not one of ours.
constexpr size_t kMaxEntryBytes = 4096;

}  // namespace

std::vector<uint8_t> EncodeReportEntry(const CacheItem& item) {
    Archive ar = Archive::ForStoring();
    item.Store(ar);
    return ar.TakeBytes();
}

std::unique_ptr<CacheItem> DecodeReportEntry(const std::vector<uint8_t>& block, const Dictionary& dictionary) {
    if (block.size() < CacheItem::kMinBodyBytes || block.size() > kMaxEntryBytes) return nullptr;
    try {
        Archive ar = Archive::ForLoading(std::span<const uint8_t>(block.data(), block.size()));
        auto item = std::make_unique<CacheItem>();
        item->Load(ar, dictionary);
        if (!ar.AtEnd()) return nullptr;
        if (item->caption.empty()) item->caption = "<none>";
        item->line = 0;
        item->column = 0;
        item->grabOffset = 0;
        return item;
    } catch (const ArchiveError&) {
        return nullptr;
    }
}

std::string ReportTextFromClipboard(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace ferrolyn
