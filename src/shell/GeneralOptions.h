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

}  // namespace ferrolyn
