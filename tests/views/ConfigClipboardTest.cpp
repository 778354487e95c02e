// The clipboard record, decoding of untrusted blocks, the copy walk, the
// paste rules and the paste itself, between two documents loaded from the
// built template.
#include <gtest/gtest.h>

#include <cstring>

#include "ConfigFixture.h"
#include "model/ValueRules.h"
#include "views/ConfigClipboard.h"

namespace ferrolyn {
namespace {

using test::Branch;
using test::Dir;
using test::ParamIn;
using test::ParamOf;

// A value p takes (the paste refuses what an edit dialog would), told apart
// by k where the parameter allows.
std::string ValidValue(const CParam& p, int k) {
    // Candidates are tried in order: "v<k>", k, k mod 2, then the minimum as a whole number, and
    // the first that CheckParamValue accepts wins. For example, with k=3 on a numeric parameter
    // ranging 0..10, "v3" is refused and "3" is returned.
    const std::string candidates[] = {"v" + std::to_string(k), std::to_string(k), std::to_string(k % 2),
                                      std::to_string(static_cast<int>(p.GetMinimum()))};
    for (const std::string& c : candidates)
        if (CheckParamValue(p, c).ok) return c;
    // When no candidate passes, the caller sets an empty value.
    return {};
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros only work in void functions. A failed
// encode is recorded, and whatever was appended is still returned.
std::vector<uint8_t> Encode(const ConfigClipRecord& r) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(EncodeClipRecord(r, out));
    return out;
}

// One record always encodes to exactly 256 bytes. The leading bytes are pinned as written, and
// every byte after them must be zero padding.
TEST(ClipRecord, GoldenBytes) {
    ConfigClipRecord r{12, 3, 673, 3, 2, "5.00"};
    std::vector<uint8_t> bytes = Encode(r);
    ASSERT_EQ(bytes.size(), 256u);
    const uint8_t head[] = {0x0c, 0x00, 0x03, 0x00, 0xa1, 0x02, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                            0x02, 0x00, 0x35, 0x00, 0x2e, 0x00, 0x30, 0x00, 0x30, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(bytes.data(), head, sizeof head));
    for (size_t k = sizeof head; k < bytes.size(); ++k) EXPECT_EQ(bytes[k], 0) << k;
}

TEST(ClipRecord, RoundTripKeepsEveryField) {
    const std::string longest(119, 'x');
    // 117 units and a surrogate pair: exactly 119.
    const std::string pairAtEnd = std::string(117, 'y') + "\xF0\x9F\x98\x80";
    std::vector<ConfigClipRecord> records = {
        {12, 3, 673, 3, 2, "5.00"},
        {999, 0, 65535, 2199, 5, ""},
        {23, 2199, 674, 2199, 0, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        {8, 9, 258, 9, 4, longest},
        {8, 9, 259, 9, 4, pairAtEnd},
    };
    // Records are appended back to back, 256 bytes each, into one block, as the copy does.
    std::vector<uint8_t> block;
    for (const auto& r : records) ASSERT_TRUE(EncodeClipRecord(r, block)) << r.text;
    block.resize(4096, 0);  // as the clipboard memory grows: zero-filled beyond the records
    ClipDecodeResult back = DecodeClipBlock(block.data(), block.size());
    ASSERT_EQ(back.status, ClipDecodeStatus::kOk);
    // The decoded records must equal the encoded ones field by field and in the same order,
    // including empty and multi-byte text.
    EXPECT_EQ(back.records, records);
}

TEST(ClipRecord, TextOver119UnitsIsRefusedNotCut) {
    std::vector<uint8_t> out;
    EXPECT_FALSE(EncodeClipRecord({1, 0, 1, 0, 0, std::string(120, 'x')}, out));
    // 118 units and a pair would need 120: refused rather than split.
    EXPECT_FALSE(EncodeClipRecord({1, 0, 1, 0, 0, std::string(118, 'x') + "\xF0\x9F\x98\x80"}, out));
    EXPECT_TRUE(out.empty());
}

TEST(ClipRecord, UntrustedBlocks) {
    const std::vector<uint8_t> one = Encode({12, 3, 673, 3, 2, "5.00"});
    // Copies the good record and overwrites bytes starting at offset. The cases below patch at 12
    // for the level and at 14 where the text units begin.
    auto with = [&](size_t offset, std::vector<uint8_t> patch) {
        std::vector<uint8_t> b = one;
        std::copy(patch.begin(), patch.end(), b.begin() + static_cast<long>(offset));
        return b;
    };
    std::vector<uint8_t> noTerminator = one;
    // Sets the low byte of 120 two-byte text units from offset 14 to 'a', so none of them is zero
    // and the text has no terminator within its limit.
    for (size_t k = 14; k < 254; k += 2) noTerminator[k] = 'a';
    std::vector<uint8_t> partial = one;
    // One whole record followed by the first 100 bytes of a second one. The fragment is short of
    // 256 bytes, so it is dropped and one record decodes.
    partial.insert(partial.end(), one.begin(), one.begin() + 100);
    std::vector<uint8_t> afterTail = one;
    // Padding to 512 adds a second, all-zero record. The record appended after it is not decoded,
    // so an all-zero record ends the block.
    afterTail.resize(512, 0);
    afterTail.insert(afterTail.end(), one.begin(), one.end());

    // One row per block shape, giving the decode status and the number of records expected.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ClipDecodeStatus status;
        size_t records;
    } cases[] = {
        {"nothing", {}, ClipDecodeStatus::kEmpty, 0},
        {"part of one record", std::vector<uint8_t>(one.begin(), one.begin() + 255), ClipDecodeStatus::kEmpty, 0},
        {"only zeros", std::vector<uint8_t>(4096, 0), ClipDecodeStatus::kEmpty, 0},
        {"a trailing part-record", partial, ClipDecodeStatus::kOk, 1},
        {"records after the zero tail", afterTail, ClipDecodeStatus::kOk, 1},
        {"no terminator", noTerminator, ClipDecodeStatus::kMalformed, 0},
        {"lone high surrogate", with(14, {0x00, 0xD8, 0x41, 0x00}), ClipDecodeStatus::kMalformed, 0},
        {"lone low surrogate", with(14, {0x00, 0xDC}), ClipDecodeStatus::kMalformed, 0},
        {"level above 5", with(12, {0x06, 0x00}), ClipDecodeStatus::kMalformed, 0},
        {"negative level", with(12, {0xFF, 0xFF}), ClipDecodeStatus::kMalformed, 0},
    };
    // A malformed case expects zero records: one bad record rejects the whole block, not only
    // itself.
    for (const Case& c : cases) {
        ClipDecodeResult r = DecodeClipBlock(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.records.size(), c.records) << c.name;
    }
    // A null pointer with a nonzero size counts as empty, and nothing is read.
    EXPECT_EQ(DecodeClipBlock(nullptr, 256).status, ClipDecodeStatus::kEmpty);
}

// Each test gets two fresh documents loaded from the same template. Changes are made in a (the
// source) and checked in b (the target). The template is opened once per suite.
class ClipboardDocs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TemplateDocs::Open(); }
    void SetUp() override {
        test::TemplateDocs::Load(a);
        test::TemplateDocs::Load(b);
    }
    // Copies the item in a and pastes it on the item in b.
    ClipPasteResult CopyPaste(const TreeBranch& from, const TreeBranch& to) {
        ClipCopyResult copy = CopyConfigData(a, from);
        EXPECT_TRUE(copy.error.empty()) << copy.error;
        EXPECT_GT(copy.recordCount, 0u);
        EXPECT_TRUE(CanPasteOn(MakeClipSource(from.node), to.node));
        return PasteConfigBlock(b, to, copy.block.data(), copy.block.size());
    }
    static std::vector<ConfigClipRecord> Records(const ClipCopyResult& copy) {
        return DecodeClipBlock(copy.block.data(), copy.block.size()).records;
    }

