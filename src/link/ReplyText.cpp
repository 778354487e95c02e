/*
 * Turns the two kinds of link failure code into display text. Controller refusal numbers come in
 * four scattered ranges that are packed into one flat table, so ReplyTextRow shifts each range
 * onto its block of rows and ReplyTextFor reads that row or builds a text naming the number.
 * Stream statuses index their own table directly, and GetCommErrorText does the same fallback for
 * statuses outside it. Both tables are fixed arrays, read only by index.
 */
#include "link/ReplyText.h"

#include <cstdio>

namespace ferrolyn {

// The row of each entry is fixed by ReplyTextRow: rows 0..42 hold numbers 0..42, rows 43..53 hold
// 90..100, rows 54..101 hold 0x8000..0x802F and rows 102..109 hold 0xC000..0xC007. Inserting or
// removing an entry shifts every later range.
const char* const ReplyTextTable[kReplyTextRows] = {
    // 0 .. 42
    "Invalid Command",
    "In Program Mode",
    "Tarnwick IV Released",
    "Value out of Range",
    "Flow Active",
    "No Transaction Ever Done",
    "Operation Not Allowed",
    "Wrong Control Mode",
    "Transaction In Progress",
    "Alarm Condition",
    "Storage Full",
    "Operation Out of Sequence",
    "Power Failed During Transaction",
    "Comm Authorized",
    "Program Code Not Used",
    "Keypad/Display in Use",
    "Ticket Not In Printer",
    "No Keypad Data Pending",
    "No Transaction In Progress",
    "Option Not Installed",
    "Start after Stop Delay",
    "Permissive Delay Active",
    "Print Request Pending",
    "No Meter Enabled",
    "Must be in Program Mode",
    "Ticket Alarm During Transaction",
    "Volume Type Not Selected",
    "Exactly 1 Recipe Must be Enabled",
    "Batch Limit Reached",
    "Checking Entries",
    "Product/Recipe/Additive Not Assigned",
    "Invalid for Current Configuration",
    "No Key Ever Pressed",
    "Maximum active arms exceeded",
    "Transaction Not Standby",
    "Swing Arm out of Position",
    "Card-In Required",
    "Data Not Available",
    "Multiple Additives Enabled On Meter",
    "No Current Batch On This Arm",
    "Invalid Operation on virtual Arm",
    "No pending transaction reports",
    "LAST_NOXX",
    // 90 .. 100
    "Minicomputer Protocol Required",
    "Buffer Allocation Failure",
    "Keypad Locked",
    "Data Recall Failure",
    "Not in Program Mode",
    "Security Access Not Available",
    "Data Request Queued - Retry Later",
    "Busy - Archiving in Progress",
    "Undefined Error",
    "Tarnwick IV Internal Error",
    "LAST_NO9X",
    // 0x8000 .. 0x802F
    "Empty Configuration",
    "Block Not Found",
    "Bad Message Format",
    "Block Out of Sequence",
    "Invalid Flash Data",
    "Data too large for Target Buffer",
    "Bad CRC",
    "No Configuration Available",
    "Download Already in Progress",
    "Bad Database Identifier",
    "In Program Mode",
    "Tarnwick IV Released",
    "Value Out of Range",
    "Flow Active",
    "No Transaction Ever Done",
    "Operation Not Allowed",
    "Wrong Control Mode",
    "Transaction in Progress",
    "Alarm Active",
    "Storage Full",
    "Operation Out of Sequence",
    "Power Failed During Transaction",
    "Tarnwick IV Authorized",
    "Program Code Not Used",
    "Display/Keypad in Remote Control",
    "No Keypad data pending",
    "No Transaction in Progress",
    "Option Not Installed",
    "Start after Stop Delay",
    "Permissive Delay Active",
    "Print Request Pending",
    "No Meter Enabled",
    "Must be in Program Mode",
    "Ticket Alarm During Transaction",
    "Volume Type Not Selected",
    "Exactly 1 Recipe Must be Enabled",
    "Batch Limit Reached",
    "Checking Entries",
    "Product/Recipe/Additive Not Assigned",
    "Minicomputer Protocol Required",
    "Buffer Allocation Error",
    "Keypad Locked",
    "Data Recall Failed",
    "Internal Error",
    "Transmit Reply",
    "Unknown Error",
    "Unused Batch",
    "LAST COMMSERV CRITICAL",
    // 0xC000 .. 0xC007
    "Internal Flash Error",
    "Flash Has Overrun",
    "Internal Buffer Error",
    "Buffer Allocation Error",
    "Buffer Overrun",
    "Flash Erase Error",
    "Flash Write Error",
    "LAST COMMSERV FATAL",
};

// Indexed directly by status, so the order must match the status codes 0..10.
const char* const CommStatusTexts[kCommStatusCount] = {
    "Communications status OK",
    "Cannot open Communications Port",
    "Error In Transmission of Data",
    "Parity Error detected in response",
    "Framing Error detected in response",
    "Overrrun Error detected in response",
    "Error receiving response",
    "Timeout waiting for response",
    "Transmitted Command was rejected",
    "Protocol error in response",
    "Connection dropped by remote host",
};

// The range tests run from the highest base down, so each number is shifted by the first base it
// reaches.
int ReplyTextRow(unsigned e) {
    // Numbers 43..89 fall on the rows after the first end marker, and
    // 0x8030..0x8037 on the last range: the controller never sends them, but
    // the lookup has always worked this way.
    unsigned row;
    // For example 0x8003 gives 3 + 54 = row 57, "Block Out of Sequence", and 95 gives 95 - 47 =
    // row 48, "Security Access Not Available".
    if (e >= 0xC000)
        row = e - 0xC000 + 102;
    else if (e >= 0x8000)
        row = e - 0x8000 + 54;
    else if (e > 89)
        row = e - 47;
    else
        row = e;
    // Numbers past a range's end run off the table. For example 0xC008 gives row 110, and 200
    // gives row 153, so both get -1.
    return row < kReplyTextRows ? static_cast<int>(row) : -1;
}

std::string ReplyTextFor(int errorNumber) {
    // A negative number becomes a large unsigned value, which lands far past the last row and so
    // gets -1.
    const int row = ReplyTextRow(static_cast<unsigned>(errorNumber));
    if (row >= 0) return ReplyTextTable[row];
    char text[48];
    // Numbers in the two high ranges, and negative ones shown as their unsigned bits, are printed
    // in hex. For example 0xC010 becomes "Unknown Error 0xC010", while 200 becomes "Unknown Error
    // 200".
    if (errorNumber >= 0x8000 || errorNumber < 0)
        std::snprintf(text, sizeof text, "Unknown Error 0x%X", static_cast<unsigned>(errorNumber));
    else
        std::snprintf(text, sizeof text, "Unknown Error %d", errorNumber);
    return text;
}

std::string GetCommErrorText(int status) {
    // The lower bound also rejects negative statuses, so 11 and -1 both fall through to the text
    // that names the status.
    if (status >= 0 && status < kCommStatusCount) return CommStatusTexts[status];
    char text[48];
    std::snprintf(text, sizeof text, "Unknown communications status %d", status);
    return text;
}

}  // namespace ferrolyn
