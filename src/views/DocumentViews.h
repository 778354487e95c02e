#pragma once
// What the views read of a configuration document, and the document side of
// one parameter edit.
#include <string>

#include "views/TreeShape.h"

namespace ferrolyn {

class ConfigDocument;
class ConfigSession;
class CDirectory;
class CParam;

WellKnownDirectories WellKnownOf(const ConfigDocument& doc);
// The layout the document derived last (DeriveArmLayout is not run here).
ArmLayout LayoutOf(const ConfigDocument& doc);

// An edit the user confirmed in a dialog.
struct ParamEditRequest {
    ConfigSession& session;  // the document's
    CDirectory& directory;  // the list's current directory
    CParam& param;
    int slot = 0;
    std::string currentText;  // the slot's text before the edit
    std::string newText;      // the dialog's value
    int level = -1;           // the dialog's level; -1 none chosen
};

// Offline: the value goes into the slot (numbers as they are formatted) and
// a changed level to every parameter with the same id.
void ApplyOfflineEdit(ParamEditRequest& edit);

// Offline or online by the document's link state (online: the session's
// write to the controller, which asks ConfirmWrites' question and restores
// the slot on a refusal), then the level change. False when the user
// declined: nothing changes.
bool ApplyParamEdit(ParamEditRequest& edit);

}  // namespace ferrolyn
