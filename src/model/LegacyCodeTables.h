#pragma once
// The previous controller generation's numbering of its configuration and
// registers, and the translation of its register codes into parameter ids.
// The tables are generated at build time from the same dictionary source as
// the template database, so their names always exist in the template.
#include <cstddef>
#include <cstdint>

namespace ferrolyn {

class Dictionary;

// One program code of the previous generation.
struct LegacyCodeRecord {
    int code;               // program code within its section
    int tableId;            // core_tables id; start-up sets it from the dictionary in use
    const char* tableName;  // controller table name
    const char* columnName; // empty when the record stands for the whole table
    int columnId;           // var_columns id; start-up sets it from the dictionary in use
    int instance;           // instance of a multi-instance table, from 0
    int group;              // sub-menu group on the old controller
};

// One menu section: its records end with an all-zero record, which the byte
// count includes.
struct LegacyCodeSection {
    const char* name;           // "CONFIG", "SYSTEM" ... as import messages name it
    const char* directoryCode;  // "CF", "SY", "AR", "M%d", "P%d", "%02.2d", "" (BAYS)
    LegacyCodeRecord* records;
    std::size_t byteCount;
    std::size_t RecordCount() const { return byteCount / sizeof(LegacyCodeRecord); }
};

enum LegacySection : int {
    kLegacyConfig = 0,
    kLegacySystem,
    kLegacyArm,
    kLegacyMeter,
    kLegacyProduct,
    kLegacyRecipe,
    kLegacyBays,
    kLegacySectionCount
};

// Mutable: start-up replaces the table and column ids from the dictionary.
extern LegacyCodeSection LegacyCodeTables[kLegacySectionCount];

// One register variable. A name "first/second" names two alternatives that
// share the variable: elements up to 43 take the first, 44 and above the
// second (with the element reduced by 43).
struct LegacyRegisterEntry {
    const char* tableName;
    const char* columnName;
    int row;
    unsigned char perArm;  // 1 when the variable exists once per arm
};

struct LegacyDirectoryRecord {
    const LegacyRegisterEntry* entries;  // null when the directory has no variables
    int variableCount;
    int instanceCount;  // 0, 2, 6, 10, 24, 50, 100 or 121
    int directory;
    int registerClass;
};

struct LegacyRegisterClass {
    const LegacyDirectoryRecord* directories;  // null for an empty class
    int directoryCount;
};

inline constexpr int kLegacyRegisterClassCount = 10;
extern const LegacyRegisterClass LegacyRegisterMap[kLegacyRegisterClassCount];

// Register code layout: bits 31-28 arm - 1 (signed), 27-24 class, 23-16
// directory, 15-8 variable, 7-0 element.
constexpr std::uint32_t MakeLegacyRegister(int armIndex, int registerClass, int directory, int variable,
                                           int element) {
    return (static_cast<std::uint32_t>(armIndex & 0xF) << 28) |
           (static_cast<std::uint32_t>(registerClass & 0xF) << 24) |
           (static_cast<std::uint32_t>(directory & 0xFF) << 16) |
           (static_cast<std::uint32_t>(variable & 0xFF) << 8) | (static_cast<std::uint32_t>(element) & 0xFF);
}

// The register's entry, or null when the class, directory or variable has none.
const LegacyRegisterEntry* FindLegacyRegister(std::uint32_t code);

// The parameter id that an old register code stands for in the given
// dictionary, or 0 when it has none. The equation-set import passes
// allowFlat true, the old report loader false.
std::uint32_t TranslateLegacyRegister(std::uint32_t code, bool allowFlat, const Dictionary& dictionary);

}  // namespace ferrolyn