    ConfigDocument a, b;
};

TEST_F(ClipboardDocs, PulseInputLandsInTheTargetInputsSlot) {
    CDirectory* pa = Dir(a, "pulse_in_config");
    CDirectory* pb = Dir(b, "pulse_in_config");
    ASSERT_NE(pa, nullptr);
    CSubdirectory* s2 = pa->GetSubdirectory(2);
    int k = 0;
    // The loop is bounded by GetParamCount as well as the list's end. Parameter 1 is set empty, so
    // empty values must travel too, and the levels cycle through 0..4.
    for (CParam* p = s2->GetFirstParam(); p && k < s2->GetParamCount(); p = p->GetNext(), ++k) {
        p->SetValue(k == 1 ? "" : ValidValue(*p, k), 2);
        p->SetSecurityLevel(k % 5);
    }
    const int count = k;
    // Slots 2, 4, 5 and 6 of every target parameter are set to "old". Only slot 5 may change. Slot
    // 2 is the source's own slot, so a paste written by source index would show up there.
    for (CParam* p = pb->GetFirstSubdirectory()->GetFirstParam(); p; p = p->GetNext()) {
        for (int slot : {2, 4, 5, 6}) p->SetValue("old", slot);
    }
    TreeBranch from{s2, {}}, to{pb->GetSubdirectory(5), {}};
    ClipPasteResult r = CopyPaste(from, to);
    ASSERT_TRUE(r.applied);
    // One value is set per parameter of the copied input.
    EXPECT_EQ(r.valuesSet, static_cast<size_t>(count));
    k = 0;
    for (CParam* p = pb->GetFirstSubdirectory()->GetFirstParam(); p && k < count; p = p->GetNext(), ++k) {
        EXPECT_EQ(p->GetValue(5), k == 1 ? "" : ValidValue(*p, k)) << p->ColumnName();
        EXPECT_EQ(p->GetStoredSecurityLevel(), k % 5) << p->ColumnName();
        EXPECT_EQ(p->GetValue(4), "old");
        EXPECT_EQ(p->GetValue(6), "old");
        EXPECT_EQ(p->GetValue(2), "old");
    }
}

