/*
 * Keeps the look under Workspace/ApplicationLook and replaces any stored id outside the two ranges
 * with the default.
 */
#include "base/AppLook.h"

namespace ferrolyn {

namespace {
constexpr const char* kSection = "Workspace";
constexpr const char* kKey = "ApplicationLook";
}  // namespace

bool IsAppLookId(int id) { return (id >= 205 && id <= 210) || (id >= 215 && id <= 219); }

int ReadAppLook(const Profile& profile) {
    int id = profile.GetInt(kSection, kKey, kDefaultAppLook);
    // For example, a stored 212 lies in the gap between the ranges and reads back as 210.
    return IsAppLookId(id) ? id : kDefaultAppLook;
}

void StoreAppLook(Profile& profile, int id) {
    profile.WriteInt(kSection, kKey, id);
    profile.Flush();
}

bool IsStyleButtonLook(int id) { return id >= 215 && id <= 219; }

}  // namespace ferrolyn
