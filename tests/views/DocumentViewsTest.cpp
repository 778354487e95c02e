/*
 * Tests how a loaded configuration document feeds the views. It covers the arm layout and
 * well-known directory lookups, and the parameter edit path through ApplyParamEdit. The fixture
 * builds the session's own document from a synthetic tree, so each test starts from the same
 * directories. The session's online write is a scripted callback. Its call count shows whether an
 * edit went to the controller or stayed in the document.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SyntheticConfig.h"
#include "document/ConfigDocument.h"
#include "document/ConfigSession.h"
#include "views/DocumentViews.h"

namespace ferrolyn {
namespace {

// A session whose write to the controller the test scripts.
class ScriptedSession : public ConfigSession {
public:
    // The base gets nullptr as its first argument; these tests reach the controller only through
    // the overridden write below.
    explicit ScriptedSession(Clock& clock) : ConfigSession(nullptr, clock) {}
    // Each test must set this before an online edit; calling an empty std::function throws
    // std::bad_function_call.
    std::function<bool(CParam& param, int slot, const std::string& currentText)> write;
    int calls = 0;

    // Counts every call, then defers to the script; the directory, the new text and the int
    // out-parameter are ignored.
    bool WriteParamOnline(CDirectory&, CParam& param, int slot, const std::string& currentText, const std::string&,
                          int&) override {
        ++calls;
        return write(param, slot, currentText);
    }
};

class DocumentViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SyntheticConfig config;
        const WellKnownDirectories known = config.WellKnown();
        for (auto& d : config.TakeDirectories()) doc.AppendDirectory(std::move(d));
        // Fills every slot up to kWellKnownSlotCount; known is read before the directories are
        // taken, so the slots come from the same tree.
        for (int slot = 0; slot < kWellKnownSlotCount; ++slot) doc.SetWellKnown(slot, known[static_cast<size_t>(slot)]);
    }
    // Walks first, next, next to the third top-level directory, the same walk the edit test uses
    // as its system directory, and returns the first parameter of the given screen.
    CParam& SystemParam(int screen) {
        return *doc.GetFirstDirectory()->GetNext()->GetNext()->GetSubdirectory(screen)->GetFirstParam();
    }
    // The clock must be declared before the session, because members are built in declaration
    // order and the session's constructor takes the clock by reference.
    FakeClock clock;
    ScriptedSession session{clock};
    ConfigDocument& doc = session.Document();
};

TEST_F(DocumentViewsTest, LayoutAndWellKnownDirectoriesComeFromTheDocument) {
    doc.DeriveArmLayout();  // num_physical_arms reads 0: one arm
    ArmLayout layout = LayoutOf(doc);
    EXPECT_EQ(layout.armCount, 1);
    // After this call the asserts expect arm 0 to have two meters, with its second meter holding
    // two products. Products are numbered across meters, so Meter 2's children end in Product 2
    // and Product 3.
    doc.SetArmLayoutFromType(0, 5, 3, 1);
    layout = LayoutOf(doc);
    EXPECT_EQ(layout.meterCount[0], 2);
    EXPECT_EQ(layout.productCount[0][1], 2);
    TreeShape t = BuildTreeShape(doc.GetFirstDirectory(), WellKnownOf(doc), layout);
    {
        std::vector<std::string> second = t.ChildTexts(t.Find("Meter 2"));
        ASSERT_GE(second.size(), 2u);
        EXPECT_EQ(second[second.size() - 2], "Product 2");
        EXPECT_EQ(second.back(), "Product 3");
    }
    EXPECT_EQ(WellKnownOf(doc)[kSlotRecipeInj], doc.GetRecipeInjDirectory());
}

TEST_F(DocumentViewsTest, EditsOfflineOnlineAndDeclined) {
    CParam& p = SystemParam(1);
    CDirectory& system = *doc.GetFirstDirectory()->GetNext()->GetNext();
    session.write = [](CParam& param, int slot, const std::string& currentText) {
        param.SetValue(currentText, slot);  // refused: the old text stays
        return true;
    };
    // In state 1 the edit is stored straight into the document: the value becomes 15,
    // session.calls stays 0, and level 4 reaches screen 5's parameter too.
    doc.LinkState(1);
    ParamEditRequest offline{session, system, p, 0, p.GetValue(0), "15", 4};
    EXPECT_TRUE(ApplyParamEdit(offline));
    EXPECT_EQ(p.GetValue(0), "15");
    EXPECT_EQ(SystemParam(5).GetSecurityLevel(), 4);
    EXPECT_EQ(session.calls, 0);

    // Read Only counts as online: the session's write decides; a refused
    // write still spreads the chosen level.
    doc.LinkState(2);
    ParamEditRequest refused{session, system, p, 0, p.GetValue(0), "17", 1};
    EXPECT_TRUE(ApplyParamEdit(refused));
    EXPECT_EQ(session.calls, 1);
    EXPECT_EQ(p.GetValue(0), "15");
    EXPECT_EQ(SystemParam(3).GetSecurityLevel(), 1);

    // Declined at the confirmation: nothing changes.
    session.write = [](CParam&, int, const std::string&) { return false; };
    ParamEditRequest declined{session, system, p, 0, p.GetValue(0), "18", 3};
    EXPECT_FALSE(ApplyParamEdit(declined));
    EXPECT_EQ(p.GetValue(0), "15");
    EXPECT_EQ(SystemParam(3).GetSecurityLevel(), 1);
}

}  // namespace
}  // namespace ferrolyn