TEST_F(ClipboardDocs, RecipeRowGoesWithItsInjectorsToTheTargetRow) {
    const int r = 3, t = 7;
    CDirectory* recipeA = a.GetRecipeDirectory();
    CDirectory* injA = a.GetRecipeInjDirectory();
    ASSERT_NE(injA, nullptr);
    CParam* used = ParamIn(recipeA->GetFirstSubdirectory(), "recipe_used");
    CParam* vol = ParamIn(injA->GetFirstSubdirectory(), "inj_vol");
    ASSERT_NE(vol, nullptr);
    used->SetValue("1", r);
    // Recipe row r owns injector rows 44*r through 44*r+43. For r=3 that is rows 132..175, holding
    // 100..143.
    for (int k = 0; k < 44; ++k) vol->SetValue(std::to_string(100 + k), 44 * r + k);

    TreeBranch from = Branch(a, recipeA->GetSubdirectory(r)->Name(), "Recipe Directory");
    TreeBranch to = Branch(b, b.GetRecipeDirectory()->GetSubdirectory(t)->Name(), "Recipe Directory");
    ClipCopyResult copy = CopyConfigData(a, from);
    std::vector<ConfigClipRecord> records = Records(copy);
    // The row and then its 44 injector rows, no more.
    const int recipeParams = recipeA->GetFirstSubdirectory()->GetParamCount();
    const int injParams = injA->GetFirstSubdirectory()->GetParamCount();
    // There is one record per parameter per row: the recipe row's parameters plus 44 injector
    // rows' worth. A 45th injector row would break this count.
    ASSERT_EQ(records.size(), static_cast<size_t>(recipeParams + 44 * injParams));
    EXPECT_EQ(records.front().subdirectoryIndex, r);
    // The first record is recipe row 3 and the last is injector row 44*3+43 = 175.
    EXPECT_EQ(records.back().subdirectoryIndex, 44 * r + 43);

    ASSERT_TRUE(CopyPaste(from, to).applied);
    EXPECT_EQ(ParamIn(b.GetRecipeDirectory()->GetFirstSubdirectory(), "recipe_used")->GetValue(t), "1");
    CParam* volB = ParamIn(b.GetRecipeInjDirectory()->GetFirstSubdirectory(), "inj_vol");
    // In b, target recipe 7's injector rows 308..351 must hold 100..143.
    for (int k = 0; k < 44; ++k) EXPECT_EQ(volB->GetValue(44 * t + k), std::to_string(100 + k)) << k;
    EXPECT_NE(volB->GetValue(44 * r), "100");  // the source row of b is untouched
}

TEST_F(ClipboardDocs, ArmWithItsMetersMovesSixRowsPerArm) {
    test::SetMeteredArms(a, 3, 3);
    test::SetMeteredArms(b, 3, 3);
    CParam* factorA = ParamOf(Dir(a, "meter_config", 6), "k_factor");
    ASSERT_NE(factorA, nullptr) << "k_factor";
    for (int j = 0; j < 3; ++j) {
        // Arm 2's meters are rows 6..8 and Arm 3's are rows 12..14, six rows per arm. The source
        // meters get distinct values, and b's get 0.5.
        ParamOf(Dir(a, "meter_config", 6 + j), "k_factor")->SetValue("1.0" + std::to_string(j), 6 + j);
        ParamOf(Dir(b, "meter_config", 6 + j), "k_factor")->SetValue("0.5", 6 + j);
    }
    CParam* armParam = nullptr;
    CSubdirectory* armSub = nullptr;
    armParam = ParamOf(Dir(a, "arm_config", 1), "bay_assignment", &armSub);
    ASSERT_NE(armParam, nullptr);
    // Arm 2 is row 1 of arm_config in a and Arm 3 is row 2 in b, so the arm's own value must move
    // from row 1 to row 2.
    armParam->SetValue("3", 1);
    ParamOf(Dir(b, "arm_config", 2), "bay_assignment")->SetValue("0", 2);

    ClipPasteResult r = CopyPaste(Branch(a, "Arm 2"), Branch(b, "Arm 3"));
    ASSERT_TRUE(r.applied);
    // With the same meter count on both arms, every record finds a place.
    EXPECT_EQ(r.recordsSkipped, 0u);
    EXPECT_EQ(ParamOf(Dir(b, "arm_config", 2), "bay_assignment")->GetValue(2), "3");
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(ParamOf(Dir(b, "meter_config", 12 + j), "k_factor")->GetValue(12 + j), "1.0" + std::to_string(j))
            << j;
        // The source arm's own meters in b stay as they were.
        EXPECT_EQ(ParamOf(Dir(b, "meter_config", 6 + j), "k_factor")->GetValue(6 + j), "0.5") << j;
    }
}

