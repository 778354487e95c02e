#pragma once
// The six general options of the section "General".
#include "platform/Profile.h"

namespace ferrolyn {

struct GeneralOptions {
    bool autoConnect = true;
    bool confirmWrites = false;
    bool showSecLvl = false;
    bool suppressUnused = false;
    bool printSecLvl = false;
    int suppressBelowLvl = 0;
};

// The five switches count as on only when the stored value is exactly 1.
GeneralOptions ReadGeneralOptions(const Profile& profile);
void WriteGeneralOptions(Profile& profile, const GeneralOptions& options);

// The options dialog's level list holds the items 0 to 4 ("Print All" to
// "Level 5"). A stored level outside them selects "Print All" rather than
// leaving the list without a selection, which would write -1 back.
constexpr int kSuppressLevelCount = 5;
int SuppressLevelListIndex(int stored);

}  // namespace ferrolyn
