#pragma once
// The print formats of report items come from files and dialogs, so they are
// never handed to printf as they stand: a "%s" given a number, or a format
// with two conversions, would read memory that was never passed.
#include <string>
#include <string_view>
#include <variant>

namespace ferrolyn {

// A sample value: a number or a text.
using ReportValue = std::variant<double, std::string>;

// Applies a format holding one conversion (d i o u x X f e E g G s) amid
// plain text ("%%" for a percent sign): flags "-+ #0", a width and a precision
// in digits (at most 255 each) and size modifiers, which are dropped. Integer
// conversions take the value saturated to 64 bits; a text given to a numeric
// conversion reads as its leading number, a number given to "%s" as its
// shortest text. Numbers are written in the C locale. Any other format (none
// or two conversions, "*", "%n", "%p", a bad flag) gives the format itself.
std::string FormatReportValue(std::string_view format, const ReportValue& value);

}  // namespace ferrolyn
