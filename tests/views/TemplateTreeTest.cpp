// The tree, the list rows and the printout of a document loaded from the
// built template, the way the program opens it.
#include <gtest/gtest.h>

#include "BuiltTemplate.h"

#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "model/ParamCodeCache.h"
#include "views/DirectoryPrint.h"
#include "views/DocumentViews.h"
#include "views/ParamRows.h"

namespace ferrolyn {
namespace {

using Texts = std::vector<std::string>;

// Fixture in which each test gets its own ConfigDocument, filled in SetUp by LoadConfigTree from
// the shared database and dictionary. SetUpTestSuite fetches those two once from BuiltTemplate and
// keeps them as raw pointers. A test may therefore change values freely: the next test reloads its
// own document.
class TemplateTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = &test::BuiltTemplate::Db();
        dictionary_ = &test::BuiltTemplate::Dict();
    }
    void SetUp() override { LoadConfigTree(doc, *db_, *dictionary_); }

    // Returns the load arm layout parameter whose column name matches, or null when none does. The
    // loop walks the GetNext chain but stops after GetParamCount entries, so only this
    // subdirectory's own parameters are searched.
    CParam* Layout(const std::string& column) {
        CSubdirectory* s = doc.GetLoadArmLayoutDirectory()->GetFirstSubdirectory();
        int n = 0;
        for (CParam* p = s->GetFirstParam(); p && n < s->GetParamCount(); p = p->GetNext(), ++n)
            if (p->ColumnName() == column) return p;
        return nullptr;
    }
    // Returns the named parameter of one arm, or null. The arm is picked by the arm_config
    // directory whose current row equals arm; row 0 is "Arm 1" and row 1 is "Arm 2". Every
    // subdirectory of that directory is searched, each one limited to its own parameter count.
    CParam* ArmParam(int arm, const std::string& column) {
        for (CDirectory* d = doc.GetFirstDirectory(); d; d = d->GetNext()) {
            if (d->TableName() != "arm_config" || d->GetCurrentRow() != arm) continue;
            for (int k = 0; k < d->GetSubdirectoryCount(); ++k) {
                const CSubdirectory* s = d->GetSubdirectory(k);
                int n = 0;
                for (CParam* p = s->GetFirstParam(); p && n < s->GetParamCount(); p = p->GetNext(), ++n)
                    if (p->ColumnName() == column) return p;
            }
        }
        return nullptr;
    }
    // DeriveArmLayout must run first, so that LayoutOf sees the values a test has just set through
    // Layout(); without it the tree would follow the stale layout.
    TreeShape Shape() {
        doc.DeriveArmLayout();
        return BuildTreeShape(doc.GetFirstDirectory(), WellKnownOf(doc), LayoutOf(doc));
    }
    // Looks only at the root's direct children, so an item of the same name deeper in the tree
    // does not count.
    static bool HasTopLevel(const TreeShape& t, const std::string& text) {
        for (const std::string& s : t.ChildTexts(-1))
            if (s == text) return true;
        return false;
    }

    static CDbSQLite* db_;
    static Dictionary* dictionary_;
    ConfigDocument doc;
};

CDbSQLite* TemplateTreeTest::db_ = nullptr;
Dictionary* TemplateTreeTest::dictionary_ = nullptr;

TEST_F(TemplateTreeTest, OneArmWithoutBays) {
    ASSERT_NE(Layout("num_physical_arms"), nullptr);
    Layout("num_physical_arms")->SetValue("1", 0);
    TreeShape t = Shape();
    Texts top = t.ChildTexts(-1);
    ASSERT_GE(top.size(), 4u);
    EXPECT_EQ(top[0], "Config Directory");
    EXPECT_EQ(top[1], "System Directory");
    EXPECT_EQ(top[2], "Arm 1");
    EXPECT_EQ(top[3], "Recipe Directory");
    // Arms beyond the configured count, and both bays, are left out of the root.
    for (const char* absent : {"Arm 2", "Arm 6", "Bay A", "Bay B"}) EXPECT_FALSE(HasTopLevel(t, absent)) << absent;
    const int arm = t.Find("Arm 1");
    EXPECT_NE(t.Find("Meter 1", arm), -1);
    EXPECT_EQ(t.Find("Meter 2", arm), -1);
    EXPECT_NE(t.Find("Product 1", t.Find("Meter 1", arm)), -1);
    // Find without a parent searches the whole tree, so no arm anywhere has a second product.
    EXPECT_EQ(t.Find("Product 2"), -1);
    for (const char* group : {"User Alarms", "700 - Communications", "Serial Port", "InjectorFlowControl", "Injectors",
                              "1600 - Split Architecture", "Recipe Injectors"})
        EXPECT_NE(t.Find(group), -1) << group;
}

