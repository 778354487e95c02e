#include "resources/StringTable.h"

#include <map>

#include "resources/CommandButtons.h"

namespace ferrolyn {
namespace {

const std::map<int, const char*>& Table() {
    static const std::map<int, const char*> table = {
        {IDS_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
        {IDS_EDIT_MENU, "Edit"},
        {IDS_MAINFRAME_TITLE, "Ferrolyn for Tarnwick"},
        {IDS_WINDOWS_MANAGER, "&Windows..."},
        {IDS_DOC_TW4, "\nTW4ConfigFile\nTW4Configuration\nFerrolynIV Files (*.TW4)\n.TW4;.TW4\nFerrolyn.Document.1\nFerrolyn Document\n"},
        {IDS_DOC_K3X, "\nK3XConfigFile\n\nFerrolynIII Config File (*.K3X)\n.K3X;.TW4\nFerrolyn.Document.2\nFerrolyn Document\n"},
        {IDS_DOC_REPORT, "\nReport\n\nReport File (*.tw4rep)\n.tw4rep\nReport.Document.3\nFerrolyn Report File\n"},
        {IDS_DOC_REPORT_RPX, "\nReport\n\nReport File (*.RPX)\n.RPX\nReport.Document.3\nFerrolyn Report File\n"},
        {IDS_DOC_EQUATION, "\nEquation\n\nEquation File (*.tw4equ)\n.tw4equ\nEquation.Document.4\nFerrolyn Equation File\n"},
        {IDS_DOC_EQUATION_EQX, "\nEquation\n\nEquation File (*.EQX)\n.EQX\nEquation.Document.4\nFerrolyn Equation File\n"},
        {IDS_DOC_TRANSLATION, "\nLang\n\nTranslation File (*.tw4lang)\n.tw4lang\nTranslation.Document.5\nFerrolyn Translation File\n"},
        {IDS_DOC_TRANSLATION_LGX, "\nLang\n\nTranslation File (*.LGX)\n.LGX\nTranslation.Document.5\nFerrolyn Translation File\n"},
        {IDS_DOC_DRIVERDB, "\nDDB\n\nDriverDB File (*.tw4ddb)\n.tw4ddb\nDriverDB.Document.6\nFerrolyn DriverDB File\n"},
        {IDS_DOC_DRIVERDB_3DB, "\nDDB\n\nFerrolynIII DriverDB File (*.3DB)\n.3DB\nDriverDB.Document.6\nFerrolyn DriverDB File\n"},
        {IDS_DOC_FIRMWARE, "\nFirmware\n\nFirmware File (*.img)\n.img\nFirmware.Document.4\nFerrolyn Firmware File\n"},
    };
    return table;
}

}  // namespace

std::string LoadStringId(int id) {
    auto it = Table().find(id);
    if (it != Table().end()) return it->second;
    return CommandButtonString(id);
}

}  // namespace ferrolyn
