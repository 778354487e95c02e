#include "platform/CFileHeader.h"

#include <algorithm>
#include <bit>

namespace ferrolyn {

namespace {

// Zero-fills first and copies at most 32 bytes, so the last byte always stays zero: a 40-byte
// title keeps its first 32.
void CopyText(std::array<char, CFileHeader::kTextBytes>& field, std::string_view text) {
    field.fill('\0');
    const std::size_t n = std::min(text.size(), CFileHeader::kTextBytes - 1);
    std::copy_n(text.data(), n, field.data());
}

// A loaded field may hold no zero byte; then all 33 bytes are returned.
std::string TextOf(const std::array<char, CFileHeader::kTextBytes>& field) {
    const auto end = std::find(field.begin(), field.end(), '\0');
    return std::string(field.begin(), end);
}

}  // namespace

CFileHeader::CFileHeader(std::uint32_t id, float version, std::string_view title, std::string_view copyright)
    : id_(id), version_(version) {
    CopyText(title_, title);
    CopyText(copyright_, copyright);
}

void CFileHeader::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteU32(id_);
        ar.WriteF32(version_);
        ar.WriteRaw(title_.data(), title_.size());
        ar.WriteRaw(copyright_.data(), copyright_.size());
        return;
    }
    id_ = ar.ReadU32();
    const std::uint32_t bits = ar.ReadU32();
    const float asFloat = std::bit_cast<float>(bits);
    // A stored integer version of 3 has bits that read as a tiny float below 0.1, so it becomes
    // 3.0.
    if (asFloat == 0.0f) {
        version_ = 0.0f;
    } else if (!(asFloat >= 0.1f && asFloat < 100.0f)) {
        // Also catches the NaN patterns, which compare false both ways.
        version_ = static_cast<float>(static_cast<std::int32_t>(bits));
    } else {
        version_ = asFloat;
    }
    ar.ReadRaw(title_.data(), title_.size());
    ar.ReadRaw(copyright_.data(), copyright_.size());
}

std::string CFileHeader::Title() const { return TextOf(title_); }
std::string CFileHeader::Copyright() const { return TextOf(copyright_); }

}  // namespace ferrolyn
