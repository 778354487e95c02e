#pragma once
// The fixed 74-byte header in front of the report and equation-set files:
// id, version, title and copyright. The header knows nothing of the
// documents; each document decides which ids and versions it accepts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Archive.h"

namespace ferrolyn {

class CFileHeader {
public:
    static constexpr std::size_t kTextBytes = 33;
    static constexpr std::size_t kSize = 4 + 4 + 2 * kTextBytes;

    // Texts are narrow bytes; longer ones are cut at 32.
    CFileHeader(std::uint32_t id, float version, std::string_view title, std::string_view copyright);
    virtual ~CFileHeader() = default;

    // Storing writes the four fields; loading reads them back, taking a
    // version field outside [0.1, 100) as a 32-bit integer so that files
    // carrying a small integer version read as that integer.
    virtual void Serialize(Archive& ar);

    std::uint32_t Id() const { return id_; }
    float Version() const { return version_; }
    // The text up to its first zero byte.
    std::string Title() const;
    std::string Copyright() const;
    const std::array<char, kTextBytes>& TitleBytes() const { return title_; }
    const std::array<char, kTextBytes>& CopyrightBytes() const { return copyright_; }

private:
    std::uint32_t id_;
    float version_;
    std::array<char, kTextBytes> title_{};
    std::array<char, kTextBytes> copyright_{};
};

// The version written by this program; it reads back as 1008981770.0.
inline constexpr float kFileHeaderVersion = 0.01f;
// The copyright text both archive documents carry.
inline constexpr std::string_view kFileHeaderCopyright = "Copyright Pellmor";

}  // namespace ferrolyn
