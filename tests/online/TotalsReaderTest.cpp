// Reading the totals against a scripted host: where rows go, what is
// skipped, the progress bar, the status line, and every way the reading can
// end.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TotalsTestSupport.h"
#include "online/TotalsReader.h"
#include "base/Progress.h"

using namespace ferrolyn;
using test::Column;
using test::Texts;

namespace {

// A controller whose replies the test writes per station address; a
// question nobody scripted is refused with NO30, as a controller refuses an
// unset total. Nothing goes over a wire.
class ScriptedHost : public TotalsHost {
public:
    ScriptedHost() {
        for (int arm = 1; arm <= 6; ++arm) addresses[arm] = arm;
    }

    // The reply at one address (0: at every address).
    void Reply(int address, const std::string& command, const std::string& reply) {
        replies[{address, command}] = reply;
    }
    // The question gets no reply at all: the link failed.
    void Fail(const std::string& command) { failing = command; }

    std::optional<std::string> Query(const std::string& command) override {
        asked.emplace_back(station, command);
        if (command == failing) return std::nullopt;
        for (int at : {station, 0})
            if (auto it = replies.find({at, command}); it != replies.end()) return it->second;
        return std::string("         NO30");
    }
    void SetStationAddress(int address) override {
        station = address;
        addressesSet.push_back(address);
    }
    int ArmAddress(int arm) override { return arm >= 1 && arm <= 6 ? addresses[arm] : -1; }
    int ArmCount() override { return armCount; }
    int CountConfiguredItems(int record) override {
        if (record == -1) {
            int all = 0;
            for (const auto& [r, n] : products) all += n;
            return all;
        }
        auto it = products.find(record);
        return it == products.end() ? 0 : it->second;
    }
    std::unique_ptr<IProgress> CreateProgress(const std::string& caption) override {
        captions.push_back(caption);
        return std::make_unique<ForwardingProgress>(progress);
    }
    void SetStatus(const std::string& text) override { statuses.push_back(text); }

    // The questions asked at `address`, in order.
    Texts AskedAt(int address) const {
        Texts out;
        for (const auto& [at, command] : asked)
            if (at == address) out.push_back(command);
        return out;
    }
    size_t Count(const std::string& command) const {
        size_t n = 0;
        for (const auto& [at, c] : asked) n += c == command ? 1 : 0;
        return n;
    }

    std::map<std::pair<int, std::string>, std::string> replies;
    std::string failing;
    int station = 1;
    int addresses[7] = {};
    int armCount = 6;
    std::map<int, int> products;  // record -> products
    std::vector<std::pair<int, std::string>> asked;
    std::vector<int> addressesSet;
    RecordingProgress progress;
    Texts captions;
    Texts statuses;
};

// Two products on arm 1, both moving, and one on arm 2, at the arms'
// addresses a1 and a2.
void TwoArms(ScriptedHost& h, int a1 = 1, int a2 = 2) {
    h.addresses[1] = a1;
    h.addresses[2] = a2;
    h.products = {{0, 2}, {1, 1}};
    h.Reply(a1, "PV P1 101", "PV P1 101 Regular");
    h.Reply(a1, "PV P2 101", "PV P2 101 Premium");
    h.Reply(a2, "PV P1 101", "PV P1 101 Diesel");
    const char* letters = "RGNPM";
    for (int t = 0; t < 5; ++t) {
        const std::string l(1, letters[t]);
        h.Reply(a1, "VT " + l + " P1", "VT " + l + "01 " + std::to_string(100 + t) + ".4");
        h.Reply(a1, "VT " + l + " P2", "VT " + l + "02 " + std::to_string(200 + t) + ".4");
        h.Reply(a2, "VT " + l + " P1", "VT " + l + "01 " + std::to_string(50 + t));
    }
    h.Reply(0, "PV CF 002", "PV CF 002 3");
    h.Reply(0, "PV CF 020", "PV CF 020 0");
}

}  // namespace

