/*
 * Decodes register codes of the previous controller generation. FindLegacyRegister follows the
 * class, directory and variable fields of a code through the generated register map to one entry.
 * TranslateLegacyRegister takes that entry's table and column, looks up the column key in the
 * given dictionary, and works out the element part of the new parameter id from the code's arm and
 * element and the entry's row.
 */
#include "model/LegacyCodeTables.h"

#include <array>
#include <string>
#include <string_view>

#include "model/Dictionary.h"

namespace ferrolyn {

const LegacyRegisterEntry* FindLegacyRegister(std::uint32_t code) {
    const int cls = static_cast<int>((code >> 24) & 0xF);
    const int dir = static_cast<int>((code >> 16) & 0xFF);
    const int var = static_cast<int>((code >> 8) & 0xFF);
    // Each field must lie below the count of its level, and a null directories or entries array
    // ends the walk. A code that points outside the map gives null and never reads past a table.
    if (cls >= kLegacyRegisterClassCount) return nullptr;
    const LegacyRegisterClass& c = LegacyRegisterMap[cls];
    if (!c.directories || dir >= c.directoryCount) return nullptr;
    const LegacyDirectoryRecord& d = c.directories[dir];
    if (!d.entries || var >= d.variableCount) return nullptr;
    return &d.entries[var];
}

namespace {

// "first/second": the part before or after the slash; the whole text when
// it has none.
std::string_view Alternative(std::string_view text, bool second) {
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return text;
    return second ? text.substr(slash + 1) : text.substr(0, slash);
}

}  // namespace

std::uint32_t TranslateLegacyRegister(std::uint32_t code, bool allowFlat, const Dictionary& dictionary) {
    // The arm nibble is signed: 0xF is arm index -1.
    int arm = static_cast<int>((code >> 28) & 0xF);
    // The four bits run from 0 to 15, so 0xF becomes -1 and arm + 1 becomes 0; 0x2 stays 2 and arm
    // + 1 becomes 3.
    if (arm >= 8) arm -= 16;
    const std::uint32_t cls = (code >> 24) & 0xF;
    int element = static_cast<int>(code & 0xFF);

    const LegacyRegisterEntry* entry = FindLegacyRegister(code);
    if (!entry || !entry->tableName || !entry->columnName) return 0;
    std::string_view table = entry->tableName;
    std::string_view column = entry->columnName;
    if (table.empty() || column.empty()) return 0;

    if (column.find('/') != std::string_view::npos) {
        // For example, element 45 picks the second alternative with element 2, and element 43
        // keeps the first with element 43.
        const bool second = element >= 44;
        table = Alternative(table, second);
        column = Alternative(column, second);
        if (second) element -= 43;
    }

    const int key = dictionary.GetColumnKey(table, column);
    if (key < 0) return 0;
    // The class goes into the top four bits and the column key starts at bit 12; the element
    // chosen below is added into the low bits.
    std::uint32_t result = (cls << 28) + (static_cast<std::uint32_t>(key) << 12);

    if (entry->perArm == 1) {
        std::array<int, 3> idx{0, 0, 0};
        if (table == "recipe_inj_config") {
            idx[1] = element;
            idx[2] = entry->row;
        } else if (table == "batch_product_data") {
            idx[1] = arm + 1;
            idx[2] = entry->row;
        }
        if (table != "batch_product_data") {
            if (entry->row == 1) {
                const int dims = dictionary.GetTableDimensions(table);
                if (dims > 0 || allowFlat) {
                    // A table of more than one dimension is indexed by (arm + 1, element), which
                    // replaces the index set above for recipe_inj_config. In a flat table only
                    // element 0 is replaced, by arm + 1.
                    if (dims > 1) {
                        idx[1] = arm + 1;
                        idx[2] = element;
                    } else if (element == 0) {
                        element = arm + 1;
                    }
                }
            } else {
                element = entry->row;
            }
        }
        if (idx[2] != 0) {
            if (table == "batch_product_data") {
                // batch_product_data keeps the code's element and adds 16 for each step of the
                // record index of (arm + 1, row). Record 2 with element 3 gives 35.
                element = element + 16 * dictionary.GetFlatRecordIndex(table, 2, idx);
            } else {
                element = dictionary.GetFlatRecordIndex(table, 2, idx);
            }
        }
    } else {
        element = entry->row;
    }
    return result + static_cast<std::uint32_t>(element);
}

}  // namespace ferrolyn