TEST_F(ClipboardDocs, MeterRecordsWithNoMatchingTargetMeterAreSkipped) {
    test::SetMeteredArms(a, 2, 3);
    test::SetMeteredArms(b, 2, 1);  // the target arm shows one meter only
    // The source arm's three meters are rows 0..2. In b, all six meter rows of Arm 2 (6..11) start
    // at 0.5.
    for (int j = 0; j < 3; ++j) ParamOf(Dir(a, "meter_config", j), "k_factor")->SetValue("2.5", j);
    for (int j = 0; j < 6; ++j) ParamOf(Dir(b, "meter_config", 6 + j), "k_factor")->SetValue("0.5", 6 + j);
    ClipPasteResult r = CopyPaste(Branch(a, "Arm 1"), Branch(b, "Arm 2"));
    ASSERT_TRUE(r.applied);
    // Records for source meters 1 and 2 have no meter on the target arm and are counted as
    // skipped, not redirected.
    EXPECT_GT(r.recordsSkipped, 0u);
    EXPECT_EQ(ParamOf(Dir(b, "meter_config", 6), "k_factor")->GetValue(6), "2.5");
    // Meters the target arm does not show are not written into some other meter.
    for (int j = 1; j < 6; ++j) EXPECT_EQ(ParamOf(Dir(b, "meter_config", 6 + j), "k_factor")->GetValue(6 + j), "0.5");
}

TEST_F(ClipboardDocs, FirstRecordOfAnotherTableChangesNothing) {
    CDirectory* pulse = Dir(a, "pulse_in_config");
    ClipCopyResult copy = CopyConfigData(a, TreeBranch{pulse->GetSubdirectory(0), {}});
    CDirectory* target = Dir(b, "pulse_out_config");
    CParam* p = target->GetFirstSubdirectory()->GetFirstParam();
    const std::string before = p->GetValue(0);
    // The copy is taken from pulse inputs and pasted onto a pulse output, so the first record's
    // table does not match the destination.
    ClipPasteResult r = PasteConfigBlock(b, TreeBranch{target->GetSubdirectory(0), {}}, copy.block.data(),
                                         copy.block.size());
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(r.message, "The paste operation cannot be completed, clipboard data invalid for this destination.");
    EXPECT_EQ(p->GetValue(0), before);
    // The refusal happens before any write, so no value is counted as set.
    EXPECT_EQ(r.valuesSet, 0u);
}

TEST_F(ClipboardDocs, MalformedBlockChangesNothing) {
    CDirectory* pulse = Dir(a, "pulse_in_config");
    ClipCopyResult copy = CopyConfigData(a, TreeBranch{pulse->GetSubdirectory(0), {}});
    ASSERT_GE(copy.recordCount, 2u);
    // The second record's text loses its terminator.
    for (size_t k = 256 + 14; k < 512 - 2; k += 2) copy.block[k] = 'z';
    CDirectory* target = Dir(b, "pulse_in_config");
    CParam* first = target->GetFirstSubdirectory()->GetFirstParam();
    first->SetValue("keep", 3);
    ClipPasteResult r =
        PasteConfigBlock(b, TreeBranch{target->GetSubdirectory(3), {}}, copy.block.data(), copy.block.size());
    // The first record is intact, yet nothing is applied, because the whole block fails decoding.
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(r.message, kPasteInvalidText);
    EXPECT_EQ(first->GetValue(3), "keep");
}

