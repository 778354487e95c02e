#pragma once
// The switchable looks (ids 205 to 219) and where the chosen one is kept.
#include "platform/Profile.h"

namespace ferrolyn {

constexpr int kDefaultAppLook = 210;

// 205 to 210 and 215 to 219.
bool IsAppLookId(int id);
// The looks the ribbon's style button offers: the four Office 2007 styles
// and Windows 7 (215 to 219). The others stay reachable from the menu.
bool IsStyleButtonLook(int id);

// The stored look ("ApplicationLook"), 210 when none or not a look id.
int ReadAppLook(const Profile& profile);
void StoreAppLook(Profile& profile, int id);

}  // namespace ferrolyn
