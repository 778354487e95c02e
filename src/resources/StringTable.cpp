/*
 * Holds the program's fixed texts in a constant array and checks at compile time that no id
 * appears twice. On first lookup it copies them into a map that LoadStringId searches. Ids not in
 * the table are passed on to CommandButtonString. The map is a function-local static, so it is
 * built once, on first use, and its initialisation is thread-safe under C++11 rules.
 */
#include "resources/StringTable.h"

#include <map>
#include <span>

#include "resources/CommandButtons.h"
#include "resources/CommandIds.h"

namespace ferrolyn {
namespace {

// Entry order does not matter, because lookups go through the map.
struct StringEntry {
    int id;
    const char* text;
};

// A template's document string is found under the template's resource id.
constexpr StringEntry kStrings[] = {
    {IDS_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
    {IDS_EDIT_MENU, "Edit"},
    {IDS_MAINFRAME_TITLE, "Ferrolyn for Tarnwick"},
    {IDS_WINDOWS_MANAGER, "&Windows..."},
    {IDR_TW4_CONFIG, "\nTW4ConfigFile\nTW4Configuration\nFerrolynIV Files (*.TW4)\n.TW4;.TW4\nFerrolyn.Document.1\nFerrolyn Document\n"},
    {IDR_K3X_CONFIG, "\nK3XConfigFile\n\nFerrolynIII Config File (*.K3X)\n.K3X;.TW4\nFerrolyn.Document.2\nFerrolyn Document\n"},
    {IDR_REPORT, "\nReport\n\nReport File (*.tw4rep)\n.tw4rep\nReport.Document.3\nFerrolyn Report File\n"},
    {IDR_REPORT_RPX, "\nReport\n\nReport File (*.RPX)\n.RPX\nReport.Document.3\nFerrolyn Report File\n"},
    {IDR_EQUATION, "\nEquation\n\nEquation File (*.tw4equ)\n.tw4equ\nEquation.Document.4\nFerrolyn Equation File\n"},
    {IDR_EQUATION_EQX, "\nEquation\n\nEquation File (*.EQX)\n.EQX\nEquation.Document.4\nFerrolyn Equation File\n"},
    {IDR_TRANSLATION, "\nLang\n\nTranslation File (*.tw4lang)\n.tw4lang\nTranslation.Document.5\nFerrolyn Translation File\n"},
    {IDR_TRANSLATION_LGX, "\nLang\n\nTranslation File (*.LGX)\n.LGX\nTranslation.Document.5\nFerrolyn Translation File\n"},
    {IDR_DRIVERDB, "\nDDB\n\nDriverDB File (*.tw4ddb)\n.tw4ddb\nDriverDB.Document.6\nFerrolyn DriverDB File\n"},
    {IDR_DRIVERDB_3DB, "\nDDB\n\nFerrolynIII DriverDB File (*.3DB)\n.3DB\nDriverDB.Document.6\nFerrolyn DriverDB File\n"},
    {IDR_FIRMWARE, "\nFirmware\n\nFirmware File (*.img)\n.img\nFirmware.Document.4\nFerrolyn Firmware File\n"},
};

// Compares every pair of entries. It runs only inside the static_assert, so it costs nothing at
// run time; the 15 entries give 15·14/2 = 105 comparisons.
constexpr bool DistinctIds(std::span<const StringEntry> entries) {
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            if (entries[i].id == entries[j].id) return false;
    return true;
}
// One id for two texts would show one of them in the other's place.
static_assert(DistinctIds(kStrings), "two strings share an id");

const std::map<int, const char*>& Table() {
    static const std::map<int, const char*> table = [] {
        std::map<int, const char*> t;
        // emplace would keep the first text of a repeated id, but the static_assert rules repeats
        // out.
        for (const StringEntry& e : kStrings) t.emplace(e.id, e.text);
        return t;
    }();
    return table;
}

}  // namespace

// Searches the fixed table first; only a miss asks the command button strings.
std::string LoadStringId(int id) {
    auto it = Table().find(id);
    // The stored const char* is copied into the returned std::string.
    if (it != Table().end()) return it->second;
    return CommandButtonString(id);
}

}  // namespace ferrolyn
