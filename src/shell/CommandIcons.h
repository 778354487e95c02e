#pragma once
// The desktop icon of each command the ribbon shows: a name of the
// freedesktop icon naming scheme, which the user's icon theme draws.
namespace ferrolyn {

// The icon name of a command id, or null when the command has none (its
// button then shows a lettered tile).
const char* CommandIconName(int commandId);

// Ribbon buttons that are no command of their own.
constexpr int ID_RIBBON_STYLE = 230;
constexpr int ID_RIBBON_RECENT = 231;

}  // namespace ferrolyn
