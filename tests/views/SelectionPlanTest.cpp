// What Push Selected and Pull Selected cover, from tree items of a document
// loaded from the built template, and how a run ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "ConfigFixture.h"
#include "FakeTransferHost.h"
#include "views/SelectionTransfer.h"

namespace ferrolyn {
namespace {

using test::Dir;

// The template is opened once per suite, and each test loads a fresh copy into doc. Changes such
// as SetMeteredArms or SetControllerModel therefore stay within one test.
class SelectionPlans : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TemplateDocs::Open(); }
    void SetUp() override { test::TemplateDocs::Load(doc); }

    // Finds the item by text, under the named parent if one is given. A missing item fails through
    // EXPECT_GE and returns an empty context. Assigning through the TreeSelection base fills only
    // what ResolveSelection yields; item is then set to the item's branch.
    SelectionContext Select(const std::string& text, const std::string& parentText = {}) {
        TreeShape shape = test::ShapeOf(doc);
        const int parent = parentText.empty() ? -1 : shape.Find(parentText);
        const int item = shape.Find(text, parent);
        EXPECT_GE(item, 0) << text;
        SelectionContext s;
        if (item < 0) return s;
        static_cast<TreeSelection&>(s) = ResolveSelection(shape, item);
        s.item = BranchOf(shape, item);
        return s;
    }
    SelectionContext SystemScreen(int index) {
        return Select(Dir(doc, "system_config")->GetSubdirectory(index)->Name(), "System Directory");
    }
    // Counts only whole-directory steps, those with no subdirectory, so a step for one row of the
    // directory does not count.
    static bool Has(const SelectionPlan& plan, const CDirectory* d) {
        for (const SelectionStep& s : plan.steps)
            if (s.directory == d && !s.subdirectory) return true;
        return false;
    }

    ConfigDocument doc;
};

TEST_F(SelectionPlans, SystemScreensBringTheTablesCheckedWithThem) {
    const CDirectory* related[] = {doc.GetUserAlarmDirectory(), doc.GetSerialPortDirectory(),
                                   doc.GetInjectorDirectory(), doc.GetInjFcDirectory()};
    struct Case {
        int screen;  // -1: the system directory's own item
        bool push;
        bool pull;
    } cases[] = {{4, false, false}, {5, true, false}, {-1, true, true}};
    for (const Case& c : cases) {
        SelectionContext s = c.screen < 0 ? Select("System Directory") : SystemScreen(c.screen);
        ASSERT_EQ(s.subdirectory == nullptr, c.screen < 0);
        SelectionPlan push = PlanPushSelection(doc, s);
        SelectionPlan pull = PlanPullSelection(doc, s);
        // For a screen, the first step is that screen itself: pushed as values, pulled as a
        // subdirectory.
        if (s.subdirectory) {
            EXPECT_EQ(push.steps.front().subdirectory, s.subdirectory);
            EXPECT_EQ(push.steps.front().action, SelectionAction::kPushValues);
            EXPECT_EQ(pull.steps.front().action, SelectionAction::kPullSubdirectory);
        }
        for (const CDirectory* d : related) {
            EXPECT_EQ(Has(push, d), c.push) << "push screen " << c.screen << " " << d->TableName();
            EXPECT_EQ(Has(pull, d), c.pull) << "pull screen " << c.screen << " " << d->TableName();
        }
        // Injectors before injector flow control.
        if (c.push) {
            EXPECT_EQ(push.steps.back().directory, doc.GetInjFcDirectory());
        }
    }
}

