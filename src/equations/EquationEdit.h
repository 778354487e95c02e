#pragma once
// The rules of the equation window and its line dialog that need no window:
// where inserted and pasted lines go, moving and removing lines, the text a
// line is listed with, the register index a target takes, the calculator
// buttons, parameter references chosen from the data-item tree, and the
// printout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "equations/EquationLine.h"

namespace ferrolyn {

class Dictionary;
class EquationSet;
class IPrintSink;

constexpr const char* kMaxEquationLinesText = "Cannot add any more equation lines... maximum reached";
// What the list shows for a line that does not validate.
constexpr const char* kInvalidLineText = "?";

// Puts the line after the selected row, or first when none is selected;
// returns its row.
std::size_t InsertLine(EquationSet& set, std::optional<std::size_t> selected, CEquation line);
// False when there is no such row.
bool RemoveLine(EquationSet& set, std::size_t row);
// Swaps the row with the one above (up) or below; the line's new row, or
// nothing when it already is the first (last) or there is no such row.
std::optional<std::size_t> MoveLine(EquationSet& set, std::size_t row, bool up);

// The text a line is listed with. The line is validated from its own
// expression text, which rebuilds its slots and display text; a line that
// fails is left exactly as it is and listed as "?". A comment is listed as
// it is stored.
std::string RefreshLineText(CEquation& line, const EquationSet& set, const Dictionary& dictionary);

// The highest register index the line dialog accepts for a target (the
// lowest is 1); 0 when the target fixes its index and nothing is checked.
int EquationIndexLimit(int target);
// "Invalid assignment offset.\nPlease enter a valid offset: (1 - limit)".
std::string InvalidOffsetText(int limit);
// Whether the user types the index (temporaries, user registers, alarms).
bool EquationIndexEditable(int target);
// Whether choosing the target in the line dialog opens the index edit: as
// above, and for a comment too.
bool EquationIndexEditableOnChoice(int target);
// The index a target takes when it is chosen: its output or timer number,
// else 1.
int EquationIndexForTarget(int target);
// The index as typed: a decimal integer with an optional sign; 0 for
// anything else, which no target with a typed index accepts.
int ReadIndexText(std::string_view text);

// The reference as it is typed into an expression: " @" with at least seven
// digits and a trailing blank.
std::string EquationRegisterText(std::uint32_t number);
// A parameter's id with the parameter's own data-type class in bits 28 to
// 31: the controller file names a parameter by table and column alone, and
// a pull gives the reference this class, so only this number survives a
// push and pull. An id of no parameter is returned as it is.
std::uint32_t ParameterReference(std::uint32_t id, const Dictionary& dictionary);

struct EquationButton {
    int id;
    const char* caption;  // put into the expression as it stands
};
// The calculator buttons of the line dialog, ENDIF included.
extern const std::array<EquationButton, 29> EquationCalculatorButtons;

// "path - Printed <date and time> " on the first line of the first page,
// then the listed texts from the fourth line down, 56 lines to a page.
void PrintEquationLines(IPrintSink& sink, const std::string& path, const std::vector<std::string>& texts,
                        std::time_t now);

}  // namespace ferrolyn