TEST(TotalsReader, ProductRowsArmByArmWithTheirSums) {
    ScriptedHost h;
    TwoArms(h);
    TotalsReader reader(h);
    EXPECT_EQ(reader.Products().columns, (Texts{"Product", "IV", "GV", "GST", "GSV", "Mass"}));
    EXPECT_EQ(reader.Status(), "Retrieving totals from Tarnwick...");

    EXPECT_EQ(reader.ReadTotals(), TotalsOutcome::Read);
    // Arm 2 is read first; arm 1's rows go above it.
    EXPECT_EQ(Column(reader.Products(), 0), (Texts{"Arm 1 - ", " Regular", " Premium", "--------", "Arm 1 Total:",
                                                   "   ", "Arm 2 - ", " Diesel"}));
    EXPECT_EQ(reader.Products().rows[1], (Texts{" Regular", "100.4", "101.4", "102.4", "103.4", "104.4"}));
    EXPECT_EQ(reader.Products().rows[3], Texts(6, "--------"));
    // 100.4 + 200.4 and so on, without decimals.
    EXPECT_EQ(reader.Products().rows[4], (Texts{"Arm 1 Total:", "301", "303", "305", "307", "309"}));
    EXPECT_EQ(reader.Products().rows[7], (Texts{" Diesel", "50", "51", "52", "53", "54"}));
    EXPECT_EQ(h.captions, Texts{"Reading Totals"});
    EXPECT_EQ(h.statuses, (Texts{"Reading totalizers....", "Reading product totalizers....",
                                 "Reading product totalizers....", "Reading additive totalizers....",
                                 "Reading recipe totalizers....", "Values read successfully"}));
    // Five totals of three products, the additives, five per recipe.
    EXPECT_EQ(h.progress.Lower(), 0);
    EXPECT_EQ(h.progress.GetUpper(), 5 * 3 + 24 + 250);
    EXPECT_EQ(h.progress.GetPos(), h.progress.GetUpper());
}

