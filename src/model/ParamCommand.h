#pragma once
// The model-4 command texts of single values: "DC" writes a value, "DV"
// reads it, "XR" and "XW" read and write a column's security level. The
// table decides how many index words follow the column.
#include <string>
#include <string_view>

namespace ferrolyn {

enum ParamCommandCode : int {
    kCmdWriteValue = 0,  // "DC"
    kCmdReadValue = 1,   // "DV"
    kCmdReadLevel = 2,   // "XR"
    kCmdWriteLevel = 3,  // "XW"
};

// "DC", "DV", "XR", "XW" for 0..3; "N/A" otherwise.
const char* GetCommandCodeName(int code);

// BuildCommand's result for a value that holds a control byte.
constexpr int kValueNotSendable = -2;

// Fills `out` with the command for one value in slot `slot` and returns the
// number of words before the value (2, 3 or 4). A table outside the command
// lists leaves `out` empty and returns -1; a value with a control byte
// leaves it empty and returns kValueNotSendable. Security and prompt columns are
// sent under "security_config" and "prompt_config" whatever table holds
// them; an empty security value written with "DC" becomes "0". A read
// passes an empty value, so its command ends with a blank.
int BuildCommand(std::string& out, int code, std::string_view table, std::string_view column, int slot,
                 std::string_view value);

// Cuts the run of `c` at the end of `text` (all of it).
void StripTrailingChar(std::string& text, char c);

}  // namespace ferrolyn
