#pragma once
// The one conversion between the UTF-8 texts of the display-free code and
// the strings of the windows. Text that is not valid UTF-8 reads as empty,
// as wx reads it.
#include <wx/string.h>

#include <string>
#include <string_view>

namespace ferrolyn {

inline wxString ToWx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }
inline std::string ToUtf8(const wxString& text) { return text.utf8_string(); }

}  // namespace ferrolyn