TEST_F(SelectionPlans, ArmPullCoversItsTwelveMetersAndProducts) {
    test::SetMeteredArms(doc, 2, 2);
    SelectionContext arm = Select("Arm 2");
    ASSERT_NE(arm.directory, nullptr);
    ASSERT_EQ(arm.subdirectory, nullptr);
    SelectionPlan pull = PlanPullSelection(doc, arm);
    // Pull covers the arm plus its six meters and six products, indexes 6 to 11, as 1 + 6 + 6 = 13
    // whole-directory steps. The arm comes first, then every meter, then every product.
    ASSERT_EQ(pull.steps.size(), 13u);
    EXPECT_EQ(pull.steps[0].directory, Dir(doc, "arm_config", 1));
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(pull.steps[1 + k].directory, Dir(doc, "meter_config", 6 + k)) << k;
        EXPECT_EQ(pull.steps[7 + k].directory, Dir(doc, "product_config", 6 + k)) << k;
    }
    for (const SelectionStep& s : pull.steps) EXPECT_EQ(s.action, SelectionAction::kPullDirectory);
    // A push writes only what the tree shows under the arm: two meters with
    // one product each.
    SelectionPlan push = PlanPushSelection(doc, arm);
    // Push interleaves each meter with its product and skips the meters and products not shown
    // under the arm.
    std::vector<const CDirectory*> expected = {Dir(doc, "arm_config", 1), Dir(doc, "meter_config", 6),
                                               Dir(doc, "product_config", 6), Dir(doc, "meter_config", 7),
                                               Dir(doc, "product_config", 7)};
    EXPECT_EQ(push.Directories(), expected);
}

TEST_F(SelectionPlans, GroupItemsAndRecipeRows) {
    // "User Alarms": alarm 0, then the whole directory.
    SelectionPlan alarms = PlanPushSelection(doc, Select("User Alarms"));
    ASSERT_EQ(alarms.steps.size(), 2u);
    EXPECT_EQ(alarms.steps[0].subdirectory, doc.GetUserAlarmDirectory()->GetSubdirectory(0));
    EXPECT_TRUE(Has(alarms, doc.GetUserAlarmDirectory()));

    // "InjectorFlowControl": its first row, then that directory, not the injectors.
    SelectionPlan flow = PlanPushSelection(doc, Select("InjectorFlowControl"));
    ASSERT_EQ(flow.steps.size(), 2u);
    EXPECT_EQ(flow.steps[0].subdirectory, doc.GetInjFcDirectory()->GetSubdirectory(0));
    EXPECT_TRUE(Has(flow, doc.GetInjFcDirectory()));
    EXPECT_FALSE(Has(flow, doc.GetInjectorDirectory()));

    // Recipe row r: the row, then injector row 44 r on a short bar.
    const int r = 3;
    CDirectory* recipe = doc.GetRecipeDirectory();
    SelectionContext row = Select(recipe->GetSubdirectory(r)->Name(), "Recipe Directory");
    // ResolveSelection reports the recipe row's index as the selection's row.
    EXPECT_EQ(row.row, r);
    SelectionPlan push = PlanPushSelection(doc, row);
    ASSERT_EQ(push.steps.size(), 2u);
    EXPECT_EQ(push.steps[0].subdirectory, recipe->GetSubdirectory(r));
    EXPECT_EQ(push.steps[1].subdirectory, doc.GetRecipeInjDirectory()->GetSubdirectory(44 * r));
    EXPECT_EQ(push.steps[1].rangeUpper, 10 * doc.GetRecipeInjDirectory()->ParamCount());
    SelectionPlan pull = PlanPullSelection(doc, row);
    ASSERT_EQ(pull.steps.size(), 2u);
    EXPECT_EQ(pull.steps[1].action, SelectionAction::kPullSubdirectory);

    // The recipe directory itself: every injector row.
    SelectionPlan all = PlanPushSelection(doc, Select("Recipe Directory"));
    EXPECT_TRUE(Has(all, doc.GetRecipeInjDirectory()));

    // A previous-generation controller gets program codes.
    doc.SetControllerModel(kControllerModelPrevious);
    SelectionPlan old = PlanPushSelection(doc, row);
    ASSERT_EQ(old.steps.size(), 2u);
    EXPECT_EQ(old.steps[0].action, SelectionAction::kPushProgramCodes);
    EXPECT_EQ(old.steps[1].action, SelectionAction::kPushProgramCodes);
}

