#include <gtest/gtest.h>

#include "SyntheticConfig.h"
#include "document/ConfigDocument.h"
#include "views/DocumentViews.h"

namespace ferrolyn {
namespace {

class DocumentViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SyntheticConfig config;
        const WellKnownDirectories known = config.WellKnown();
        for (auto& d : config.TakeDirectories()) doc.AppendDirectory(std::move(d));
        for (int slot = 0; slot < kWellKnownSlotCount; ++slot) doc.SetWellKnown(slot, known[static_cast<size_t>(slot)]);
    }
    void TearDown() override { SetOnlineParamWriter({}); }
    CParam& SystemParam(int screen) {
        return *doc.GetFirstDirectory()->GetNext()->GetNext()->GetSubdirectory(screen)->GetFirstParam();
    }
    ConfigDocument doc;
};

TEST_F(DocumentViewsTest, LayoutAndWellKnownDirectoriesComeFromTheDocument) {
    doc.DeriveArmLayout();  // num_physical_arms reads 0: one arm
    ArmLayout layout = LayoutOf(doc);
    EXPECT_EQ(layout.armCount, 1);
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
    doc.LinkState(1);
    ParamEditRequest offline{doc, system, p, 0, p.GetValue(0), "15", 4};
    EXPECT_TRUE(ApplyParamEdit(offline));
    EXPECT_EQ(p.GetValue(0), "15");
    EXPECT_EQ(SystemParam(5).GetSecurityLevel(), 4);

    // Online without a writer yet: stored as offline.
    doc.LinkState(4);
    ParamEditRequest noWriter{doc, system, p, 0, p.GetValue(0), "16", -1};
    EXPECT_TRUE(ApplyParamEdit(noWriter));
    EXPECT_EQ(p.GetValue(0), "16");

    // Read Only counts as online: the writer decides; a refused write still
    // spreads the chosen level.
    doc.LinkState(2);
    int calls = 0;
    SetOnlineParamWriter([&calls](ParamEditRequest& edit) {
        ++calls;
        edit.param.SetValue(edit.currentText, edit.slot);  // refused: the old text stays
        return true;
    });
    ParamEditRequest refused{doc, system, p, 0, p.GetValue(0), "17", 1};
    EXPECT_TRUE(ApplyParamEdit(refused));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(p.GetValue(0), "16");
    EXPECT_EQ(SystemParam(3).GetSecurityLevel(), 1);

    // Declined at the confirmation: nothing changes.
    SetOnlineParamWriter([](ParamEditRequest&) { return false; });
    ParamEditRequest declined{doc, system, p, 0, p.GetValue(0), "18", 3};
    EXPECT_FALSE(ApplyParamEdit(declined));
    EXPECT_EQ(p.GetValue(0), "16");
    EXPECT_EQ(SystemParam(3).GetSecurityLevel(), 1);
}

}  // namespace
}  // namespace ferrolyn