TEST(TotalsReader, WhatIsSkippedAndWhatIsStillAsked) {
    struct Case {
        const char* name;
        void (*script)(ScriptedHost&);
        Texts productNames;
    };
    const Case cases[] = {
        // The controller says its products are not kept per arm: no sums.
        {"mode six", [](ScriptedHost& h) { h.Reply(0, "PV CF 002", "PV CF 002 6"); },
         {"Arm 1 - ", " Regular", " Premium", "   ", "Arm 2 - ", " Diesel"}},
        // An arm without a controller address is never asked.
        {"arm 2 unaddressed", [](ScriptedHost& h) { h.addresses[2] = 0; },
         {"Arm 1 - ", " Regular", " Premium", "--------", "Arm 1 Total:"}},
        {"arm 1 without products", [](ScriptedHost& h) { h.products[0] = 0; },
         {"   ", "Arm 2 - ", " Diesel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost h;
        TwoArms(h);
        c.script(h);
        TotalsReader reader(h);
        EXPECT_EQ(reader.ReadTotals(), TotalsOutcome::Read);
        EXPECT_EQ(Column(reader.Products(), 0), c.productNames);
        EXPECT_EQ(reader.Status(), "Values read successfully");
    }

    // A total of 0 ends the product's questions. A refused one is no zero:
    // its cell says it was refused, the other totals are still asked, and
    // the status line names the refused read.
    ScriptedHost h;
    TwoArms(h);
    h.Reply(1, "VT R P2", "VT R02 0.0");
    h.replies.erase({2, "VT R P1"});
    TotalsReader reader(h);
    EXPECT_EQ(reader.ReadTotals(), TotalsOutcome::Read);
    EXPECT_EQ(reader.Products().rows[2], (Texts{" Premium", "0.0", "0.0", "0.0", "0.0", "0.0"}));
    EXPECT_EQ(h.Count("VT G P2"), 0u);
    EXPECT_EQ(reader.Products().rows[7], (Texts{" Diesel", "refused NO30", "51", "52", "53", "54"}));
    EXPECT_EQ(h.AskedAt(2), (Texts{"PV P1 101", "VT R P1", "VT G P1", "VT N P1", "VT P P1", "VT M P1", "PV CF 002"}));
    EXPECT_EQ(reader.Refused(), Texts{"VT R P1 at arm 2 (NO30)"});
    EXPECT_EQ(reader.Status(), "Values read; the controller refused 1 read: VT R P1 at arm 2 (NO30)");
    // The zero steps the bar over the four totals not asked.
    EXPECT_EQ(h.progress.GetPos(), h.progress.GetUpper());
}

// A controller that refuses every read: no refusal is shown as a value, and
// the reading does not say it read the values successfully.
TEST(TotalsReader, RefusedReadsAreNamedNotShownAsValues) {
    ScriptedHost h;
    h.products = {{0, 1}};
    TotalsReader reader(h);
    EXPECT_EQ(reader.ReadTotals(), TotalsOutcome::Read);
    EXPECT_EQ(reader.Products().rows,
              (std::vector<Texts>{{"Arm 1 - ", "", "", "", "", ""},
                                  {"refused NO30", "refused NO30", "refused NO30", "refused NO30", "refused NO30",
                                   "refused NO30"}}));
    // Which arms hold an additive or a recipe is asked too; those refusals
    // only mean there is none, and fill no cell.
    EXPECT_TRUE(reader.Additives().rows.empty());
    EXPECT_TRUE(reader.Recipes().rows.empty());
    EXPECT_EQ(reader.Refused().size(), 6u);
    EXPECT_EQ(reader.Status(), "Values read; the controller refused 6 reads: PV P1 101 at arm 1 (NO30), "
                               "VT R P1 at arm 1 (NO30), VT G P1 at arm 1 (NO30), and 3 more");
    EXPECT_EQ(h.statuses.back(), reader.Status());

    // An additive that every arm refuses, and a recipe's refused name.
    ScriptedHost more;
    TwoArms(more);
    more.Reply(0, "PV CF 020", "PV CF 020 1");
    more.Reply(0, "PV 01 001", "PV 01 001 1");
    for (const char* l : {"R", "G", "N", "P", "M"}) more.Reply(1, std::string("VT ") + l + " 01", "VT R01 7");
    TotalsReader moreReader(more);
    EXPECT_EQ(moreReader.ReadTotals(), TotalsOutcome::Read);
    EXPECT_EQ(moreReader.Additives().rows, std::vector<Texts>{(Texts{"Additive 1", "refused NO30"})});
    EXPECT_EQ(moreReader.Recipes().rows, std::vector<Texts>{(Texts{"refused NO30", "7", "7", "7", "7", "7"})});
    EXPECT_EQ(moreReader.Refused(), (Texts{"VT A01 at every arm (NO30)", "PV 01 002 at arm 1 (NO30)"}));
    // A new reading starts its list afresh.
    more.Reply(0, "VT A01", "VT A01 3");
    more.Reply(0, "PV 01 002", "PV 01 002 Blend");
    EXPECT_EQ(moreReader.ReadTotals(), TotalsOutcome::Read);
    EXPECT_TRUE(moreReader.Refused().empty());
    EXPECT_EQ(moreReader.Status(), "Values read successfully");
}

TEST(TotalsReader, AdditivesAskArmByArmAndRecipesFollowTheirArm) {
    ScriptedHost h;
    TwoArms(h);
    h.Reply(0, "PV CF 020", "PV CF 020 3");
    h.Reply(1, "VT A01", "VT A01 25.5");
    h.Reply(2, "VT A02", "VT A02 40.0");
    h.addresses[4] = 0;  // the arm list ends before arm 4
    // Recipes: 1 on arm 2, 2 on no arm, 3 on arm 4 (no address), 7 on arm 9.
    h.Reply(0, "PV 01 001", "PV 01 001 2");
    h.Reply(0, "PV 01 002", "PV 01 002 Blend");
    h.Reply(0, "PV 02 001", "PV 02 001 0");
    h.Reply(0, "PV 03 001", "PV 03 001 4");
    h.Reply(0, "PV 07 001", "PV 07 001 9");
    for (const char* l : {"R", "G", "N", "P", "M"}) h.Reply(2, std::string("VT ") + l + " 01", "VT R01 7");
    TotalsReader reader(h);
    EXPECT_EQ(reader.ReadTotals(), TotalsOutcome::Read);

    EXPECT_EQ(reader.Additives().rows,
              (std::vector<Texts>{{"Additive 1", "25.5"}, {"Additive 2", "40.0"}, {"Additive 3", "refused NO30"}}));
    // Each additive from arm 1 on until one answers; arm 1's address again after each.
    std::vector<std::pair<int, std::string>> additiveQuestions;
    for (const auto& q : h.asked)
        if (q.second.rfind("VT A", 0) == 0) additiveQuestions.push_back(q);
    EXPECT_EQ(additiveQuestions, (std::vector<std::pair<int, std::string>>{
                                     {1, "VT A01"}, {1, "VT A02"}, {2, "VT A02"}, {1, "VT A03"}, {2, "VT A03"},
                                     {3, "VT A03"}}));
    EXPECT_EQ(reader.Recipes().rows, (std::vector<Texts>{{" Blend", "7", "7", "7", "7", "7"}}));
    // Recipes 2, 3 and 7 were skipped after their arm's question.
    for (const char* q : {"PV 02 002", "PV 03 002", "PV 07 002", "VT R 02", "VT R 03", "VT R 07"})
        EXPECT_EQ(h.Count(q), 0u) << q;
    EXPECT_EQ(h.addressesSet.back(), 1);

    // More additives than a controller has are read as 24.
    ScriptedHost many;
    TwoArms(many);
    many.Reply(0, "PV CF 020", "PV CF 020 30");
    TotalsReader manyReader(many);
    manyReader.ReadTotals();
    EXPECT_EQ(manyReader.Additives().rows.size(), 24u);
    EXPECT_EQ(many.Count("VT A25"), 0u);
}

TEST(TotalsReader, EveryWayOutLeavesTheLinkAtArmOne) {
    struct Case {
        const char* failing;
        TotalsOutcome outcome;
        const char* status;
        size_t productRows;
        std::vector<Texts> additives;
        size_t recipeRows;
    };
    const std::vector<Texts> oneAdditive = {{"Additive 1", "1"}};
    const Case cases[] = {
        // A product's name without a reply ends the reading without a word:
        // the link's own report has told the user.
        {"PV P1 101", TotalsOutcome::CommError, "Reading product totalizers....", 0, {}, 0},
        {"VT G P2", TotalsOutcome::CommError, "Read Aborted due to communications error", 5, {}, 0},
        // The row of the additive the reading ended on stays.
        {"VT A01", TotalsOutcome::CommError, "Read Aborted due to communications error", 8, {{"Additive 1", ""}}, 0},
        {"PV 01 001", TotalsOutcome::CommError, "Read Aborted due to communications error", 8, oneAdditive, 0},
        {"VT R 01", TotalsOutcome::CommError, "Read Aborted due to communications error", 8, oneAdditive, 1},
        // These three read as an empty text, and the reading goes on.
        {"PV CF 002", TotalsOutcome::Read, "Values read successfully", 8, oneAdditive, 1},
        {"PV CF 020", TotalsOutcome::Read, "Values read successfully", 8, {}, 1},
        {"PV 01 002", TotalsOutcome::Read, "Values read successfully", 8, oneAdditive, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        ScriptedHost h;
        TwoArms(h, 11, 12);
        h.Reply(0, "PV CF 020", "PV CF 020 1");
        h.Reply(0, "VT A01", "VT A01 1");
        // Recipe 1 is blended on arm 2.
        h.Reply(0, "PV 01 001", "PV 01 001 2");
        h.Reply(0, "PV 01 002", "PV 01 002 Blend");
        for (const char* l : {"R", "G", "N", "P", "M"}) h.Reply(0, std::string("VT ") + l + " 01", "VT R01 7");
        h.Fail(c.failing);
        TotalsReader reader(h);
        EXPECT_EQ(reader.ReadTotals(), c.outcome);
        EXPECT_EQ(reader.Status(), c.status);
        EXPECT_EQ(h.statuses.back(), c.status);
        EXPECT_EQ(reader.Products().rows.size(), c.productRows);
        EXPECT_EQ(reader.Additives().rows, c.additives);
        EXPECT_EQ(reader.Recipes().rows.size(), c.recipeRows);
        EXPECT_EQ(h.station, 11);
    }
    // The recipe's name went unanswered: its row stays, without a name.
    ScriptedHost h;
    TwoArms(h);
    h.Reply(0, "PV 01 001", "PV 01 001 1");
    h.Fail("PV 01 002");
    TotalsReader reader(h);
    reader.ReadTotals();
    ASSERT_EQ(reader.Recipes().rows.size(), 1u);
    EXPECT_EQ(reader.Recipes().rows[0][0], "");
}

TEST(TotalsReader, CancelKeepsWhatWasReadAndSaysSo) {
    ScriptedHost h;
    TwoArms(h, 11, 2);
    h.Reply(0, "PV CF 020", "PV CF 020 2");
    // Cancel while additive 1 is asked of arm 2.
    h.progress.OnPump([&h] {
        if (h.statuses.back() == "Reading additive totalizers...." && h.station == 2) h.progress.Cancel();
    });
    TotalsReader reader(h);
    EXPECT_EQ(reader.ReadTotals(), TotalsOutcome::Cancelled);
    EXPECT_EQ(reader.Status(), "Read Aborted by User");
    EXPECT_EQ(Column(reader.Products(), 0), (Texts{"Arm 1 - ", " Regular", " Premium", "--------", "Arm 1 Total:",
                                                   "   ", "Arm 2 - ", " Diesel"}));
    // The additive asked when it ended keeps its row, without a value.
    EXPECT_EQ(reader.Additives().rows, std::vector<Texts>{(Texts{"Additive 1", ""})});
    EXPECT_EQ(h.Count("PV 01 001"), 0u);
    EXPECT_EQ(h.station, 11);
}

TEST(TotalsReader, ReplyTexts) {
    EXPECT_EQ(TextFrom("PV P1 101 Regular", 9), " Regular");
    EXPECT_EQ(TextFrom("         NO30", 9), "NO30");
    EXPECT_EQ(TextFrom("         NO30", 7), "  NO30");
    EXPECT_EQ(TextFrom("VT R01", 7), "");
    EXPECT_EQ(IntegerFrom("PV CF 002 6", 9), 6);
    EXPECT_EQ(IntegerFrom("PV CF 020 12", 9), 12);
    EXPECT_EQ(IntegerFrom("         NO14", 9), 0);
    EXPECT_EQ(IntegerFrom("PV", 9), 0);
    EXPECT_EQ(IntegerFrom("PV CF 020 99999999999999999999", 9) >= 1000000, true);
    EXPECT_DOUBLE_EQ(NumberOf("1500.25"), 1500.25);
    EXPECT_DOUBLE_EQ(NumberOf("  NO30"), 0.0);
    EXPECT_DOUBLE_EQ(NumberOf(""), 0.0);
    EXPECT_TRUE(IsRefusalText("         NO30"));
    EXPECT_FALSE(IsRefusalText("VT R01 0"));
}
