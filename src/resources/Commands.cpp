/*
 * Declares the main window's commands as one constant array of Command entries. It offers three
 * read-only ways in: the whole table as a span, one entry by id, and a command's tooltip.
 * CommandTooltip goes through FindCommand, and both scan the array from its start, so nothing is
 * cached or shared between calls. The array is built at compile time and is ready before any
 * caller runs.
 */
#include "resources/Commands.h"

#include <algorithm>
#include <iterator>

#include "resources/CommandIds.h"

namespace ferrolyn {
namespace {

using R = CommandRule;

// Each entry lists id, caption, icon name, help text and rule in Command's field order. A null
// icon or null help is allowed, and CommandTooltip answers null help with an empty string.
// Captions and icons may repeat (ID_HELP and ID_CONTEXT_HELP are both "Help"); the id alone is the
// key. If two entries ever shared an id, FindCommand would return the one listed first.
constexpr Command kCommands[] = {
    // The file commands: the document manager or the active document carries
    // the open, save and print commands out.
    {ID_FILE_NEW, "New", "document-new", "Launches a new document\nNew Ferrolyn Document", R::NotBusy},
    {ID_FILE_OPEN, "Open...", "document-open", "Open an existing document\nOpen", R::NotBusy},
    {ID_FILE_SAVE, "Save", "document-save", "Save the active document\nSave", R::DocumentNotBusy},
    {ID_FILE_SAVE_AS, "Save As...", "document-save-as", "Save the active document with a new name\nSave As",
     R::DocumentNotBusy},
    {ID_FILE_CLOSE, "Close", "window-close", "Close the active document\nClose", R::DocumentNotBusy},
    {ID_FILE_PRINT, "Print", "document-print", "Print the active document\nPrint", R::DocumentNotBusy},
    {ID_FILE_PRINT_DIRECT, "Quick Print", "document-print",
     "Print the active document using current options\nQuick Print", R::DocumentNotBusy},
    {ID_FILE_PRINT_PREVIEW, "Print Preview", "document-print-preview", "Display full pages\nPrint Preview", R::Never},
    {ID_FILE_PRINT_SETUP, "Print Setup", "document-properties", "Change the printer and printing options\nPrint Setup",
     R::NotBusy},
    {ID_RIBBON_RECENT, "Recent Files", "document-open-recent", nullptr, R::NotBusy},
    {ID_UPGRADEFIRMWARE, "Firmware Update...", "software-update-available",
     "Upgrade Tarnwick IV.NET firmware version.", R::ActiveConfigOnline},
    // Greyed while busy: its modal run would hold up a transfer below it,
    // with the controller left in program mode for as long as it is open.
    {ID_APP_ABOUT, "About Ferrolyn", "help-about", "Display program information, version number and copyright\nAbout",
     R::NotBusy},
    {ID_RIBBON_STYLE, "Style", "preferences-desktop-appearance", nullptr, R::Always},
    {ID_APP_EXIT, "Exit", "application-exit", "Quit the application; prompts to save documents\nExit", R::NotBusy},
    {ID_HELP, "Help", nullptr, "Display help for current task or command\nHelp", R::NotBusy},
    {ID_CONTEXT_HELP, "Help", nullptr, "Display help for clicked on buttons, menus and windows\nHelp", R::NotBusy},
    {ID_HELP_FINDER, "Help Topics", nullptr, "List Help topics\nHelp Topics", R::NotBusy},
    {ID_WINDOW_MANAGER, "&Windows...", nullptr, nullptr, R::Always},
    {ID_WINDOW_NEW, "New Window", nullptr, nullptr, R::Never},

    // The auxiliary documents' New commands.
    {ID_NEW_REPORT, "Report Configuration", nullptr,
     "Launch Configurable Report Editor to create custom reports\nOpens Configurable Report Editor", R::NotBusy},
    {ID_NEW_TRANSLATION, "Translation", nullptr,
     "Launch tool to aid in creating language translations\nTranslation Tool", R::NotBusy},
    {ID_NEW_EQUATIONSET, "Equation Set", nullptr, nullptr, R::NotBusy},
    {ID_NEW_DRIVERDB, "Driver Database", nullptr,
     "Opens the Database Editor to allow entry of a list of driver IDs for use with ID card validation\n"
     "Open Database Editor",
     R::NotBusy},

    // The editing commands belong to the views.
    {ID_EDIT_PASTE, "Paste", "edit-paste", "Insert Clipboard contents\nPaste", R::Document},
    {ID_EDIT_CUT, "Cut", "edit-cut", "Cut the selection and put it on the Clipboard\nCut", R::Document},
    {ID_EDIT_COPY, "Copy", "edit-copy", "Copy the selection and put it on the Clipboard\nCopy", R::Document},
    {ID_EDIT_FIND, "Find", "edit-find", "Find the specified text\nFind", R::Document},
    {ID_EDIT_CLEAR, "Clear", "edit-clear", "Erase the selection\nErase", R::Document},
    {ID_EDIT_SELECT_ALL, "Select All", "edit-select-all", "Select the entire document\nSelect All", R::Document},
    {ID_EDIT_UNDO, "Undo", nullptr, "Undo the last action\nUndo", R::Document},
    {ID_INSERT, "Insert", "list-add", "Insert a new item after the currently selected item\nInsert a new item",
     R::Document},
    {ID_EDIT_MOVEUP, "Move Up", "go-up", "Move the selection up\nMove Up", R::Document},
    {ID_EDIT_MOVEDOWN, "Move Down", "go-down", "Move the selection down\nMove Down", R::Document},
    {ID_NEXT_PANE, "Next Pane", nullptr, "Switch to the next window pane\nNext Pane", R::Document},
    {ID_PREV_PANE, "Previous Pane", nullptr, "Switch back to the previous window pane\nPrevious Pane", R::Document},

    // The commands that act on a controller belong to the documents. Pull
    // brings data in from the controller, push sends it out.
    {ID_READALL, "Pull All From Tarnwick", "network-receive",
     "Pulls all configuration parameters from Tarnwick to Ferrolyn\nPull All", R::Document},
    {ID_DUMPALL, "Push All to Tarnwick", "network-transmit", "Pushes all parameters from Ferrolyn to the Tarnwick\nPush All",
     R::Document},
    {ID_READSELECTED, "Pull Selected from Tarnwick", "network-receive",
     "Pull only the selected directory of parameters from the Tarnwick\nPull Selected Parameter", R::Document},
    {ID_DUMPSELECTED, "Push Selected to Tarnwick", "network-transmit",
     "Pushes only the selected directory of parameters to the Tarnwick\nPush Selected Parameters", R::Document},
    {ID_DOWNLOADFILE, "Download File From Tarnwick", "folder-download",
     "Downloads the selected file from Tarnwick\nDownload Files", R::Document},
    {ID_UPLOADFILE, "Upload File to Tarnwick", "document-send", "Uploads the selected file to Tarnwick\nUpload Files",
     R::Document},
    {ID_DOC_OPTIONS, "Document Options", "document-properties",
     "Configure Document Options for Ferrolyn\nDocument Options", R::Document},
    {ID_GENERAL_OPTS, "General Options", "preferences-system", "Configure General Options for Ferrolyn\nGeneral Options",
     R::NotBusy},
    {ID_RETRY_COMM, "Retry Comm", "view-refresh", "Retry communications with Tarnwick\nRetry Communications",
     R::Document},
    {ID_OFFLINE, "Go Offline", "network-offline", "Disconnect from Tarnwick and work offline\nForce Offline mode",
     R::Document},
    {ID_EMULATOR, "Terminal Emulator", "utilities-terminal", "Starts the terminal emulator\nTerminal Emulator",
     R::Document},
    {ID_RETRIEVE_TOTS, "Retrieve Totalizers", "accessories-calculator",
     "Pull non-resettable totalizer values\nRetreive Totalizers", R::Document},

    // The looks.
    {ID_VIEW_APPLOOK_WIN_2000, "Windows 2000", nullptr, nullptr, R::Look},
    {ID_VIEW_APPLOOK_OFF_XP, "Office XP", nullptr, nullptr, R::Look},
    {ID_VIEW_APPLOOK_WIN_XP, "Windows XP", nullptr, nullptr, R::Look},
    {ID_VIEW_APPLOOK_OFF_2003, "Office 2003", nullptr, nullptr, R::Look},
    {ID_VIEW_APPLOOK_VS_2005, "Visual Studio 2005", nullptr, nullptr, R::Look},
    {ID_VIEW_APPLOOK_VS_2008, "Visual Studio 2008", nullptr, nullptr, R::Look},
    {ID_VIEW_APPLOOK_OFF_2007_BLUE, "Office 2007 (Blue Style)", nullptr, nullptr, R::Look},
    {ID_VIEW_APPLOOK_OFF_2007_BLACK, "Office 2007 (Black Style)", nullptr, nullptr, R::Look},
    {ID_VIEW_APPLOOK_OFF_2007_SILVER, "Office 2007 (Silver Style)", nullptr, nullptr, R::Look},
    {ID_VIEW_APPLOOK_OFF_2007_AQUA, "Office 2007 (Aqua Style)", nullptr, nullptr, R::Look},
    {ID_VIEW_APPLOOK_WINDOWS_7, "Windows 7", nullptr, nullptr, R::Look},
};

}  // namespace

// The span views the static array directly, without copying, and stays valid for the program's
// life.
std::span<const Command> Commands() { return kCommands; }

// Linear search from the first entry, since the table is unsorted and small enough that no index
// is kept. An id the table lacks, such as ID_EQUATION_INSERT, yields null.
const Command* FindCommand(int id) {
    const auto* it = std::find_if(std::begin(kCommands), std::end(kCommands), [id](const Command& c) { return c.id == id; });
    // find_if returns the end iterator when nothing matches; that becomes null rather than a
    // pointer one past the last entry.
    return it == std::end(kCommands) ? nullptr : it;
}

// Turns help's "prompt\ntitle" order around for display. Example: ID_FILE_NEW's help "Launches a
// new document\nNew Ferrolyn Document" splits at its newline and comes back as "New Ferrolyn
// Document\nLaunches a new document".
std::string CommandTooltip(int id) {
    const Command* command = FindCommand(id);
    // Unknown ids and entries with null help, such as ID_RIBBON_RECENT and the looks, both yield
    // an empty tooltip.
    if (!command || !command->help) return {};
    const std::string text = command->help;
    // Only the first newline splits the text; any later newline stays inside the title.
    const size_t split = text.find('\n');
    // Help without a newline, such as ID_UPGRADEFIRMWARE's, counts as a prompt with no title and
    // is returned whole.
    if (split == std::string::npos) return text;
    const std::string prompt = text.substr(0, split);
    const std::string title = text.substr(split + 1);
    // "Prompt\n" has an empty title and returns the prompt alone; "\nTitle" returns the title
    // alone; "\n" returns empty.
    if (title.empty()) return prompt;
    if (prompt.empty()) return title;
    return title + "\n" + prompt;
}

}  // namespace ferrolyn
