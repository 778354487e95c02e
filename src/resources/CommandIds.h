#pragma once
// Command, pane and look ids shared by the ribbon, the frames, the documents
// and their views. The program's own commands keep their historical numbers.
// The framework's commands take the numbers of wx's stock ids (wx/defs.h), so
// that wxDocManager and the text controls handle them as they handle
// wxID_NEW, wxID_COPY and the rest; frame/ui checks the numbers at build time.
namespace ferrolyn {

enum CommandId : int {
    // Framework commands (wx stock ids).
    ID_FILE_OPEN = 5000,          // wxID_OPEN
    ID_FILE_CLOSE = 5001,         // wxID_CLOSE
    ID_FILE_NEW = 5002,           // wxID_NEW
    ID_FILE_SAVE = 5003,          // wxID_SAVE
    ID_FILE_SAVE_AS = 5004,       // wxID_SAVEAS
    ID_APP_EXIT = 5006,           // wxID_EXIT
    ID_EDIT_UNDO = 5007,          // wxID_UNDO
    ID_HELP = 5009,               // wxID_HELP
    ID_FILE_PRINT = 5010,         // wxID_PRINT
    ID_FILE_PRINT_SETUP = 5011,   // wxID_PRINT_SETUP
    ID_FILE_PRINT_PREVIEW = 5013, // wxID_PREVIEW
    ID_APP_ABOUT = 5014,          // wxID_ABOUT
    ID_HELP_FINDER = 5015,        // wxID_HELP_CONTENTS
    ID_DEFAULT_HELP = 5016,       // wxID_HELP_INDEX
    ID_CONTEXT_HELP = 5020,       // wxID_HELP_CONTEXT
    ID_EDIT_CUT = 5031,           // wxID_CUT
    ID_EDIT_COPY = 5032,          // wxID_COPY
    ID_EDIT_PASTE = 5033,         // wxID_PASTE
    ID_EDIT_CLEAR = 5034,         // wxID_CLEAR
    ID_EDIT_FIND = 5035,          // wxID_FIND
    ID_EDIT_SELECT_ALL = 5037,    // wxID_SELECTALL

    // Framework commands without a stock id.
    ID_FILE_PRINT_DIRECT = 57608,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,

    // The window manager ("&Windows...").
    ID_WINDOW_MANAGER = 13,

    // Looks.
    ID_VIEW_APPLOOK_WIN_2000 = 205,
    ID_VIEW_APPLOOK_OFF_XP = 206,
    ID_VIEW_APPLOOK_WIN_XP = 207,
    ID_VIEW_APPLOOK_OFF_2003 = 208,
    ID_VIEW_APPLOOK_VS_2005 = 209,
    ID_VIEW_APPLOOK_VS_2008 = 210,
    ID_VIEW_APPLOOK_OFF_2007_BLUE = 215,
    ID_VIEW_APPLOOK_OFF_2007_BLACK = 216,
    ID_VIEW_APPLOOK_OFF_2007_SILVER = 217,
    ID_VIEW_APPLOOK_OFF_2007_AQUA = 218,
    ID_VIEW_APPLOOK_WINDOWS_7 = 219,

    // Status bar panes.
    ID_STATUSBAR_PANE_INFO = 120,
    ID_STATUSBAR_PANE_LINKSTATE = 121,
    ID_STATUSBAR_PANE_LINK = 122,

    // The program's own commands.
    ID_NEW_REPORT = 32769,
    ID_NEW_TRANSLATION = 32770,
    ID_NEW_EQUATIONSET = 32771,
    ID_NEW_DRIVERDB = 32772,
    ID_ERRORLOG_COPY = 32790,
    ID_ERRORLOG_SELECT_ALL = 32792,
    ID_RETRIEVE_TOTS = 32798,
    ID_EDIT_MOVEDOWN = 32799,
    ID_EDIT_MOVEUP = 32800,
    ID_GENERAL_OPTS = 32805,
    ID_EMULATOR = 32806,
    ID_OFFLINE = 32821,
    ID_RETRY_COMM = 32822,
    ID_DOC_OPTIONS = 32831,
    ID_READALL = 32832,
    ID_DUMPALL = 32834,
    ID_READSELECTED = 32836,
    ID_DUMPSELECTED = 32837,
    ID_UPGRADEFIRMWARE = 32951,
    ID_UPLOADFILE = 32952,
    ID_DOWNLOADFILE = 32953,
    ID_REPORT_PROPERTIES = 32957,  // "&Properties...": edit the focused report item
    ID_REPORT_PASTE_HERE = 32958,
    ID_REPORT_INSERT_HERE = 32959,
    ID_INSERT = 32960,
    ID_EDIT_LINE = 32961,  // "&Properties...": edit the selected equation line

    // The framework's new-window command; no window offers it.
    ID_WINDOW_NEW = 57648,

    // The equation window's second ids for its commands, and two ids that
    // only follow the selection.
    ID_EQUATION_INSERT = 2045,
    ID_EQUATION_EDIT = 2047,
    ID_EQUATION_MOVEUP = 2100,
    ID_EQUATION_MOVEDOWN = 2101,
    ID_EQUATION_SELECTION_1 = 2102,
    ID_EQUATION_SELECTION_2 = 2103,
    ID_REPORT_POSITION = 34051,
};

// Resource ids of the document templates, in their registration order.
enum TemplateResourceId : int {
    IDR_TW4_CONFIG = 5,
    IDR_K3X_CONFIG = 6,
    IDR_EMULATOR = 11,
    IDR_ERRORLOG = 10,
    IDR_TOTALS = 20,
    IDR_REPORT = 7,
    IDR_REPORT_RPX = 18,
    IDR_EQUATION = 14,
    IDR_EQUATION_EQX = 17,
    IDR_TRANSLATION = 9,
    IDR_TRANSLATION_LGX = 15,
    IDR_DRIVERDB = 12,
    IDR_DRIVERDB_3DB = 16,
    IDR_FIRMWARE = 19,  // a document string only; no template
};

// Ribbon pages by index; hidden pages keep their index.
enum RibbonPage : int {
    RIBBON_PAGE_FILE = 0,
    RIBBON_PAGE_HOME = 1,
    RIBBON_PAGE_EMULATOR = 2,
};

}  // namespace ferrolyn
