#pragma once
// An equation set: its lines in order, its name and the option that has the
// controller start with every line disabled. Stored in the ".tw4equ" archive
// file behind the common file header; previous-generation ".EQX" files load
// through the same reader and are converted.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "equations/EquationLine.h"

namespace ferrolyn {

class Archive;
class CFileHeader;
class Dictionary;

constexpr std::uint32_t kEquationFileId = 0x7769;
constexpr std::uint32_t kLegacyEquationFileId = 0x7767;
constexpr const char* kEquationFileTitle = "TarnwickIV EquationSet(.EQ4)";
constexpr std::size_t kEquationSetNameBytes = 33;
// Far above any legal equation file; a wrong file is not read into memory.
constexpr std::size_t kMaxEquationFileBytes = 16u << 20;

// Reads an equation file at its size. False with the reason.
bool ReadEquationFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error);
// Writes beside the target and renames over it when complete. False with the
// reason; the target is then untouched and no other file is left.
bool WriteEquationFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);

class EquationSet {
public:
    const std::vector<CEquation>& Lines() const { return lines_; }
    // Mutable access; the target lookup is rebuilt on the next query.
    std::vector<CEquation>& MutableLines() {
        indexed_ = false;
        return lines_;
    }
    void Append(CEquation line) {
        lines_.push_back(std::move(line));
        indexed_ = false;
    }

    // UTF-8; stored as at most 32 Windows-1252 bytes.
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    bool DisableAllInitially() const { return disableAll_ != 0; }
    void SetDisableAllInitially(bool on) { disableAll_ = on ? 1 : 0; }

    // Position (from 1, counting non-comment lines only) of the first
    // non-comment line with this target and index; 0 when none.
    int FindTargetLine(int target, int index) const;

    // The archive body after the file header. Loading replaces the set;
    // versionZero is the header's verdict on the older layout. Throws
    // ArchiveError.
    void Serialize(Archive& ar, bool versionZero = false);

private:
    std::vector<CEquation> lines_;
    std::string name_;
    std::int32_t disableAll_ = 0;
    mutable std::unordered_map<std::int64_t, int> targetIndex_;
    mutable bool indexed_ = false;
};

// The whole ".tw4equ" file. Throws ArchiveError; an id other than the two
// equation ids is refused.
std::vector<std::uint8_t> StoreEquationSetBytes(const EquationSet& set);
// header, when given, receives the file header as read.
void LoadEquationSetBytes(const std::vector<std::uint8_t>& bytes, EquationSet& set, CFileHeader* header = nullptr);

struct EquationLoadResult {
    bool ok = false;
    bool converted = false;  // an ".EQX" file: the document starts modified
    std::string error;       // why nothing was loaded
};

// Reads a ".tw4equ" or ".EQX" file. On failure the set is unchanged and the
// error names the reason and offset. Previous-generation register codes are
// translated; each one that has no counterpart is reported through
// ShowMessage and set to 0.
EquationLoadResult LoadEquationSetFile(const std::string& path, const Dictionary& dictionary, EquationSet& set);

// Writes the file beside the target and renames it over the target only when
// complete. False with the reason; the target is then untouched.
bool SaveEquationSetFile(const std::string& path, const EquationSet& set, std::string* error);

}  // namespace ferrolyn
