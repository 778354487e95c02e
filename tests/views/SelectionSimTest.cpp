// Push Selected against the simulated controller over loopback TCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "SimSupport.h"
#include "document/TransferAll.h"
#include "views/SelectionTransfer.h"

namespace ferrolyn {
namespace {

using test::SimLinkedDocument;
using test::Trimmed;

// One value write, parsed from a DC command: table, column, and the index numbers that follow.
struct Written {
    std::string table, column;
    std::vector<int> indexes;
};

// The value writes among the commands the controller received.
std::vector<Written> ValueWrites(sim::SimController& c) {
    std::vector<Written> out;
    for (const auto& e : c.Frames(sim::Direction::In)) {
        // Only incoming frames that start with DC count as value writes.
        if (e.text.rfind("DC ", 0) != 0) continue;
        std::istringstream in(e.text.substr(3));
        Written w;
        in >> w.table >> w.column;
        // recipe_inj_config writes carry two numbers, the recipe then the injector; every other
        // table carries one.
        const int words = w.table == "recipe_inj_config" ? 2 : 1;
        for (int k = 0; k < words; ++k) {
            int n = 0;
            in >> n;
            w.indexes.push_back(n);
        }
        out.push_back(w);
    }
    return out;
}

SelectionContext RecipeRow(ConfigDocument& doc, int r) {
    SelectionContext s;
    s.directory = doc.GetRecipeDirectory();
    s.subdirectory = s.directory->GetSubdirectory(r);
    s.row = r;
    return s;
}

// Walks the first subdirectory's parameters, bounded both by the parameter count and by the next
// link. Returns the parameter with this column name, or nullptr.
CParam* Column(const CDirectory* d, const std::string& column) {
    const CSubdirectory* s = d->GetFirstSubdirectory();
    int k = 0;
    for (CParam* p = s->GetFirstParam(); p && k < s->GetParamCount(); p = p->GetNext(), ++k)
        if (p->ColumnName() == column) return p;
    return nullptr;
}

TEST(SelectionSim, RecipeRowWritesThatRowAndItsInjectorsOnly) {
    SimLinkedDocument t("127.0.0.81");
    const int r = 4;
    ConfigDocument& doc = *t.doc;
    Column(doc.GetRecipeDirectory(), "recipe_used")->SetValue("1", r);
    CParam* vol = Column(doc.GetRecipeInjDirectory(), "inj_vol");
    ASSERT_NE(vol, nullptr);
    // Injector k of recipe r sits at slot 44 r + k and gets volume 10 + k, so each slot's value on
    // the controller can be told apart.
    for (int k = 0; k < 44; ++k) vol->SetValue(std::to_string(10 + k), 44 * r + k);
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    auto& c = t.sim->Controller();
    // Clearing the transcript and the modified flag leaves only the push's frames to count, and
    // checks the push does not leave the document modified.
    c.ClearTranscript();
    doc.Modify(false);

    PushSelection(*t.host, RecipeRow(doc, r));

    std::set<int> injectors;
    int recipeWrites = 0;
    for (const Written& w : ValueWrites(c)) {
        if (w.table == "recipe_config") {
            // Recipe writes use the one-based index r + 1. Injector writes carry r + 1 first, then
            // injectors 1 to 44.
            EXPECT_EQ(w.indexes, std::vector<int>{r + 1}) << w.column;
            ++recipeWrites;
        } else {
            ASSERT_EQ(w.table, "recipe_inj_config") << w.column;
            EXPECT_EQ(w.indexes.front(), r + 1) << w.column;
            injectors.insert(w.indexes.back());
        }
    }
    EXPECT_GT(recipeWrites, 0);
    EXPECT_EQ(injectors.size(), 44u);
    EXPECT_EQ(*injectors.begin(), 1);
    EXPECT_EQ(*injectors.rbegin(), 44);
    // Each injector value read from the simulated controller must equal the document's formatted
    // value, trimmed.
    for (int k = 0; k < 44; ++k)
        EXPECT_EQ(t.SimValue(*doc.GetRecipeInjDirectory(), *vol, 44 * r + k, doc.StationAddress(-1)),
                  Trimmed(vol->FormatValue(44 * r + k)))
            << k;
    // Exactly one LO, the logout the push performs.
    EXPECT_EQ(c.CountEvents("LO"), 1u);
    EXPECT_TRUE(t.errorLog.Lines().empty());
    EXPECT_FALSE(doc.IsModified());
}

TEST(SelectionSim, CancelStopsTheWritesButNotTheLogout) {
    SimLinkedDocument t("127.0.0.82");
    const int r = 2;
    ConfigDocument& doc = *t.doc;
    Column(doc.GetRecipeDirectory(), "recipe_used")->SetValue("1", r);
    ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
    auto& c = t.sim->Controller();
    c.ClearTranscript();
    // Progress cancels after three steps. At most three value writes may arrive, and all of them
    // must be recipe_config, with no injector write.
    const int cancelAt = 3;
    t.host->createProgress = [](const std::string&) {
        auto p = std::make_unique<RecordingProgress>();
        p->CancelAfterSteps(cancelAt);
        return std::unique_ptr<IProgress>(std::move(p));
    };

    PushSelection(*t.host, RecipeRow(doc, r));

    const std::vector<Written> writes = ValueWrites(c);
    EXPECT_GT(writes.size(), 0u);
    EXPECT_LE(writes.size(), static_cast<size_t>(cancelAt));
    for (const Written& w : writes) EXPECT_EQ(w.table, "recipe_config") << w.column;
    EXPECT_EQ(c.CountEvents("LO"), 1u);
    // Connected again afterwards.
    EXPECT_EQ(doc.GetLinkStateValue(), kLinkOnline);
}

// A reply sent twice during a selection's push or pull answers no command:
// which reply went to which value is not known, so the outcome is not told
// as a success and the user is told why.
TEST(SelectionSim, RepliesNobodyAskedForMakeTheOutcomeUnconfirmed) {
    for (bool push : {true, false}) {
        SimLinkedDocument t(push ? "127.0.0.83" : "127.0.0.84");
        const int r = 3;
        ConfigDocument& doc = *t.doc;
        Column(doc.GetRecipeDirectory(), "recipe_used")->SetValue("1", r);
        ASSERT_EQ(t.link->Connect(false, false), kLinkOnline);
        auto& c = t.sim->Controller();
        // Each run duplicates its own direction's command pattern, DC for push and DV for pull,
        // with the delay and skip set below.
        sim::Fault twice = sim::Fault::Make(sim::FaultKind::Duplicate, push ? "DC *" : "DV *");
        twice.delayMs = 30;
        twice.skip = 2;
        c.AddFault(twice);

        if (push) PushSelection(*t.host, RecipeRow(doc, r));
        else PullSelection(*t.host, RecipeRow(doc, r));

        const std::vector<std::string> texts = t.messages.Texts();
        const char* expected = push ? kUnaskedPushText : kUnaskedPullText;
        // The matching unasked-reply text must be among the messages shown, and the host must
        // report the replies as unconfirmed.
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << push << ": " << texts.size();
        EXPECT_TRUE(t.host->RepliesUnconfirmed()) << push;
    }
}

}  // namespace
}  // namespace ferrolyn
