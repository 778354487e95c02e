// The find walk over the prompts and the word that upper-cases them.
#include <gtest/gtest.h>

#include "translations/TranslationData.h"

namespace ferrolyn {
namespace {

TranslationData ThreeEntries() {
    TranslationData d;
    d.entries = {{1, "", "Press SET key", "Pulse SET"}, {2, "", "Printing", "Impression"}, {3, "", "Print done", ""}};
    return d;
}

// Leaves ignoreCase false unless asked, so every case in the table below searches with case
// respected.
FindOptions Options(const std::string& text, int direction, bool ignoreCase = false) {
    FindOptions o;
    o.SetSearchText(text);
    o.direction = direction;
    o.ignoreCase = ignoreCase;
    return o;
}

// FindEntry keeps its walk state in the position argument it receives by reference, so each case
// starts at 0 and carries it from step to step. Its result is an entry index, or -1 when nothing
// matches.
TEST(TranslationFindTest, WalkInBothDirections) {
    const TranslationData d = ThreeEntries();
    struct Step {
        int request;
        int expected;
    };
    struct Case {
        const char* what;
        std::string text;
        int direction;
        // A value of 0 or more is passed as a pointer to the focused entry; -1 passes nullptr.
        int focus;  // -1: none
        std::vector<Step> steps;
    };
    // Traced on ThreeEntries: "Print" occurs only in entries 1 ("Printing") and 2 ("Print done").
    // Forward it gives 1, then 2, then -1 on each later Next; backward it gives 2, then 1. "SET"
    // occurs only in entry 0, so even a backward walk from the start lands on 0. "Impression"
    // matches only entry 1's translation. "print DONE" finds nothing while case counts.
    const Case cases[] = {
        {"forward from the start, Next past the end twice", "Print", FIND_FORWARD, -1,
         {{FIND_FROM_START, 1}, {FIND_NEXT, 2}, {FIND_NEXT, -1}, {FIND_NEXT, -1}}},
        {"backward starts at the last entry", "Print", FIND_BACKWARD, -1,
         {{FIND_FROM_START, 2}, {FIND_NEXT, 1}, {FIND_NEXT, -1}, {FIND_NEXT, -1}}},
        {"only the first entry holds it, both ways", "SET", FIND_BACKWARD, -1, {{FIND_FROM_START, 0}}},
        {"from the cursor examines the focused entry first", "Print", FIND_FORWARD, 2, {{FIND_FROM_CURSOR, 2}}},
        {"from the cursor without a focus starts at 0", "Print", FIND_FORWARD, -1, {{FIND_FROM_CURSOR, 1}}},
        {"a translation-only match", "Impression", FIND_FORWARD, -1, {{FIND_FROM_START, 1}}},
        {"case ignored", "print DONE", FIND_FORWARD, -1, {{FIND_FROM_START, -1}}},
        {"the dialog announcing itself finds nothing", "Print", FIND_FORWARD, -1, {{FIND_OPENED, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FindOptions o = Options(c.text, c.direction);
        int position = 0;
        for (const Step& s : c.steps)
            EXPECT_EQ(FindEntry(d, o, s.request, c.focus >= 0 ? &c.focus : nullptr, position), s.expected);
    }
    int position = 0;
    // With ignoreCase the same "print DONE" matches "Print done", entry 2.
    EXPECT_EQ(FindEntry(d, Options("print DONE", FIND_FORWARD, true), FIND_FROM_START, nullptr, position), 2);

    // A list without entries: "Text Not Found" in both directions.
    const TranslationData empty;
    // With no entries, both the first search and a following Next give -1 in either direction.
    for (int direction : {FIND_FORWARD, FIND_BACKWARD}) {
        position = 0;
        EXPECT_EQ(FindEntry(empty, Options("x", direction), FIND_FROM_START, nullptr, position), -1);
        EXPECT_EQ(FindEntry(empty, Options("x", direction), FIND_NEXT, nullptr, position), -1);
    }
}

// Only the exact word counts. Lower case counts only when ignoreCase is set. A longer word
// ("…HALTS"), a part of it ("stone"), "ON" and the empty text are all refused.
TEST(TranslationFindTest, OnlyTheWholeWordUpperCases) {
    const struct {
        std::string text;
        bool ignoreCase;
        bool upper;
    } cases[] = {
        {"QUIVERSTONEHALT", false, true}, {"quiverstonehalt", true, true}, {"quiverstonehalt", false, false},
        {"ON", true, false},              {"stone", true, false},          {"", true, false},
        {"", false, false},               {"QUIVERSTONEHALTS", true, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsUpperCaseWord(Options(c.text, FIND_FORWARD, c.ignoreCase)), c.upper);
    }
    // MakeAllUpper upper-cases both English and translated texts beyond ASCII: ö becomes Ö and д
    // becomes Д. ß stays as it is.
    TranslationData d = ThreeEntries();
    d.entries[1].user = "Größe да";
    MakeAllUpper(d);
    EXPECT_EQ(d.entries[0].english, "PRESS SET KEY");
    EXPECT_EQ(d.entries[1].user, "GRÖßE ДА");
}

}  // namespace
}  // namespace ferrolyn
