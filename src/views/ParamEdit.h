#pragma once
// The display-free half of editing one parameter: which dialog, its title and
// fields, the checks of the typed value, and storing the result in the
// document while offline.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/ValueRules.h"

namespace ferrolyn {

class CDirectory;
class CParam;
class CSubdirectory;

enum class EditDialogKind { General, IPv4, AlarmBits, MeterBits, ProductBits, AdditiveBits };

// The dialog for a column of a directory's table.
EditDialogKind ChooseEditDialog(const std::string& directoryTable, const std::string& column);

// The dialog's title for parameter p edited in slot of directory d, with s
// the list's current subdirectory (may be null).
std::string EditTitle(const CDirectory& d, const CSubdirectory* s, const CParam& p, int slot);

// The message for a read-only parameter.
std::string ReadOnlyMessage(const std::string& column);

// The slot an edit changes: the parameter's edit slot, or the list's row.
int EditSlot(const CParam& p, int currentRow);

// The fields a dialog opens with and hands back.
struct EditFields {
    std::string title;
    std::string currentText;  // the slot's raw text
    std::string newText;      // in: the formatted slot; out: what to store
    std::string helpText;
    std::string rangeText;
    int level = 0;            // index into SecurityLevelNames; -1 for "none chosen"
    int helpId = 0;
};
EditFields MakeEditFields(const CParam& p, int slot, std::string title);

// Security level <-> level list entry ("Level 1" .. "Level 5"): the hidden
// level and "none" select nothing (-1); nothing selected reads back -1.
int LevelToChoice(int level);
int ChoiceToLevel(int choice);

// Enumeration: the entry a value text selects (-1 outside the texts), and
// the value text of a chosen entry. No entry chosen keeps the old text.
int EnumChoiceOfText(const CParam& p, std::string_view valueText);
std::string EnumTextOfChoice(int choice, const std::string& oldText);

// One number of a dotted IPv4 address as typed: 1 to 3 digits, 0 to 255.
bool IsOctetText(std::string_view text);

// A chosen level that differs from p's goes to p and to every parameter
// with p's id in the directory list. Returns true when it changed.
bool ApplyLevelChange(CDirectory* head, CParam& p, int level);
// Sets the level of every parameter with this id in every subdirectory of
// every directory of the list.
void SetSecurityLevelForId(CDirectory* head, unsigned id, int level);

}  // namespace ferrolyn
