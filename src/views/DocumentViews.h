#pragma once
// What the views read of a configuration document, and the document side of
// one parameter edit.
#include <functional>
#include <string>

#include "views/TreeShape.h"

namespace ferrolyn {

class ConfigDocument;
class CDirectory;
class CParam;

WellKnownDirectories WellKnownOf(const ConfigDocument& doc);
// The layout the document derived last (DeriveArmLayout is not run here).
ArmLayout LayoutOf(const ConfigDocument& doc);

// An edit the user confirmed in a dialog.
struct ParamEditRequest {
    ConfigDocument& doc;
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

// The online half of an edit: asks ConfirmWrites' question, sends the value
// (and a changed level) to the controller, restores the slot on a refusal.
// False when the user declined: nothing changes. Until a writer is installed
// an edit on a live link is stored as offline. The writer leaves the level
// spread to ApplyParamEdit.
using OnlineParamWriter = std::function<bool(ParamEditRequest&)>;
void SetOnlineParamWriter(OnlineParamWriter writer);
const OnlineParamWriter& GetOnlineParamWriter();

// Offline or online by the document's link state, then the level change
// (also after a refused online write). False when the online writer
// reported that the user declined.
bool ApplyParamEdit(ParamEditRequest& edit);

}  // namespace ferrolyn
