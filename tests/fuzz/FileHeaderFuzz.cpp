// The 74-byte header in front of the report and equation-set files.
#include "FuzzTargets.h"

#include <cstring>

#include "platform/Archive.h"
#include "platform/CFileHeader.h"

namespace ferrolyn::fuzz {

namespace {

Bytes Store(CFileHeader& header) {
    Archive ar = Archive::ForStoring();
    header.Serialize(ar);
    return ar.TakeBytes();
}

}  // namespace

void RunFileHeader(const std::uint8_t* data, std::size_t size) {
    CFileHeader read(0, 0, "", "");
    try {
        Archive ar = Archive::ForLoading(std::span<const std::uint8_t>(data, size));
        read.Serialize(ar);
    } catch (const ArchiveError&) {
        return;
    }
    const Bytes stored = Store(read);
    CFileHeader again(0, 0, "", "");
    try {
        Archive ar = Archive::ForLoading(stored);
        again.Serialize(ar);
    } catch (const ArchiveError& e) {
        return Broken("file_header", std::string("the stored header is refused: ") + e.what());
    }
    // A version field that is no float in [0.1, 100) reads as the integer
    // of its bits; the documents store their own version, never one read,
    // so only a version read as a float has to come back.
    const float v1 = read.Version(), v2 = again.Version();
    const bool floatVersion = v1 == 0.0f || (v1 >= 0.1f && v1 < 100.0f);
    if (again.Id() != read.Id() || (floatVersion && std::memcmp(&v1, &v2, sizeof v1) != 0) ||
        again.TitleBytes() != read.TitleBytes() || again.CopyrightBytes() != read.CopyrightBytes())
        Broken("file_header", "the stored header reads back differently");
}

std::vector<Bytes> FileHeaderSeeds() {
    CFileHeader equations(0x45515531, kFileHeaderVersion, "Equations", kFileHeaderCopyright);
    CFileHeader report(0x52505831, 7.0f, "TarnwickIV Report Def (.RPX)", kFileHeaderCopyright);
    return {Store(equations), Store(report)};
}

}  // namespace ferrolyn::fuzz
