#pragma once
// The enabled states of a configuration document's ribbon commands, as one
// function of the busy state and the document's link, so that every window
// that asks gets the same answer. The firmware update is the main frame's
// (shell/CommandRules).
#include <optional>

namespace ferrolyn {

class ConfigSession;

struct DocumentCommandContext {
    // A progress window exists.
    bool busy = false;
    // A transfer or a wait holds the document's link (DocumentLink::Use).
    bool linkInUse = false;
    int linkState = 0;
    // -1 no port, 0 the network, n the serial port COMn.
    int portIndex = -1;
    // The document has a protocol object.
    bool protocol = false;
    // The configuration window has a directory or subdirectory selected.
    bool selection = false;
};

// Whether the document command `id` is enabled; nullopt for a command that
// is not one of the document's.
std::optional<bool> DocumentCommandState(int id, const DocumentCommandContext& context);

// The context of a session's document now; busy and selection come from the
// windows.
DocumentCommandContext CommandContextOf(ConfigSession& session, bool busy, bool selection);

}  // namespace ferrolyn