TEST_F(SelectionPlans, OnlyDensitySubdirectoriesTakeTheirDensitometers) {
    CDirectory* meter = Dir(doc, "meter_config", 0);
    CSubdirectory* density = nullptr;
    // Keeps the last screen whose name contains Density and that has parameters.
    for (int k = 0; k < meter->GetSubdirectoryCount(); ++k)
        if (meter->GetSubdirectory(k)->Name().find("Density") != std::string::npos &&
            meter->GetSubdirectory(k)->GetParamCount() > 0)
            density = meter->GetSubdirectory(k);
    ASSERT_NE(density, nullptr) << "the built template has no density screen";
    SelectionContext s = Select(density->Name(), meter->DisplayName());
    ASSERT_FALSE(s.item.children.empty()) << "densitometers hang under " << density->Name();
    SelectionPlan plan = PlanPushSelection(doc, s);
    // One step for the screen plus one value push for each child item.
    EXPECT_EQ(plan.steps.size(), 1 + s.item.children.size());
    for (size_t k = 1; k < plan.steps.size(); ++k) EXPECT_EQ(plan.steps[k].action, SelectionAction::kPushValues);
    // Another screen of the same meter takes nothing below it.
    SelectionContext other = Select(meter->GetSubdirectory(0)->Name(), meter->DisplayName());
    // The first screen has no children, so the plan holds that screen alone.
    EXPECT_EQ(PlanPushSelection(doc, other).steps.size(), 1u);
}

class SelectionRuns : public ::testing::Test {
protected:
    // doc is declared before host and so is built first; this matters because the host's
    // constructor dereferences doc.
    SelectionRuns() : doc(test::TemplateDocument()), host(*doc) {}
    // Builds the selection directly, without the tree, for recipe row r.
    SelectionContext RecipeRow(int r) {
        SelectionContext s;
        s.directory = doc->GetRecipeDirectory();
        s.subdirectory = s.directory->GetSubdirectory(r);
        s.row = r;
        return s;
    }
    std::unique_ptr<ConfigDocument> doc;
    test::FakeTransferHost host;
};

TEST_F(SelectionRuns, PushAsksFirstAndAlwaysLogsOutAndReconnects) {
    doc->Modify(false);
    host.confirm = true;
    // Answering IDNO at the question ends the run before anything is sent and without a logout.
    host.yesNo = IDNO;
    PushSelection(host, RecipeRow(1));
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.logouts, 0);

    host.yesNo = IDYES;
    // Cancelling at the first progress report sends nothing, yet the run still logs out and
    // reconnects once. questions reaches 2 because both runs asked.
    host.onProgress = [](RecordingProgress& p) { p.Cancel(); };
    PushSelection(host, RecipeRow(1));
    EXPECT_EQ(host.questions, 2);
    EXPECT_TRUE(host.sent.empty());  // cancelled before the first step
    EXPECT_EQ(host.logouts, 1);
    EXPECT_EQ(host.connects, 1);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(SelectionRuns, PullMarksModifiedEvenWhenCancelledAndNeverAsks) {
    host.confirm = true;
    // A cancelled pull still marks the document modified and updates the views once, and it never
    // asks a question or logs out.
    host.onProgress = [](RecordingProgress& p) { p.Cancel(); };
    PullSelection(host, RecipeRow(1));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(host.viewUpdates, 1);
    EXPECT_EQ(host.questions, 0);
    EXPECT_EQ(host.logouts, 0);

    // With ensureOnline false, the pull leaves the document unmodified.
    host.ensureOnline = false;
    doc->Modify(false);
    PullSelection(host, RecipeRow(1));
    EXPECT_FALSE(doc->IsModified());
}

}  // namespace
}  // namespace ferrolyn
