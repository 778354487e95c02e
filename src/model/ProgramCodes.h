#pragma once
// Program codes of the previous controller generation, searched by column.
#include <optional>
#include <string>

namespace ferrolyn {

enum class ProgramCodeSection { Config, System, Arm, Meter, Product, Recipe, Bays };

// The code of the first record of the section with this column name and
// instance index; none when the section has no such record.
std::optional<int> FindProgramCode(ProgramCodeSection section, const std::string& column, int index);

}  // namespace ferrolyn
