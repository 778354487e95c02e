/*
 * Reads and writes the general options as integers in the profile's "General" section, with
 * switches stored as 1 or 0. It also maps a stored suppress level onto the options dialog's level
 * list.
 */
#include "base/GeneralOptions.h"

namespace ferrolyn {

GeneralOptions ReadGeneralOptions(const Profile& profile) {
    GeneralOptions o;
    // A missing AutoConnect key reads as 1, so it is on. Any other stored value, such as 2, turns
    // the switch off.
    o.autoConnect = profile.GetInt("General", "AutoConnect", 1) == 1;
    o.confirmWrites = profile.GetInt("General", "ConfirmWrites", 0) == 1;
    o.showSecLvl = profile.GetInt("General", "ShowSecLvl", 0) == 1;
    o.suppressUnused = profile.GetInt("General", "SuppressUnused", 0) == 1;
    o.printSecLvl = profile.GetInt("General", "PrintSecLvl", 0) == 1;
    // The level is kept exactly as stored; only SuppressLevelListIndex bounds it, so 9 stays 9
    // here.
    o.suppressBelowLvl = profile.GetInt("General", "SuppressBelowLvl", 0);
    return o;
}

void WriteGeneralOptions(Profile& profile, const GeneralOptions& o) {
    profile.WriteInt("General", "AutoConnect", o.autoConnect ? 1 : 0);
    profile.WriteInt("General", "ConfirmWrites", o.confirmWrites ? 1 : 0);
    profile.WriteInt("General", "ShowSecLvl", o.showSecLvl ? 1 : 0);
    profile.WriteInt("General", "SuppressUnused", o.suppressUnused ? 1 : 0);
    profile.WriteInt("General", "PrintSecLvl", o.printSecLvl ? 1 : 0);
    profile.WriteInt("General", "SuppressBelowLvl", o.suppressBelowLvl);
    profile.Flush();
}

// Stored 3 gives item 3, while 5 or -1 give 0 ("Print All").
int SuppressLevelListIndex(int stored) { return stored >= 0 && stored < kSuppressLevelCount ? stored : 0; }

}  // namespace ferrolyn