TEST_F(ClipboardDocs, AlarmDirectoryCarriesOnlyNonEmptyUserAlarms) {
    CDirectory* ua = a.GetUserAlarmDirectory();
    CParam* limit = ParamIn(ua->GetFirstSubdirectory(), "user_alarm_limit");
    ASSERT_NE(limit, nullptr);
    // Only user alarm 4 has a limit in a. In b every alarm limit starts at 50.
    for (int k = 0; k < ua->GetMaxRows(); ++k) limit->SetValue(k == 4 ? "77" : "", k);
    CParam* limitB = ParamIn(b.GetUserAlarmDirectory()->GetFirstSubdirectory(), "user_alarm_limit");
    for (int k = 0; k < ua->GetMaxRows(); ++k) limitB->SetValue("50", k);

    TreeBranch from = Branch(a, a.GetAlarmDirectory()->DisplayName());
    ClipCopyResult copy = CopyConfigData(a, from);
    bool sawUserAlarm = false;
    for (const ConfigClipRecord& r : Records(copy)) {
        // Only user-alarm records are checked. Each one must carry text, meaning empty alarms were
        // left out of the directory copy.
        if (r.tableId != ua->GetId()) continue;
        sawUserAlarm = true;
        EXPECT_FALSE(r.text.empty());
    }
    EXPECT_TRUE(sawUserAlarm);
    ASSERT_TRUE(CopyPaste(from, Branch(b, b.GetAlarmDirectory()->DisplayName())).applied);
    // Because empty alarms were not carried, b keeps 50 everywhere except row 4.
    for (int k = 0; k < ua->GetMaxRows(); ++k) EXPECT_EQ(limitB->GetValue(k), k == 4 ? "77" : "50") << k;
}

TEST_F(ClipboardDocs, UserAlarmsGroupCopiesEveryAlarmEmptyIncluded) {
    CDirectory* ua = a.GetUserAlarmDirectory();
    ClipCopyResult copy = CopyConfigData(a, Branch(a, "User Alarms"));
    std::vector<ConfigClipRecord> records = Records(copy);
    // Copying the User Alarms group takes every row, empty ones included: MaxRows times the
    // parameter count, all from the user-alarm table, ending at the last row.
    ASSERT_EQ(records.size(), static_cast<size_t>(ua->GetMaxRows() * ua->GetFirstSubdirectory()->GetParamCount()));
    for (const ConfigClipRecord& r : records) EXPECT_EQ(r.tableId, ua->GetId());
    EXPECT_EQ(records.back().subdirectoryIndex, ua->GetMaxRows() - 1);
}

TEST_F(ClipboardDocs, HiddenLevelIsCopiedAsZero) {
    CDirectory* pulse = Dir(a, "pulse_in_config");
    CParam* p = pulse->GetFirstSubdirectory()->GetFirstParam();
    // The level is set on the parameter, so it applies to whichever row is copied (row 1 here).
    p->SetSecurityLevel(-1);
    ClipCopyResult copy = CopyConfigData(a, TreeBranch{pulse->GetSubdirectory(1), {}});
    EXPECT_EQ(Records(copy).front().securityLevel, 0);
    CParam* q = Dir(b, "pulse_in_config")->GetFirstSubdirectory()->GetFirstParam();
    q->SetSecurityLevel(3);
    ASSERT_TRUE(PasteConfigBlock(b, TreeBranch{Dir(b, "pulse_in_config")->GetSubdirectory(1), {}}, copy.block.data(),
                                 copy.block.size())
                    .applied);
    // The pasted zero replaces b's stored level of 3.
    EXPECT_EQ(q->GetStoredSecurityLevel(), 0);
}

TEST_F(ClipboardDocs, OverlongValueRefusesTheCopy) {
    CDirectory* pulse = Dir(a, "pulse_in_config");
    CParam* p = pulse->GetFirstSubdirectory()->GetFirstParam();
    // 130 characters is over the 119-unit record limit.
    p->SetValue(std::string(130, 'w'), 2);
    ClipCopyResult copy = CopyConfigData(a, TreeBranch{pulse->GetSubdirectory(2), {}});
    // The whole copy is refused rather than cut: the block is empty, and the error names the
    // limit.
    EXPECT_TRUE(copy.block.empty());
    EXPECT_NE(copy.error.find("longer than 119 characters"), std::string::npos) << copy.error;
}

