#include <gtest/gtest.h>

#include "base/ConfigChooser.h"

using namespace ferrolyn;

namespace {
// A offline, B online on COM2 address 1, C online over the network.
std::vector<ConfigDocumentLink> ThreeDocuments() {
    return {
        {"A", false, 0, 0, "192.168.0.1"},
        {"B", true, 2, 1, "10.0.0.2"},
        {"C", true, 0, 0, "127.0.0.3"},
    };
}
}  // namespace

TEST(ConfigChooser, FirmwareListsSerialAndNetworkDocuments) {
    std::vector<std::string> shown;
    int chosen = ChooseConfigDocument(ThreeDocuments(), false, false, [&](const std::vector<std::string>& lines) {
        shown = lines;
        return 0;
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"B (Com2,  Addr 1)", "C (127.0.0.3)"}));
    EXPECT_EQ(chosen, 1);  // B
}

TEST(ConfigChooser, TransfersNameEveryOnlineDocumentByItsAddress) {
    std::vector<std::string> shown;
    int chosen = ChooseConfigDocument(ThreeDocuments(), false, true, [&](const std::vector<std::string>& lines) {
        shown = lines;
        return 0;
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"B (10.0.0.2)", "C (127.0.0.3)"}));
    EXPECT_EQ(chosen, 1);  // B

    // Only one online, on a serial port: it is the answer, without a list.
    bool asked = false;
    auto chooser = [&](const std::vector<std::string>&) { asked = true; return 0; };
    const std::vector<ConfigDocumentLink> docs = {{"A", false, 0, 0, "x"}, {"B", true, 2, 1, "y"}};
    EXPECT_EQ(ChooseConfigDocument(docs, false, true, chooser), 1);
    EXPECT_FALSE(asked);
}

TEST(ConfigChooser, SimpleCases) {
    auto never = [](const std::vector<std::string>&) -> int { ADD_FAILURE() << "no chooser expected"; return -1; };
    EXPECT_EQ(ChooseConfigDocument({}, false, false, never), -1);
    // One document is returned whatever its link.
    EXPECT_EQ(ChooseConfigDocument({{"A", false, 0, 0, ""}}, false, true, never), 0);
    // lastOnly: the one opened last.
    EXPECT_EQ(ChooseConfigDocument(ThreeDocuments(), true, false, never), 2);
    // Two documents, one online: that one.
    EXPECT_EQ(ChooseConfigDocument({{"A", false, 0, 0, ""}, {"B", true, 3, 7, ""}}, false, false, never), 1);
    // Cancel or no selection gives none; an out-of-range answer too.
    for (int answer : {-1, 2, 99}) {
        EXPECT_EQ(ChooseConfigDocument(ThreeDocuments(), false, false, [&](const auto&) { return answer; }), -1);
    }
    // Several open, none online: the list is shown empty and gives none.
    bool asked = false;
    EXPECT_EQ(ChooseConfigDocument({{"A", false, 0, 0, ""}, {"B", false, 0, 0, ""}}, false, false,
                                   [&](const std::vector<std::string>& l) { asked = true; EXPECT_TRUE(l.empty()); return 0; }),
              -1);
    EXPECT_TRUE(asked);
}
