#pragma once
// Every command of the main window declared once: the caption its ribbon
// button and menu item show, its icon, its help texts and the rule that
// decides whether it is enabled or checked. The ribbon and its menus are
// built from this table, and the one update path (base/CommandRules and the
// main window) rules every command it lists, however the command arrives.
#include <span>
#include <string>

namespace ferrolyn {

enum class CommandRule {
    Always,              // enabled in every state
    Never,               // offered by no window
    NotBusy,             // enabled unless a progress window runs
    ActiveConfigOnline,  // not busy, and the active window shows a configuration document that is online
    Look,                // enabled; checked on the current look
    Document,            // the active view or its document decides; greyed when neither does
    DocumentNotBusy,     // greyed while busy, else as Document
};

struct Command {
    int id;
    const char* caption;  // ribbon button and menu item
    const char* icon;     // freedesktop icon name, or null for a lettered tile
    const char* help;     // "prompt\ntitle" (either may be empty), or null
    CommandRule rule;
};

// The table, in no particular order.
std::span<const Command> Commands();
// The entry of a command id, or null for an id the table does not hold.
const Command* FindCommand(int id);

// A command's tooltip: its title as the first line, its prompt below; the
// prompt alone when the command has no title; empty without help texts.
std::string CommandTooltip(int id);

// Ribbon buttons that are no command of their own: they open a menu.
constexpr int ID_RIBBON_STYLE = 230;
constexpr int ID_RIBBON_RECENT = 231;

}  // namespace ferrolyn