TEST_F(ClipboardDocs, PasteRules) {
    CDirectory* pulse = Dir(a, "pulse_in_config");
    CDirectory* system = Dir(a, "system_config");
    CDirectory* pulseB = Dir(b, "pulse_in_config");
    CDirectory* systemB = Dir(b, "system_config");
    CDirectory* loadArm = a.GetLoadArmLayoutDirectory();
    struct Case {
        const char* name;
        ConfigClipSource source;
        const CDirBase* target;
        bool expected;
    } cases[] = {
        {"nothing copied", ConfigClipSource{}, pulseB->GetSubdirectory(3), false},
        {"input onto another input", MakeClipSource(pulse->GetSubdirectory(1)), pulseB->GetSubdirectory(3), true},
        {"subdirectory onto its directory", MakeClipSource(pulse->GetSubdirectory(1)), pulseB, false},
        {"directory onto directory", MakeClipSource(pulse), pulseB, true},
        {"another table", MakeClipSource(pulse->GetSubdirectory(1)), Dir(b, "pulse_out_config")->GetSubdirectory(1),
         false},
        {"system screen onto itself", MakeClipSource(system->GetSubdirectory(2)), systemB->GetSubdirectory(2), true},
        {"system screen onto another screen", MakeClipSource(system->GetSubdirectory(2)), systemB->GetSubdirectory(3),
         false},
        {"layout onto layout", MakeClipSource(loadArm->GetFirstSubdirectory()),
         b.GetLoadArmLayoutDirectory()->GetFirstSubdirectory(), true},
        {"no target", MakeClipSource(pulse), nullptr, false},
    };
    // A subdirectory pastes only onto a subdirectory of the same table, and a directory only onto
    // a directory. System screens must also match by index, while layouts match each other. An
    // empty source or a null target is always refused.
    for (const Case& c : cases) EXPECT_EQ(CanPasteOn(c.source, c.target), c.expected) << c.name;
    // The recipe directory itself cannot be copied, but its rows can. Null is refused.
    EXPECT_FALSE(CanCopy(a.GetRecipeDirectory()));
    EXPECT_TRUE(CanCopy(a.GetRecipeDirectory()->GetSubdirectory(0)));
    EXPECT_FALSE(CanCopy(nullptr));
}

TEST_F(ClipboardDocs, SystemScreenKeepsItsScreenAndRow) {
    CDirectory* system = Dir(a, "system_config");
    CSubdirectory* screen = system->GetSubdirectory(2);
    CParam* p = screen->GetFirstParam();
    ASSERT_NE(p, nullptr);
    const std::string value = ValidValue(*p, 42);
    p->SetValue(value, 0);
    ASSERT_TRUE(CopyPaste(TreeBranch{screen, {}}, TreeBranch{Dir(b, "system_config")->GetSubdirectory(2), {}}).applied);
    // The parameter is found by id in b's screen 2, and row 0 is checked there.
    EXPECT_EQ(Dir(b, "system_config")->GetSubdirectory(2)->FindParam(p->GetId())->GetValue(0), value);
}


// A bay's directory and its screen stand for the bay's row: a copy pasted
// back on the same bay changes nothing, and on the other bay gives it the
// copied bay's values.
TEST_F(ClipboardDocs, ABayCopiesAndPastesItsOwnRow) {
    auto bayName = [](ConfigDocument& doc, int bay) { return ParamOf(Dir(doc, "bay_config", bay), "bay_name"); };
    for (ConfigDocument* doc : {&a, &b}) {
        ASSERT_NE(bayName(*doc, 0), nullptr);
        ASSERT_NE(bayName(*doc, 1), nullptr);
        bayName(*doc, 0)->SetValue("NORTH", 0);
        bayName(*doc, 1)->SetValue("SOUTH", 1);
    }
    // The same checks run once on the bay's directory and once on its first subdirectory (its
    // screen).
    for (const bool screen : {false, true}) {
        SCOPED_TRACE(screen ? "the screen" : "the directory");
        auto item = [&](ConfigDocument& doc, int bay) {
            CDirectory* d = Dir(doc, "bay_config", bay);
            return screen ? TreeBranch{d->GetSubdirectory(0), {}} : TreeBranch{d, {}};
        };
        for (const int bay : {0, 1}) {
            const ClipCopyResult copy = CopyConfigData(a, item(a, bay));
            ASSERT_TRUE(copy.error.empty()) << copy.error;
            // A paste back onto the same bay must leave both bays' names as they were.
            ASSERT_TRUE(PasteConfigBlock(a, item(a, bay), copy.block.data(), copy.block.size()).applied);
            EXPECT_EQ(bayName(a, 0)->GetValue(0), "NORTH") << "bay " << bay;
            EXPECT_EQ(bayName(a, 1)->GetValue(1), "SOUTH") << "bay " << bay;
        }
        // b is reloaded so the second pass starts from the template, not from the first pass's
        // paste.
        test::TemplateDocs::Load(b);
        bayName(b, 0)->SetValue("EAST", 0);
        bayName(b, 1)->SetValue("WEST", 1);
        // Bay 1's copy onto b's bay 0 gives it "SOUTH", and b's bay 1 keeps "WEST".
        ASSERT_TRUE(CopyPaste(item(a, 1), item(b, 0)).applied);
        EXPECT_EQ(bayName(b, 0)->GetValue(0), "SOUTH");
        EXPECT_EQ(bayName(b, 1)->GetValue(1), "WEST");
        ASSERT_TRUE(CopyPaste(item(a, 0), item(b, 1)).applied);
        EXPECT_EQ(bayName(b, 0)->GetValue(0), "SOUTH");
        EXPECT_EQ(bayName(b, 1)->GetValue(1), "NORTH");
    }
}

