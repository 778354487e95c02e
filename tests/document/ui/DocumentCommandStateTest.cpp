// The enabled states of a configuration document's commands as one table:
// the busy state, the link's state, its port, its protocol object and the
// configuration window's selection.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "document/ui/CFerrolynDoc.h"
#include "base/LinkState.h"
#include "resources/CommandIds.h"

using namespace ferrolyn;

namespace {

const int kCommands[] = {ID_RETRY_COMM, ID_DOC_OPTIONS,   ID_OFFLINE,      ID_READALL,
                         ID_EMULATOR,   ID_DUMPALL,       ID_READSELECTED, ID_DUMPSELECTED,
                         ID_RETRIEVE_TOTS, ID_DOWNLOADFILE, ID_UPLOADFILE};

const std::set<int> kAll(std::begin(kCommands), std::end(kCommands));
const std::set<int> kNone;
const std::set<int> kLinkSettings{ID_RETRY_COMM, ID_DOC_OPTIONS};
const std::set<int> kLinkSettingsAndOffline{ID_RETRY_COMM, ID_DOC_OPTIONS, ID_OFFLINE};

std::set<int> Without(std::set<int> ids, std::initializer_list<int> out) {
    for (int id : out) ids.erase(id);
    return ids;
}

DocumentCommandContext Context(bool busy, int linkState, int port, bool protocol, bool selection,
                               bool linkInUse = false) {
    DocumentCommandContext c;
    c.busy = busy;
    c.linkState = linkState;
    c.portIndex = port;
    c.protocol = protocol;
    c.selection = selection;
    c.linkInUse = linkInUse;
    return c;
}

}  // namespace

TEST(DocumentCommandState, TheTable) {
    struct Case {
        const char* name;
        DocumentCommandContext context;
        std::set<int> enabled;
    };
    const Case cases[] = {
        {"online over the network", Context(false, kLinkOnline, 0, true, true), kAll},
        {"busy", Context(true, kLinkOnline, 0, true, true), kNone},
        // A quick connect can pull, pull or push the selection, open the
        // terminal and the totals, but not Push All.
        {"quick connect", Context(false, kLinkReadOnly, 0, true, true), Without(kAll, {ID_DUMPALL})},
        {"online, nothing selected", Context(false, kLinkOnline, 0, true, false),
         Without(kAll, {ID_READSELECTED, ID_DUMPSELECTED})},
        // The controller's file server is reached over the network only.
        {"online on COM2", Context(false, kLinkOnline, 2, true, true),
         Without(kAll, {ID_DOWNLOADFILE, ID_UPLOADFILE})},
        {"offline", Context(false, kLinkOffline, 0, true, true), kLinkSettings},
        {"offline, no protocol", Context(false, kLinkOffline, 0, false, true), kLinkSettings},
        {"no link set up", Context(false, kLinkNone, 0, false, true), kNone},
        {"online state without a protocol", Context(false, kLinkOnline, 0, false, true), kLinkSettingsAndOffline},
        {"online state without a port", Context(false, kLinkOnline, -1, true, true), kLinkSettingsAndOffline},
        // A transfer or a wait holds the link: it is neither changed, dropped
        // nor reopened under it.
        {"link in use", Context(false, kLinkOnline, 0, true, true, true),
         Without(kAll, {ID_RETRY_COMM, ID_DOC_OPTIONS, ID_OFFLINE})},
    };
    for (const Case& c : cases) {
        for (int id : kCommands) {
            const std::optional<bool> state = CFerrolynDoc::CommandState(id, c.context);
            ASSERT_TRUE(state.has_value()) << c.name << " " << id;
            EXPECT_EQ(*state, c.enabled.count(id) == 1) << c.name << ": command " << id;
        }
    }
}

TEST(DocumentCommandState, OtherCommandsAreNotTheDocuments) {
    const DocumentCommandContext online = Context(false, kLinkOnline, 0, true, true);
    // The firmware update is the main frame's to decide.
    EXPECT_FALSE(CFerrolynDoc::CommandState(ID_UPGRADEFIRMWARE, online).has_value());
    EXPECT_FALSE(CFerrolynDoc::CommandState(ID_FILE_PRINT, online).has_value());
    EXPECT_FALSE(CFerrolynDoc::CommandState(ID_EDIT_COPY, online).has_value());
}
