/*
 * Answers every program-code lookup with no code, whatever the section, column or index.
 */
#include "model/ProgramCodes.h"

namespace ferrolyn {

std::optional<int> FindProgramCode(ProgramCodeSection, const std::string&, int) {
    return std::nullopt;
}

}  // namespace ferrolyn