TEST_F(ClipboardDocs, SystemDirectoryCarriesTheDirectoriesAndGroupsBelowIt) {
    // One value in each kind of item below the system directory.
    struct Spot {
        const char* what;
        // This is a member-function pointer that picks which directory of a document the spot
        // lives in.
        CDirectory* (ConfigDocument::*dir)() const;
        int row;
        std::string value;
    } spots[] = {
        {"alarm", &ConfigDocument::GetAlarmDirectory, 0, "17"},
        {"communications", &ConfigDocument::GetCommDirectory, 0, "3"},
        {"serial port 3", &ConfigDocument::GetSerialPortDirectory, 2, "4"},
        {"injector 9", &ConfigDocument::GetInjectorDirectory, 8, "5"},
        {"split architecture", &ConfigDocument::GetSplitArchDirectory, 0, "1"},
    };
    // Returns the first parameter of the directory's first subdirectory whose column name lacks
    // "_id". It returns null if every column has it.
    auto param = [](ConfigDocument& doc, const Spot& spot) {
        CDirectory* d = (doc.*spot.dir)();
        CSubdirectory* s = d->GetFirstSubdirectory();
        // The first parameter that is not a link column.
        int k = 0;
        for (CParam* p = s->GetFirstParam(); p && k < s->GetParamCount(); p = p->GetNext(), ++k)
            if (p->ColumnName().find("_id") == std::string::npos) return p;
        return static_cast<CParam*>(nullptr);
    };
    for (Spot& spot : spots) {
        ASSERT_NE(param(a, spot), nullptr) << spot.what;
        // The number in value is used as k and then replaced by a text the parameter accepts. Row
        // 2 of serial ports is port 3, and row 8 of injectors is injector 9.
        spot.value = ValidValue(*param(a, spot), std::stoi(spot.value));
        param(a, spot)->SetValue(spot.value, spot.row);
        param(b, spot)->SetValue("", spot.row);
    }
    ClipPasteResult r = CopyPaste(Branch(a, "System Directory"), Branch(b, "System Directory"));
    ASSERT_TRUE(r.applied);
    for (const Spot& spot : spots) EXPECT_EQ(param(b, spot)->GetValue(spot.row), spot.value) << spot.what;
}

TEST_F(ClipboardDocs, CommunicationsItemPastesOntoCommunications) {
    CParam* baud = ParamIn(a.GetSerialPortDirectory()->GetFirstSubdirectory(), "baud_rate");
    ASSERT_NE(baud, nullptr);
    // Row 3 of the serial ports in a is set to "7" and the same row in b to "1". Only the paste
    // can make b's row 3 read "7".
    baud->SetValue("7", 3);
    ParamIn(b.GetSerialPortDirectory()->GetFirstSubdirectory(), "baud_rate")->SetValue("1", 3);
    ClipPasteResult r = CopyPaste(Branch(a, "700 - Communications"), Branch(b, "700 - Communications"));
    ASSERT_TRUE(r.applied);
    EXPECT_EQ(ParamIn(b.GetSerialPortDirectory()->GetFirstSubdirectory(), "baud_rate")->GetValue(3), "7");
}

