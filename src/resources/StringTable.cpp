#include "resources/StringTable.h"

#include <map>

#include "resources/CommandButtons.h"
#include "resources/CommandIds.h"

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
        // Command prompts and tooltip titles.
        {ID_FILE_NEW, "Launches a new document\nNew Ferrolyn Document"},
        {ID_NEW_REPORT, "Launch Configurable Report Editor to create custom reports\nOpens Configurable Report Editor"},
        {ID_NEW_TRANSLATION, "Launch tool to aid in creating language translations\nTranslation Tool"},
        {ID_NEW_DRIVERDB, "Opens the Database Editor to allow entry of a list of driver IDs for use with ID card validation\nOpen Database Editor"},
        {ID_GENERAL_OPTS, "Configure General Options for Ferrolyn\nGeneral Options"},
        {ID_UPGRADEFIRMWARE, "Upgrade Tarnwick IV.NET firmware version."},
        {ID_UPLOADFILE, "Uploads the selected file to Tarnwick\nUpload Files"},
        {ID_DOWNLOADFILE, "Downloads the selected file from Tarnwick\nDownload Files"},
        {ID_RETRIEVE_TOTS, "Pull non-resettable totalizer values\nRetreive Totalizers"},
        {ID_EMULATOR, "Starts the terminal emulator\nTerminal Emulator"},
        {ID_OFFLINE, "Disconnect from Tarnwick and work offline\nForce Offline mode"},
        {ID_RETRY_COMM, "Retry communications with Tarnwick\nRetry Communications"},
        {ID_DOC_OPTIONS, "Configure Document Options for Ferrolyn\nDocument Options"},
        {ID_READALL, "Pulls all configuration parameters from Tarnwick to Ferrolyn\nPull All"},
        {ID_DUMPALL, "Pushes all parameters from Ferrolyn to the Tarnwick\nPush All"},
        {ID_READSELECTED, "Pull only the selected directory of parameters from the Tarnwick\nPull Selected Parameter"},
        {ID_DUMPSELECTED, "Pushes only the selected directory of parameters to the Tarnwick\nPush Selected Parameters"},
        {ID_INSERT, "Insert a new item after the currently selected item\nInsert a new item"},
        {ID_EDIT_MOVEUP, "Move the selection up\nMove Up"},
        {ID_EDIT_MOVEDOWN, "Move the selection down\nMove Down"},
    };
    return table;
}

}  // namespace

std::string LoadStringId(int id) {
    auto it = Table().find(id);
    if (it != Table().end()) return it->second;
    return CommandButtonString(id);
}

std::string CommandTooltip(int id) {
    const std::string text = LoadStringId(id);
    const size_t split = text.find('\n');
    if (split == std::string::npos) return text;
    const std::string prompt = text.substr(0, split);
    const std::string title = text.substr(split + 1);
    if (title.empty()) return prompt;
    if (prompt.empty()) return title;
    return title + "\n" + prompt;
}

}  // namespace ferrolyn
