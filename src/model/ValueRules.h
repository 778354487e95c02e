#pragma once
// What a parameter's value may hold, whichever way it arrives: typed into an
// edit dialog, pasted from the clipboard or pulled from a controller. One set
// of checks, so a value that no dialog would take never enters the document
// by another way.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/ValueCodec.h"

namespace ferrolyn {

class CParam;

// Checks of the value typed into the general dialog. An empty message means
// the value may be stored.
struct ValueCheck {
    bool ok = true;
    std::string message;
    // A well-formed number beyond the parameter's minimum or maximum. A
    // controller may hold such a value (a limit changed under it, or set
    // at its own keypad): a pull keeps it, so that the next push does not
    // write an older value over it.
    bool outsideLimits = false;
};
// Numbers: "Value not valid", "Value out of range", then the range of the
// parameter compared as floats.
ValueCheck CheckNumberText(std::string_view text, float minimum, float maximum);
// Texts: no control byte, at most maximum characters.
ValueCheck CheckTextLength(std::string_view text, float maximum);
// Characters of a UTF-8 text.
size_t CharacterCount(std::string_view text);
// "%.*g" of a limit with the float's digits, as the range message shows it.
std::string FormatLimit(float value);

// The checks of the edit dialogs for a value of p: no control byte; for a
// text its width; for an IPv4 address four numbers 0-255; for an
// enumeration an entry's number (a bit mask: a number within its range);
// for a number the number and its range, and for an integer no fraction or
// exponent. An empty value is taken (the template holds empty values).
ValueCheck CheckParamValue(const CParam& p, std::string_view text);

}  // namespace ferrolyn
