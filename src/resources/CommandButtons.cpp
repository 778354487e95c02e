/*
 * Holds the terminal's command buttons as nine constant arrays, one per panel, and joins them into
 * CommandPanels with each panel's label, key tip and count. FindCommandButton walks the panels in
 * order to find a button by id. CommandButtonString uses it twice to answer string-table lookups:
 * a button's own id gives its prompt and title, and that id plus kCommandTextOffset gives the text
 * put into the command line. All tables are constant data built before any call, so the lookups
 * share no state and may be called in any order.
 */
#include "resources/CommandButtons.h"

namespace ferrolyn {
namespace {

// Each entry lists caption, id, title, syntax and runsAtOnce in CommandButton's field order. Ids
// across all nine arrays lie between 32839 and 32947. That span is narrower than
// kCommandTextOffset, so no id plus 125 lands on another button's id, and CommandButtonString
// never mistakes a text id for a button id. A new id has to keep inside that gap.
const CommandButton kDelivery[] = {
    {"AR", 32843, "Alarm Reset", "AR - Resets all alarms (if none specified).", false},
    {"BA", 32847, "Bay Assignment", "BA - Reports the bay the arm is assigned to.", true},
    {"EA", 32862, "Enquire Alarms", "EA [n] - Reports the active alarms of the arm or of group n.", false},
    {"EE", 32864, "Enquire Status Extended", "EE - Reports the extended status flags.", true},
    {"EQ", 32865, "Enquire Status", "EQ - Reports the status flags.", true},
    {"FL", 32869, "Request Flow Rate", "FL [m] - Reports the flow rate of the arm or of meter m.", false},
    {"LC", 32944, "Requests Load Reference Density", "LC [p] - Reports the load's reference density.", false},
    {"LD", 32876, "Requests Load Average Density", "LD [p] - Reports the load's average density.", false},
    {"LP", 32877, "Requests Load Average Pressure", "LP [p] - Reports the load's average pressure.", false},
    {"LT", 32880, "Requests Load Average Temperature", "LT [p] - Reports the load's average temperature.", false},
    {"RA", 32897, "Request Alarms", "RA [n] - Reports the alarms of the arm or of group n.", false},
    {"RE", 32901, "Reset status flags", "RE ff - Resets the status flag ff.", false},
    {"RQ", 32907, "Request Flow Rate", "RQ [m] - Reports the current flow rate.", false},
    {"RS", 32909, "Request Status", "RS - Reports the arm's status.", true},
};

// EB, ET and RP are the entries here marked to run at once, and each has a syntax without
// arguments. The others get a trailing space so the user can type arguments, such as SB's amount
// and optional recipe.
const CommandButton kBatch[] = {
    {"AP", 32842, "Authorize to Preset", "AP - Authorizes the arm to accept a preset at its keypad.", false},
    {"AT", 32844, "Requests Additive Volumes by Transaction", "AT [a] - Reports the transaction's additive volumes.", false},
    {"AU", 32845, "Authorize", "AU - Authorizes the arm.", false},
    {"AV", 32846, "Requests Additive Batch Volumes", "AV [a] - Reports the batch's additive volumes.", false},
    {"EB", 32863, "End Batch", "EB - Ends the batch.", true},
    {"ET", 32868, "End Transaction", "ET - Ends the transaction.", true},
    {"PN", 32890, "Vapor Recovery Net Mass for Batch", "PN [b] - Reports the batch's vapor recovery net mass.", false},
    {"PP", 32891, "Print Report to Printer", "PP r - Prints report r to the printer.", false},
    {"PT", 32894, "Print Transaction to Host", "PT [t] - Sends transaction t to the host.", false},
    {"PX", 32896, "Vapor Recovery Net Mass for Transaction", "PX [t] - Reports the transaction's vapor recovery net mass.", false},
    {"RB", 32898, "Request Batch", "RB [b] - Reports the volumes of batch b.", false},
    {"RP", 32906, "Request Preset Amount", "RP - Reports the preset amount.", true},
    {"RT", 32910, "Request Transaction Volume", "RT [p] - Reports the transaction volume.", false},
    {"SB", 32912, "Authorize and Set Batch Amount", "SB vvvvvv [r] - Authorizes a batch of vvvvvv with recipe r.", false},
    {"SF", 32914, "Authorize and Set Fixed Batch Amount", "SF vvvvvv [r] - Authorizes a fixed batch of vvvvvv.", false},
    {"TA", 32921, "Limit Transaction Amount", "TA vvvvvv - Limits the transaction to vvvvvv.", false},
    {"TN", 32924, "Request Transaction Number", "TN - Reports the transaction number.", false},
    {"VB", 32928, "Vapor Recovered Mass", "VB [b] - Reports the batch's vapor recovered mass.", false},
    {"VX", 32932, "Vapor Recovered Mass", "VX [t] - Reports the transaction's vapor recovered mass.", false},
};

// Bracketed arguments in a syntax are optional. Required and optional arguments alike leave
// runsAtOnce false; only IR, RR and SR, which take none, run at once.
const CommandButton kRecipe[] = {
    {"AB", 32839, "Allocate Recipes", "AB r1 [r2 ...] - Allocates the recipes to the arm.", false},
    {"IC", 32874, "Injector Command", "IC ii cc - Sends command cc to injector ii.", false},
    {"IR", 32875, "Injector Response", "IR - Reports the last injector response.", true},
    {"MP", 32882, "Minimum Preset", "MP [r] - Reports the minimum preset of recipe r.", false},
    {"NR", 32885, "New Recipe", "NR r - Selects recipe r for the next batch.", false},
    {"RC", 32899, "Recipe Composition", "RC r - Reports the composition of recipe r.", false},
    {"RF", 32902, "Recipe Flow Rates", "RF r - Reports the flow rates of recipe r.", false},
    {"RL", 32904, "Show Recipes Loaded", "RL [t] - Reports the recipes loaded in transaction t.", false},
    {"RN", 32905, "Show Recipe Numbers", "RN [b] - Reports the recipe numbers of batch b.", false},
    {"RR", 32908, "Request Current Recipe Number", "RR - Reports the current recipe number.", true},
    {"SR", 32916, "Request Recipes Currently Allocated", "SR - Reports the recipes currently allocated.", true},
};

// CF is the only entry here that runs at once. DU, GD, GK, GP and RK take no argument either, yet
// their inserted text still ends in a space rather than a line end.
const CommandButton kSystem[] = {
    {"BR", 32848, "Boolean/Algebraic Register Read", "BR rrr - Reads register rrr.", false},
    {"BW", 32849, "Boolean/Algebraic Register Write", "BW rrr vvv - Writes vvv to register rrr.", false},
    {"CD", 32850, "Card Reader Data", "CD [n] - Reports the card reader's data.", false},
    {"CF", 32851, "Hardware Configuration", "CF - Reports the hardware configuration.", true},
    {"CP", 32852, "Contaminant Percentage", "CP [m] - Reports the contaminant percentage.", false},
    {"DD", 32856, "Delete Driver Card Data", "DD cccc - Deletes card cccc from the driver database.", false},
    {"DI", 32857, "Insert Driver Card Data", "DI cccc ... - Inserts a card into the driver database.", false},
    {"DQ", 32858, "Query Driver Card Data", "DQ cccc - Reports the data of card cccc.", false},
    {"DU", 32859, "Update Driver Database in Nonvolatile Memory", "DU - Stores the driver database.", false},
    {"GD", 32871, "Get Date/Time", "GD - Reports the date and time.", false},
    {"GK", 32872, "Get key", "GK - Reports the last key pressed.", false},
    {"GP", 32873, "Get Prom CRC", "GP - Reports the program memory's check value.", false},
    {"RK", 32903, "Read Keypad Data", "RK - Reports the data entered at the keypad.", false},
    {"SD", 32913, "Set Date/Time", "SD yymmddhhmmss - Sets the date and time.", false},
};

// Titles repeat between buttons: XC shares its title with XW and XV with XR here, as FL with RQ
// and VB with VX elsewhere. Only the caption and the id tell two buttons apart.
const CommandButton kConfiguration[] = {
    {"AN", 32840, "Read Analog Engineering Value", "AN n - Reads analog input n in engineering units.", false},
    {"AO", 32841, "Set General-Purpose Analog Output Engineering Value", "AO n vvv - Sets analog output n.", false},
    {"LO", 32878, "Log Out of Program Mode", "LO - Logs out of program mode.", true},
    {"OR", 32887, "Output Relay", "OR n s - Sets output relay n to state s.", false},
    {"PC", 32888, "Program Code Change", "PC dd ccc vvv - Changes program code ccc of directory dd.", false},
    {"PV", 32895, "Program Code Value", "PV dd ccc - Reports program code ccc of directory dd.", false},
    {"SA", 32911, "Start via Communications", "SA - Starts the arm.", true},
    {"SP", 32915, "Stop All Arms", "SP - Stops all arms.", true},
    {"ST", 32918, "Stop Single Arm", "ST - Stops the arm.", true},
    {"XC", 32940, "Change Parameter Security Level", "XC dd ccc l - Sets the security level of a program code.", false},
    {"XV", 32941, "Read Parameter Security Level", "XV dd ccc - Reports the security level of a program code.", false},
    // XR reads a parameter's level and XW sets it: each title says what its own command does.
    {"XR", 32946, "Read Parameter Security Level", "XR table column - Reports the security level of a parameter.", false},
    {"XW", 32947, "Change Parameter Security Level", "XW table column l - Sets the security level of a parameter.", false},
};

// PF is the only entry of this panel that runs at once. VT's syntax takes two arguments, and ER,
// PR and TI each take one optional argument.
const CommandButton kReports[] = {
    {"ER", 32866, "Event Recall", "ER [n] - Recalls event n.", false},
    {"ES", 32867, "Event Sequence Number", "ES - Reports the event sequence number.", false},
    {"PF", 32889, "Request Power Fail Time", "PF - Reports the time of the last power failure.", true},
    {"PR", 32892, "Program Change Event Recall", "PR [n] - Recalls program change event n.", false},
    {"PS", 32893, "Program Change Sequence Number", "PS - Reports the program change sequence number.", false},
    {"RD", 32900, "Request Analog Input Value", "RD n - Reports analog input n.", false},
    {"TI", 32923, "Request Prompt Data", "TI [n] - Reports the data entered at prompt n.", false},
    {"VT", 32931, "Non-resettable Total", "VT R Pp - Reports a non-resettable total.", false},
};

// The smallest panel: Count gives it 2, and its CommandPanels entry stays in step if a button is
// added.
const CommandButton kDiagnostics[] = {
    {"VC", 32929, "Control Valve Solenoid Actuation Diagnostic Counters", "VC [m] - Reports the valve's counters.", false},
    {"VD", 32930, "Valve Diagnostic Data", "VD [m] - Reports the valve's diagnostic data.", false},
};

// No prompt-writing command runs at once. Each takes the text to show, so its inserted text ends
// in a space.
const CommandButton kWritePrompt[] = {
    {"WA", 32933, "Write Prompt to 2nd Line of Display", "WA text - Writes text to the display's 2nd line.", false},
    {"WB", 32934, "Write Prompt to 3rd Line of Display", "WB text - Writes text to the display's 3rd line.", false},
    {"WC", 32935, "Write Prompt to 4th Line of Display", "WC text - Writes text to the display's 4th line.", false},
    {"WD", 32936, "Write Prompt", "WD text - Writes a prompt to the display.", false},
    {"WE", 32945, "Write Prompt to 5th Line of Display", "WE text - Writes text to the display's 5th line.", false},
    {"WP", 32937, "Write Delayed Prompt", "WP text - Writes a prompt after the current one.", false},
    {"WQ", 32938, "Write Delayed Prompt with Security Echo", "WQ text - As WP; the entry is echoed as '*'.", false},
    {"WX", 32939, "Write Prompt with Security Echo", "WX text - As WD; the entry is echoed as '*'.", false},
};

// DA, OA and SW run at once; DS, DY, LS and MS insert their caption and a space for the argument.
const CommandButton kMisc[] = {
    {"DA", 32855, "Release Keypad and Display", "DA - Gives the keypad and display back to the arm.", true},
    {"DS", 32860, "Density Sample Data", "DS [n] - Reports density sample n.", false},
    {"DY", 32861, "Dynamic Displays", "DY n - Shows dynamic display n.", false},
    {"LS", 32879, "Last Density Sample for Batch", "LS [b] - Reports the batch's last density sample.", false},
    {"MS", 32884, "Move Swing Arm", "MS p - Moves the swing arm to position p.", false},
    {"OA", 32886, "Other Address", "OA - Reports the controller's other addresses.", true},
    {"SW", 32920, "Swing Arm Position", "SW - Reports the swing arm's position.", true},
};

// Takes the array by reference so the compiler supplies N. Each panel's count therefore follows
// its array's length (14 for kDelivery) with no number to keep in step by hand. Being constexpr,
// all nine counts are fixed at compile time.
template <size_t N>
constexpr int Count(const CommandButton (&)[N]) {
    return static_cast<int>(N);
}

}  // namespace

// Listing more panels than kCommandPanelCount fails to compile. Listing fewer leaves the trailing
// panels zeroed, with a null buttons pointer and count 0, which FindCommandButton passes over
// because its inner loop never runs.
const CommandPanel CommandPanels[kCommandPanelCount] = {
    {"Delivery Status", "zds", kDelivery, Count(kDelivery)},
    {"Batch/Trans", "zbt", kBatch, Count(kBatch)},
    {"Recipe", "zr", kRecipe, Count(kRecipe)},
    {"System Info", "zs", kSystem, Count(kSystem)},
    {"Configuration", "zp", kConfiguration, Count(kConfiguration)},
    {"Reports/Logs", "zrl", kReports, Count(kReports)},
    {"Diagnostics", "zd", kDiagnostics, Count(kDiagnostics)},
    {"WritePrompt", "zwp", kWritePrompt, Count(kWritePrompt)},
    {"Miscellaneous", "zm", kMisc, Count(kMisc)},
};

// Walks every panel in order and each button within it, 96 buttons in all, and returns the first
// entry whose id matches. The pointer refers into the static arrays and stays valid for the
// program's life.
const CommandButton* FindCommandButton(int id) {
    for (const CommandPanel& panel : CommandPanels)
        for (int i = 0; i < panel.count; ++i)
            if (panel.buttons[i].id == id) return &panel.buttons[i];
    // Reached by any id outside every panel, including the text ids (button id + 125). This is how
    // CommandButtonString tells the two kinds apart.
    return nullptr;
}

// Answers both string-table entries of a button. Example: 32909 is RS's id, so the result is "RS -
// Reports the arm's status.\nRequest Status". For 33034, no button matches, but 33034 - 125 =
// 32909 does, and RS runs at once, so the result is "RS\r\n". For AR, 32843 + 125 = 32968 gives
// "AR ", since AR is not marked to run at once.
std::string CommandButtonString(int id) {
    // Syntax first, then title, joined by one newline: the prompt-and-tooltip form of the string
    // table.
    if (const CommandButton* b = FindCommandButton(id)) return std::string(b->syntax) + "\n" + b->title;
    // Tried only after the direct lookup fails. Subtracting the offset maps a text id back to its
    // button, whose caption then gets "\r\n" to run at once or a space to be completed.
    if (const CommandButton* b = FindCommandButton(id - kCommandTextOffset))
        return std::string(b->caption) + (b->runsAtOnce ? "\r\n" : " ");
    // Any id that is neither a button id nor one plus 125 gets an empty string. Callers can treat
    // empty as not found, since every button has a non-empty syntax and caption.
    return {};
}

}  // namespace ferrolyn
