#pragma once

#include <string>
#include <vector>

#include "platform/TrustedFolder.h"

namespace ferrolyn {

// A folder that lasts for one run of the program and that only this user may
// enter. It is held locked for the run: a run that was killed cannot remove
// its own, so a later run removes every one of this user's that no live run
// holds.
struct RunOnlyFolder {
    std::string path;
    HeldDescriptor lock;
};

// Made under the first of bases that takes one (each an absolute folder;
// empty entries are skipped); an empty path when none does.
RunOnlyFolder MakeRunOnlyFolder(const std::vector<std::string>& bases);

// Removes the folder and what the run put in it, through the descriptor it
// holds, and forgets it.
void RemoveRunOnlyFolder(RunOnlyFolder& folder);

}  // namespace ferrolyn
