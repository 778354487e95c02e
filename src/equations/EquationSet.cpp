/*
 * Reads, writes and looks up an equation set. Storing writes the name field, the disable-all
 * option and every line through the archive, behind the common file header. Loading reads the body
 * into locals and a fresh set, and moves them into the caller's set only after the whole archive
 * has been read, so an ArchiveError leaves the target as it was. The file loader adds reading the
 * bytes under a size cap, turning ArchiveError into an error string and, for a legacy path,
 * converting alarm indexes and register references. FindTargetLine uses a map from target and
 * index to line position that is built lazily and dropped whenever the lines can change.
 */
#include "equations/EquationSet.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "model/DocumentTypes.h"
#include "model/LegacyCodeTables.h"
#include "platform/Archive.h"
#include "platform/CFileHeader.h"
#include "platform/Cp1252.h"
#include "platform/FileBytes.h"
#include "platform/TempFile.h"
#include "base/Messages.h"

namespace ferrolyn {

namespace {

// Target 3 with index 2 gives 196610; an int16 index never reaches 65536, so different pairs get
// different keys.
std::int64_t TargetKey(int target, int index) { return static_cast<std::int64_t>(target) * 65536 + index; }

// The name field: Windows-1252 bytes, at most 32, zero-filled to 33.
std::array<char, kEquationSetNameBytes> NameField(const std::string& utf8) {
    std::array<char, kEquationSetNameBytes> field{};
    std::string narrow = Utf8ToCp1252(utf8);
    // The limit is 32 converted bytes, so the zero-filled 33rd byte always ends the string.
    narrow.resize(std::min(narrow.size(), kEquationSetNameBytes - 1));
    std::copy(narrow.begin(), narrow.end(), field.begin());
    return field;
}

}  // namespace

int EquationSet::FindTargetLine(int target, int index) const {
    // The map and flag are mutable, so this const lookup can build and cache the index on first
    // use.
    if (!indexed_) {
        targetIndex_.clear();
        int position = 0;
        for (const CEquation& line : lines_) {
            // Comment lines get no position, so positions count only the non-comment lines, from
            // 1.
            if (line.IsComment()) continue;
            ++position;
            // emplace keeps an existing key, so a later line with the same target and index is
            // never found.
            targetIndex_.emplace(TargetKey(line.target, line.index), position);  // the first one wins
        }
        indexed_ = true;
    }
    const auto it = targetIndex_.find(TargetKey(target, index));
    return it == targetIndex_.end() ? 0 : it->second;
}

void EquationSet::Serialize(Archive& ar, bool versionZero) {
    if (ar.IsStoring()) {
        const auto field = NameField(name_);
        ar.WriteRaw(field.data(), field.size());
        ar.WriteI32(disableAll_);
        // This only sizes the output buffer ahead of time.
        ar.Reserve(lines_.size() * 92);  // the size of a line record with its tag
        ar.WriteObjectList("CEquation", static_cast<std::uint32_t>(lines_.size()),
                           [this](Archive& a, std::uint32_t i) { const_cast<CEquation&>(lines_[i]).Serialize(a); });
        return;
    }
    std::array<char, kEquationSetNameBytes> field{};
    ar.ReadRaw(field.data(), field.size());
    // A file that fills all 33 bytes still gets a terminator, so strlen stays inside the field.
    field.back() = '\0';
    std::string name = Cp1252ToUtf8(std::string_view(field.data(), std::strlen(field.data())));
    const std::int32_t option = ar.ReadI32();
    std::vector<CEquation> lines;
    // The reservation is capped by what the remaining bytes could hold, so a corrupt count cannot
    // force a huge allocation.
    lines.reserve(std::min<std::size_t>(ar.PeekCount(), ar.Remaining() / 7));
    // Smallest body: a target and an empty narrow comment text.
    ar.ReadObjectList("CEquation", 5, [&](Archive& a, std::uint32_t) {
        CEquation line;
        line.Serialize(a, versionZero);
        lines.push_back(std::move(line));
    });
    // Members change only after the list is fully read; clearing indexed_ makes the next lookup
    // rebuild from the new lines.
    lines_ = std::move(lines);
    name_ = std::move(name);
    disableAll_ = option;
    indexed_ = false;
}

std::vector<std::uint8_t> StoreEquationSetBytes(const EquationSet& set) {
    Archive ar = Archive::ForStoring();
    CFileHeader header(kEquationFileId, kFileHeaderVersion, kEquationFileTitle, kFileHeaderCopyright);
    header.Serialize(ar);
    const_cast<EquationSet&>(set).Serialize(ar);
    return ar.TakeBytes();
}

void LoadEquationSetBytes(const std::vector<std::uint8_t>& bytes, EquationSet& set, CFileHeader* headerOut) {
    Archive ar = Archive::ForLoading(bytes);
    CFileHeader header(kEquationFileId, kFileHeaderVersion, kEquationFileTitle, kFileHeaderCopyright);
    header.Serialize(ar);
    // Any id other than the current or the legacy equation id fails before the body is read.
    if (header.Id() != kEquationFileId && header.Id() != kLegacyEquationFileId)
        ar.Fail(ArchiveCause::BadIndex, 0, "not an equation-set file");
    EquationSet loaded;
    // A header version of exactly 0.0 selects the older line layout.
    loaded.Serialize(ar, header.Version() == 0.0f);
    // Trailing bytes fail the load rather than being ignored.
    if (!ar.AtEnd()) ar.Fail(ArchiveCause::BadFormat, ar.Offset(), "unexpected data after the last line");
    set = std::move(loaded);
    if (headerOut) *headerOut = header;
}

EquationLoadResult LoadEquationSetFile(const std::string& path, const Dictionary& dictionary, EquationSet& set) {
    EquationLoadResult result;
    std::vector<std::uint8_t> bytes;
    if (!ReadEquationFileBytes(path, bytes, &result.error)) return result;
    EquationSet loaded;
    try {
        LoadEquationSetBytes(bytes, loaded);
    } catch (const ArchiveError& e) {
        result.error = std::string(e.what());
        return result;
    }
    // Only the extension tells an older file: both generations share the
    // file's header and layout.
    // By the extension alone: "eqx" elsewhere in a path (a folder, a name) would convert a current set.
    if (IsLegacyPath(DocumentTypeOf(DocumentKind::EquationSet), path)) {
        std::vector<CEquation>& lines = loaded.MutableLines();
        for (std::size_t n = 0; n < lines.size(); ++n) {
            CEquation& line = lines[n];
            if (line.IsComment()) continue;
            // The old alarm line held its alarm number as its first operand.
            if (line.target == kTargetAlarm) {
                // The clamp keeps a corrupt operand inside int16, so 70000 becomes 32767. The slot
                // then takes the 1.0 that an alarm's IF puts first.
                line.index = static_cast<std::int16_t>(std::clamp<std::int64_t>(OperandToInt(line.operand[0]), INT16_MIN, INT16_MAX));
                line.operand[0] = 1.0;
            }
            for (int slot = 0; slot < kEquationSlots; ++slot) {
                if (line.kind[slot] != kKindReference) continue;
                // An id of 0 means there is no counterpart. The message numbers the line by its
                // position in the list, comments included, and the slot still receives 0.
                const std::uint32_t id = TranslateLegacyRegister(OperandToParamId(line.operand[slot]), true, dictionary);
                if (id == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "Issue converting operand %d in equation %d.", slot,
                                  static_cast<int>(n));
                    ShowMessage(text);
                }
                line.operand[slot] = id;
            }
        }
        result.converted = true;
    }
    set = std::move(loaded);
    result.ok = true;
    return result;
}

bool SaveEquationSetFile(const std::string& path, const EquationSet& set, std::string* error) {
    return WriteEquationFileBytes(path, StoreEquationSetBytes(set), error);
}

bool ReadEquationFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error) {
    std::string reason;
    // Files above the 16 MiB cap are refused without being read into memory.
    switch (ReadFileBytes(path, kMaxEquationFileBytes, out, &reason)) {
    case FileRead::kOk: return true;
    case FileRead::kTooLarge:
        if (error) *error = path + " is too large for an equation file.";
        return false;
    default:
        if (error) *error = "Unable to read " + path + ": " + reason;
        return false;
    }
}

bool WriteEquationFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    TempFile file;
    // The file is committed only after all the bytes have been written; otherwise the error text
    // comes from TempFile.
    if (file.CreateWithBytes(bytes.data(), bytes.size(), path) && file.Commit()) return true;
    if (error) *error = file.Error();
    return false;
}

}  // namespace ferrolyn
