#pragma once
// The texts of the edit dialog's target list, one per target number.
#include <string>

namespace ferrolyn {

// "Temporary BOOLEAN storage (used in later line)" ... "Not Used <invalid>";
// empty outside 0..106.
std::string EquationTargetText(int target);

}  // namespace ferrolyn
