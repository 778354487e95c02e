/*
 * Describes the ribbon as constant tables: button arrays feed panel arrays, panel arrays feed the
 * page array, and RibbonPages hands that array out as a span. All tables have static storage, so
 * the returned spans stay valid for the program's whole run and nothing is built at run time. The
 * order inside each array is the order in which items are shown.
 */
#include "resources/RibbonLayout.h"

#include "resources/CommandIds.h"
#include "resources/Commands.h"

namespace ferrolyn {
namespace {

using K = RibbonButtonKind;

// The second field says whether the button is drawn large. The kind defaults to Normal when it is
// left out, so only New (Hybrid) and Recent (Dropdown) name one.
constexpr RibbonButtonSpec kFile[] = {
    {ID_FILE_NEW, true, K::Hybrid}, {ID_FILE_OPEN, true}, {ID_FILE_SAVE, true}, {ID_FILE_SAVE_AS, true},
    {ID_RIBBON_RECENT, true, K::Dropdown},
};
constexpr RibbonButtonSpec kFirmware[] = {{ID_UPGRADEFIRMWARE, true}};
// Only Print is large here; the direct, preview and setup commands sit beside it as small buttons.
constexpr RibbonButtonSpec kPrint[] = {
    {ID_FILE_PRINT, true}, {ID_FILE_PRINT_DIRECT, false}, {ID_FILE_PRINT_PREVIEW, false}, {ID_FILE_PRINT_SETUP, false},
};
constexpr RibbonButtonSpec kClose[] = {{ID_FILE_CLOSE, true}};
constexpr RibbonButtonSpec kApplication[] = {
    {ID_APP_ABOUT, true}, {ID_RIBBON_STYLE, true, K::Dropdown}, {ID_APP_EXIT, true},
};
// Each panel's iconCommand is the id of its first button, so a panel shrunk to one button shows
// the picture of its leading command.
constexpr RibbonPanelSpec kFilePanels[] = {
    {"File", ID_FILE_NEW, kFile},           {"Firmware", ID_UPGRADEFIRMWARE, kFirmware},
    {"Print", ID_FILE_PRINT, kPrint},       {"Close", ID_FILE_CLOSE, kClose},
    {"Application", ID_APP_ABOUT, kApplication},
};

// Paste is the panel's one large button; the seven editing commands after it are small.
constexpr RibbonButtonSpec kEdit[] = {
    {ID_EDIT_PASTE, true},   {ID_EDIT_CUT, false},    {ID_EDIT_COPY, false},     {ID_EDIT_FIND, false},
    {ID_EDIT_CLEAR, false},  {ID_INSERT, false},      {ID_EDIT_MOVEUP, false},   {ID_EDIT_MOVEDOWN, false},
};
constexpr RibbonButtonSpec kTransfer[] = {
    {ID_READALL, true}, {ID_DUMPALL, true}, {ID_READSELECTED, true}, {ID_DUMPSELECTED, true},
};
constexpr RibbonButtonSpec kFiles[] = {{ID_DOWNLOADFILE, true}, {ID_UPLOADFILE, true}};
constexpr RibbonButtonSpec kTools[] = {
    {ID_DOC_OPTIONS, true}, {ID_GENERAL_OPTS, true}, {ID_RETRY_COMM, true},
    {ID_OFFLINE, true},     {ID_EMULATOR, true},     {ID_RETRIEVE_TOTS, true},
};
constexpr RibbonPanelSpec kHomePanels[] = {
    {"Edit Options", ID_EDIT_PASTE, kEdit},
    {"Import/Export configurations to/from the Tarnwick", ID_READALL, kTransfer},
    {"Upload/Download Files", ID_DOWNLOADFILE, kFiles},
    {"Tools and Options", ID_DOC_OPTIONS, kTools},
};

// Differs from kEdit: Select All stands in place of the find, clear, insert and move commands.
constexpr RibbonButtonSpec kClipboard[] = {
    {ID_EDIT_PASTE, true}, {ID_EDIT_CUT, false}, {ID_EDIT_COPY, false}, {ID_EDIT_SELECT_ALL, false},
};
// The terminal emulator adds its command panels to this page when it shows it.
constexpr RibbonPanelSpec kEmulatorPanels[] = {{"Clipboard", ID_EDIT_PASTE, kClipboard}};

// A page's position in this array is its index.
constexpr RibbonPageSpec kPages[] = {
    {"File", kFilePanels},
    {"Home", kHomePanels},
    {"Terminal Emulator", kEmulatorPanels},
};

}  // namespace

// The span takes its length from the array type, so adding a page needs no count kept anywhere
// else.
std::span<const RibbonPageSpec> RibbonPages() { return kPages; }

}  // namespace ferrolyn
