#include "platform/CFileHeader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace ferrolyn {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Store(CFileHeader& header) {
    Archive ar = Archive::ForStoring();
    header.Serialize(ar);
    return ar.TakeBytes();
}

TEST(CFileHeader, ReportHeaderBytes) {
    CFileHeader header(0x7759, kFileHeaderVersion, "TarnwickIV Report Def (.RPX)", kFileHeaderCopyright);
    const Bytes b = Store(header);
    ASSERT_EQ(b.size(), 74u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{0x59, 0x77, 0x00, 0x00, 0x0A, 0xD7, 0x23, 0x3C}));
    const std::string title = "TarnwickIV Report Def (.RPX)";
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 8 + 28), title);
    EXPECT_EQ(Bytes(b.begin() + 36, b.begin() + 41), Bytes(5, 0));
    EXPECT_EQ(std::string(b.begin() + 41, b.begin() + 41 + kFileHeaderCopyright.size()), kFileHeaderCopyright);
    EXPECT_EQ(b[73], 0);

    CFileHeader read(0, 0, "", "");
    Archive in = Archive::ForLoading(b);
    read.Serialize(in);
    EXPECT_EQ(read.Id(), 0x7759u);
    // The version bytes read back as an integer: 0x3C23D70A is 1008981770, which is then converted
    // to float.
    EXPECT_EQ(read.Version(), 1008981770.0f);
    EXPECT_EQ(read.Title(), title);
    EXPECT_TRUE(in.AtEnd());
}

TEST(CFileHeader, VersionFieldConversions) {
    struct Case { std::uint32_t bits; float expected; };
    const Case cases[] = {
        {std::bit_cast<std::uint32_t>(0.01f), 1008981770.0f},
        {8, 8.0f},
        {std::bit_cast<std::uint32_t>(1.5f), 1.5f},
        {std::bit_cast<std::uint32_t>(0.1f), 0.1f},
        {std::bit_cast<std::uint32_t>(100.0f), 1120403456.0f},
        {0, 0.0f},
        {std::bit_cast<std::uint32_t>(-1.0f), -1082130432.0f},
    };
    // Writes only the version bits into an otherwise zeroed header. Some patterns come back as the
    // float they hold, such as 1.5 and 0.1. Others come back as their value as a signed 32-bit
    // integer: the bits of -1.0f, BF800000, give -1082130432.
    for (const Case& c : cases) {
        Bytes b(74, 0);
        std::memcpy(b.data() + 4, &c.bits, 4);
        CFileHeader header(0, 0, "", "");
        Archive in = Archive::ForLoading(b);
        header.Serialize(in);
        EXPECT_EQ(header.Version(), c.expected) << std::hex << c.bits;
    }
}

TEST(CFileHeader, LongTitleKeepsThirtyTwoCharacters) {
    const std::string forty = "0123456789abcdefghijABCDEFGHIJ!?klmnopqr";
    CFileHeader header(0x7769, kFileHeaderVersion, forty, "c");
    const Bytes b = Store(header);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 40), forty.substr(0, 32));
    EXPECT_EQ(b[40], 0);
    EXPECT_EQ(b[41], 'c');
    // The object reports the shortened title as well.
    EXPECT_EQ(header.Title(), forty.substr(0, 32));
}

TEST(CFileHeader, ShortFileRaisesEndOfFile) {
    CFileHeader header(0x7769, kFileHeaderVersion, "t", "c");
    Bytes b = Store(header);
    b.pop_back();
    // The header is cut by one byte, inside the version field at 7 and inside the id at 3; each
    // cut must raise EndOfFile.
    for (std::size_t n : {b.size(), std::size_t{7}, std::size_t{3}}) {
        Archive in = Archive::ForLoading(Bytes(b.begin(), b.begin() + static_cast<long>(n)));
        try {
            header.Serialize(in);
            ADD_FAILURE() << n;
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.Cause(), ArchiveCause::EndOfFile) << n;
        }
    }
}

}  // namespace
}  // namespace ferrolyn