// Arm type 5 with 3 products, 1 of them a ratio product, gives two meters, and the second meter
// carries products 2 and 3. Setting the bay_assignment of the second arm in row 1 makes Bay B
// appear while Bay A stays hidden.
TEST_F(TemplateTreeTest, RatioArmAndBays) {
    Layout("num_physical_arms")->SetValue("2", 0);
    Layout("arm1_config")->SetValue("5", 0);
    Layout("arm1_num_prds")->SetValue("3", 0);
    Layout("arm1_ratio_prds")->SetValue("1", 0);
    ASSERT_NE(ArmParam(1, "bay_assignment"), nullptr);
    ArmParam(1, "bay_assignment")->SetValue("2", 1);
    TreeShape t = Shape();
    const int arm = t.Find("Arm 1");
    Texts second = t.ChildTexts(t.Find("Meter 2", arm));
    ASSERT_GE(second.size(), 2u);
    // Only the last two children are compared, because a meter lists its group items before its
    // products.
    EXPECT_EQ(Texts(second.end() - 2, second.end()), (Texts{"Product 2", "Product 3"}));
    EXPECT_NE(t.Find("Arm 2"), -1);
    EXPECT_FALSE(HasTopLevel(t, "Bay A"));
    ASSERT_TRUE(HasTopLevel(t, "Bay B"));

    // A bay item resolves to the subdirectory and row of its bay, here 1 and 1. An arm item
    // resolves to no subdirectory.
    TreeSelection bayB = ResolveSelection(t, t.Find("Bay B"));
    ASSERT_NE(bayB.subdirectory, nullptr);
    EXPECT_EQ(bayB.subdirectory->GetIndex(), 1);
    EXPECT_EQ(bayB.row, 1);
    TreeSelection armItem = ResolveSelection(t, arm);
    EXPECT_EQ(armItem.subdirectory, nullptr);
}

// The first user alarm subdirectory gives its rows in 10 equal blocks. Each block opens with a
// link row described as the parameter's display name, " - " and the 1-based block number; with
// block size b, row 3b reads "Name - 4". Codes come from the cache backed by the database, and at
// least one row carries one.
TEST_F(TemplateTreeTest, ListRowsOfGroupsWithTheirCodes) {
    ParamCodeCache cache;
    CodeSource codes{&cache, db_};
    CSubdirectory* alarms = doc.GetUserAlarmDirectory()->GetFirstSubdirectory();
    std::vector<ParamListRow> rows = BuildParamRows(alarms, 0, false, codes);
    ASSERT_EQ(rows.size() % 10, 0u);
    const size_t block = rows.size() / 10;
    for (size_t k = 0; k < 10; ++k) {
        const ParamListRow& link = rows[k * block];
        EXPECT_TRUE(link.link);
        EXPECT_EQ(link.description, link.param->GetDisplayName() + " - " + std::to_string(k + 1));
    }
    int coded = 0;
    for (const ParamListRow& r : rows) coded += !r.code.empty();
    EXPECT_GT(coded, 0);

    // Subdirectory 132 holds the injectors of one recipe: 44 slots, numbered 132 to 175 (132 +
    // 43). The last block's link therefore ends in " - 44".
    CSubdirectory* injectors = doc.GetRecipeInjDirectory()->GetSubdirectory(132);
    ASSERT_NE(injectors, nullptr);
    rows = BuildParamRows(injectors, 132, false, codes);
    ASSERT_EQ(rows.size() % 44, 0u);
    const size_t per = rows.size() / 44;
    EXPECT_EQ(rows.front().slot, 132);
    EXPECT_EQ(rows.back().slot, 175);
    EXPECT_EQ(rows[43 * per].description, rows[43 * per].param->GetDisplayName() + " - 44");
}

// Sink that records each printed text as a line and counts pages from 1, adding one on each
// NewPage. Its line height is 10 and each character is 1 unit wide.
class LineSink : public IPrintSink {
public:
    int LineHeight() override { return 10; }
    int CharWidth() override { return 1; }
    void Text(int, int, const std::string& text) override { lines.push_back(text); }
    void NewPage() override { ++pages; }
    Texts lines;
    int pages = 1;
};

// Prints every directory from the first one on. The result must run past one page and carry the
// recipe directory's heading: its name with " Directory" appended, framed by asterisks.
TEST_F(TemplateTreeTest, WholeDocumentPrints) {
    ParamCodeCache cache;
    LineSink sink;
    PrintJob job{sink, {}, {&cache, db_}, doc.GetRecipeDirectory(), {}};
    ASSERT_TRUE(PrintAllDirectories(job, doc.GetFirstDirectory()));
    EXPECT_GT(sink.pages, 1);
    EXPECT_NE(std::find(sink.lines.begin(), sink.lines.end(), "***** Recipe Directory Directory *****"), sink.lines.end());
}

}  // namespace
}  // namespace ferrolyn
