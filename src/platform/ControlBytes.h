#pragma once
// Values travel inside one-line commands to the controller, so a value never
// holds a control byte: CR, LF, STX or ETX inside it would end the command
// early and start another one. Files, the clipboard, pulls and edits all
// check with this one rule.
#include <string>
#include <string_view>

namespace ferrolyn {

// A byte below 0x20 (the framing bytes among them) or DEL.
bool HasControlByte(std::string_view text);

// The text for a log that people read with cat or tail: every control byte
// becomes its name in angle brackets ("<ESC>", "<BEL>", "<DEL>"), so a reply
// holding a terminal's escape sequence is shown, never run by the reader's
// terminal. Line ends (LF, and CR before LF) and tabs stay as they are.
std::string VisibleControlBytes(std::string_view text);

}  // namespace ferrolyn