TEST_F(ClipboardDocs, RecipeInjectorsItemOntoAnotherRecipesInjectors) {
    const int r = 1, t = 5;
    CParam* vol = ParamIn(a.GetRecipeInjDirectory()->GetFirstSubdirectory(), "inj_vol");
    // Recipe 1's injectors are rows 44..87, set to 200..243.
    for (int k = 0; k < 44; ++k) vol->SetValue(std::to_string(200 + k), 44 * r + k);
    auto injectorsOf = [](ConfigDocument& doc, int row) {
        TreeShape shape = test::ShapeOf(doc);
        int rowItem = shape.Find(doc.GetRecipeDirectory()->GetSubdirectory(row)->Name(), shape.Find("Recipe Directory"));
        return BranchOf(shape, shape.Find("Recipe Injectors", rowItem));
    };
    TreeBranch from = injectorsOf(a, r);
    // A recipe's injectors item stands on its first injector row, 44*r.
    ASSERT_EQ(from.node, a.GetRecipeInjDirectory()->GetSubdirectory(44 * r));
    ClipCopyResult copy = CopyConfigData(a, from);
    // The 44 injectors of the recipe; the 45th row belongs to the next one.
    EXPECT_EQ(copy.recordCount, static_cast<size_t>(44 * a.GetRecipeInjDirectory()->ParamCount()));
    ASSERT_TRUE(CopyPaste(from, injectorsOf(b, t)).applied);
    CParam* volB = ParamIn(b.GetRecipeInjDirectory()->GetFirstSubdirectory(), "inj_vol");
    // Target recipe 5's injector rows 220..263 must get 200..243.
    for (int k = 0; k < 44; ++k) EXPECT_EQ(volB->GetValue(44 * t + k), std::to_string(200 + k)) << k;
}

}  // namespace
}  // namespace ferrolyn

namespace ferrolyn {
namespace {

// A changed clipboard block: each bad value is left out and counted, the
// good ones around it still land.
TEST_F(ClipboardDocs, PasteRefusesWhatNoEditDialogWouldTake) {
    CDirectory* from = Dir(a, "arm_config");
    CDirectory* to = Dir(b, "arm_config");
    // The directory copy and the checks use the arm directory's current row, read from a. This
    // assumes b is at the same row.
    const int row = from->GetCurrentRow();
    auto column = [&](CDirectory* d, const char* name) { return ParamOf(d, name); };
    ClipCopyResult copy = CopyConfigData(a, TreeBranch{from, {}});
    ASSERT_TRUE(copy.error.empty());
    std::vector<ConfigClipRecord> records = Records(copy);
    const struct {
        const char* column;
        std::string text;
    } bad[] = {
        {"bay_assignment", "banana"},                                    // not a number
        {"low_flow_rate", "-99999999"},                                  // below its range
        {"high_flow_rate", std::string(3000, '9')},                      // a 3000-digit number
        {"arm_display_name", std::string(45, 'N')},                      // wider than the column
        {"arm_display_name", "LANE1\r\n*01DC system_config flow_rate_units 1"},  // a second command
        {"arm_display_name", std::string("A\x02" "B\x03", 4)},           // framing bytes
        {"arm_display_name", std::string("0\0XYZ", 5)},                  // NUL inside
        {"arm_display_name", "A\x1B[2J"},                                // an escape sequence
    };
    size_t expectedRefused = 0;
    std::vector<ConfigClipRecord> block;
    // Every record of the named column is given the bad text. expectedRefused counts each one, so
    // a column holding several records counts several times.
    for (const auto& c : bad) {
        const CParam* p = column(from, c.column);
        ASSERT_NE(p, nullptr) << c.column;
        for (ConfigClipRecord r : records) {
            if (r.paramId != p->GetId()) continue;
            r.text = c.text;
            block.push_back(r);
            ++expectedRefused;
        }
    }
    // One good record after the bad ones still lands.
    const CParam* good = column(from, "low_flow_rate");
    // The good record comes after all the bad ones, so a paste that stopped at the first refusal
    // would leave low_flow_rate unchanged.
    for (ConfigClipRecord r : records)
        if (r.paramId == good->GetId()) {
            r.text = "150";
            block.push_back(r);
        }
    const std::string nameBefore = column(to, "arm_display_name")->GetValue(row);
    const std::string bayBefore = column(to, "bay_assignment")->GetValue(row);
    const std::string highBefore = column(to, "high_flow_rate")->GetValue(row);

    // PasteConfigData takes records directly and skips encoding. This lets texts longer than 119
    // units, such as the 3000-digit one, reach the value rules.
    ClipPasteResult r = PasteConfigData(b, TreeBranch{to, {}}, block);

    // Refusals do not cancel the paste: it is still applied, and the message reports how many
    // values were left out.
    ASSERT_TRUE(r.applied);
    EXPECT_EQ(r.valuesRefused, expectedRefused);
    EXPECT_EQ(r.message, std::to_string(expectedRefused) +
                             " pasted values were skipped: they are not valid for their parameters.");
    // The refused columns keep their earlier values in the target row.
    EXPECT_EQ(column(to, "arm_display_name")->GetValue(row), nameBefore);
    EXPECT_EQ(column(to, "bay_assignment")->GetValue(row), bayBefore);
    EXPECT_EQ(column(to, "high_flow_rate")->GetValue(row), highBefore);
    EXPECT_EQ(column(to, "low_flow_rate")->GetValue(row), "150");
}

}  // namespace
}  // namespace ferrolyn
