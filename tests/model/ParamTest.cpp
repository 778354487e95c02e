/*
 * Exercises the parameter model. CDirectory builds its subdirectories from a count and a row
 * maximum, and gives each subdirectory a ParamList that is either its own or shared with the first
 * subdirectory. ParamRange walks a slice of such a list. CParam holds per-row value slots,
 * security levels, a packed id, value and enumeration formatting, and range and comment texts.
 * MakeParam builds a four-slot parameter for the text tests. Each test builds its own objects;
 * only FormatValueIgnoresTheLocale touches process state (LC_NUMERIC), and it restores it before
 * checking.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <iterator>
#include <memory>
#include <string>

#include "model/Param.h"

namespace ferrolyn {
namespace {

// Four value slots; the enumerated flag is set only when texts are given. The tests pair a maximum
// of 7 with reading three texts as a bit mask, and a maximum of 2 with reading the value as an
// index.
std::unique_ptr<CParam> MakeParam(int type, std::initializer_list<const char*> enums = {}, float maximum = 0) {
    auto p = std::make_unique<CParam>(4);
    p->dataType = static_cast<uint8_t>(type);
    for (const char* e : enums) p->AddEnumText(e);
    if (enums.size()) p->flags |= kParamEnumerated;
    p->maximum = maximum;
    return p;
}

// Inputs to the CDirectory constructor (count, maxRows) and what it should report: subdirectory
// count, stored maximum rows, and whether each subdirectory stands for a row.
struct DirectoryCase {
    int count, maxRows;
    int subdirectories, storedMaxRows;
    bool rowSubdirectories;
};

TEST(CDirectoryTest, ConstructorShapesSubdirectories) {
    // A count of 0 or 1 with several rows gives one subdirectory per row, 6 or 36. A count of 4
    // gives four subdirectories and keeps the 6 rows. Non-positive inputs fall back to one
    // subdirectory of one row.
    const DirectoryCase cases[] = {
        {0, 0, 1, 1, false},
        {1, 6, 6, 6, true},
        {4, 6, 4, 6, false},
        {0, 36, 36, 36, true},
        {-3, -1, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << "/" << c.maxRows);
        CDirectory dir(42, "arm_config", c.count, c.maxRows, 0);
        EXPECT_EQ(dir.GetKind(), CDirBase::kDirectory);
        EXPECT_EQ(dir.GetSubdirectoryCount(), c.subdirectories);
        EXPECT_EQ(dir.GetMaxRows(), c.storedMaxRows);
        EXPECT_EQ(dir.HasRowSubdirectories(), c.rowSubdirectories);
        EXPECT_EQ(dir.ParamCount(), 0);
        int n = 0;
        // Subdirectories form a singly linked chain from GetFirstSubdirectory; each must carry its
        // position, point back to the directory, and be the one GetSubdirectory returns for that
        // index.
        for (CSubdirectory* s = dir.GetFirstSubdirectory(); s; s = s->GetNext(), ++n) {
            EXPECT_EQ(s->GetIndex(), n);
            EXPECT_EQ(s->Parent(), &dir);
            EXPECT_EQ(s->GetKind(), CDirBase::kSubdirectory);
            EXPECT_EQ(dir.GetSubdirectory(n), s);
        }
        EXPECT_EQ(n, c.subdirectories);
        // A negative index gives the first subdirectory, and one past the last gives null.
        EXPECT_EQ(dir.GetSubdirectory(-1), dir.GetFirstSubdirectory());
        EXPECT_EQ(dir.GetSubdirectory(c.subdirectories), nullptr);
    }
}

// Three subdirectories get lists of 2, 3 and 4 parameters, which the directory then owns. The
// second directory shares one list among all its 50 row subdirectories, and that list must still
// be freed only once.
TEST(CDirectoryTest, SharedAndPerScreenListsAreFreedOnce) {
    // Run under the sanitizer build: a double free or a leak fails it.
    CDirectory dir(7, "system_config", 3, 1, 0);
    for (int n = 0; n < 3; ++n) {
        ParamList list;
        for (int i = 0; i < 2 + n; ++i) list.Append(std::make_unique<CParam>(1));
        dir.SetSubdirectoryParams(n, std::move(list));
    }
    EXPECT_EQ(dir.GetSubdirectory(2)->GetParamCount(), 4);
    dir.AdoptParamList(ParamList{});  // a replaced, unused list

    CDirectory rows(8, "recipe_config", 1, 50, 0);
    ParamList list;
    list.Append(std::make_unique<CParam>(50));
    list.Append(std::make_unique<CParam>(50));
    rows.SetSubdirectoryParams(0, std::move(list));
    // After sharing, every subdirectory's first parameter is the first subdirectory's, and its
    // count is 2.
    rows.ShareFirstSubdirectoryParams();
    for (CSubdirectory* s = rows.GetFirstSubdirectory(); s; s = s->GetNext()) {
        EXPECT_EQ(s->GetFirstParam(), rows.GetFirstSubdirectory()->GetFirstParam());
        EXPECT_EQ(s->GetParamCount(), 2);
    }
}

// ParamRange yields at most count parameters, following GetNext from first and stopping at the
// list's end; a count of 0 or less, or a null first, yields none.
TEST(ParamRangeTest, StopsAtTheCountOrTheListsEnd) {
    ParamList list;
    // Append returns the parameter it took in, so its column can be named in the same statement.
    for (int i = 0; i < 5; ++i) list.Append(std::make_unique<CParam>(1))->SetColumnName("c" + std::to_string(i));
    struct Case {
        CParam* first;
        int count;
        std::string columns;
    };
    const Case cases[] = {
        {list.First(), 3, "c0c1c2"},          // a subdirectory's share of a longer list
        {list.First(), 5, "c0c1c2c3c4"},
        {list.First(), 9, "c0c1c2c3c4"},      // a count past the list's end
        {list.First(), 0, ""},
        {list.First(), -1, ""},
        {nullptr, 4, ""},                     // a subdirectory without parameters
        {list.First()->GetNext()->GetNext(), 2, "c2c3"},
    };
    for (const Case& c : cases) {
        std::string columns;
        for (const CParam& p : ParamRange(c.first, c.count)) columns += p.ColumnName();
        EXPECT_EQ(columns, c.columns) << c.count;
    }
    CDirectory dir(7, "system_config", 1, 1, 0);
    ParamList own;
    own.Append(std::make_unique<CParam>(1));
    own.Append(std::make_unique<CParam>(1));
    dir.SetSubdirectoryParams(0, std::move(own));
    // A subdirectory's Params() covers exactly the parameters it was given, two here.
    EXPECT_EQ(std::distance(dir.GetSubdirectory(0)->Params().begin(), dir.GetSubdirectory(0)->Params().end()), 2);
}

// A slot count of 0 still gives one slot. Writes outside the slots return false and reads return
// an empty string, so a six-slot parameter takes rows 0 to 5 only.
TEST(CParamTest, SlotsAndBounds) {
    CParam none(0);
    EXPECT_EQ(none.GetSlotCount(), 1);
    EXPECT_TRUE(none.SetValue("x", 0));
    EXPECT_FALSE(none.SetValue("y", 1));
    EXPECT_FALSE(none.SetValue("y", -1));
    EXPECT_EQ(none.GetValue(0), "x");
    EXPECT_EQ(none.GetValue(1), "");
    EXPECT_EQ(none.GetValue(-5), "");

    CParam six(6);
    EXPECT_TRUE(six.SetValue("5", 5));
    EXPECT_FALSE(six.SetValue("6", 6));
    EXPECT_EQ(six.GetValue(5), "5");
}

// The stored level is kept as set, but GetSecurityLevel reads anything outside 0 to 5 as 0: 6 and
// -1 read 0, while 5 reads 5. Names are indexed from 0, so index 4 is "Level 5" and index 5 has no
// name.
TEST(CParamTest, SecurityLevels) {
    const struct {
        int stored, read;
    } cases[] = {{-1, 0}, {0, 0}, {4, 4}, {5, 5}, {6, 0}, {9, 0}};
    for (const auto& c : cases) {
        CParam p(1);
        p.SetSecurityLevel(c.stored);
        EXPECT_EQ(p.GetSecurityLevel(), c.read) << c.stored;
        EXPECT_EQ(p.GetStoredSecurityLevel(), c.stored);
    }
    EXPECT_EQ(SecurityLevelNames[0], "Level 1");
    EXPECT_EQ(SecurityLevelNames[4], "Level 5");
    EXPECT_EQ(SecurityLevelNames[5], "");
}

// Packs, from high bits to low, four top bits (5 with this data type), the table id, the column
// number and a 12-bit row. Table 0x2A and column 0x13 with row 255 give 0x52A130FF, and row 2199
// (0x897) still fits in the low 12 bits.
TEST(CParamTest, ParamIdKeepsTwelveRowBits) {
    CParam p(2200);
    p.dataType = kTypeReal;
    p.tableId = 0x2A;
    p.columnNumber = 0x13;
    EXPECT_EQ(p.GetParamId(0), 0x52A13000u);
    EXPECT_EQ(p.GetParamId(255), 0x52A130FFu);
    EXPECT_EQ(p.GetParamId(256), 0x52A13100u);
    EXPECT_EQ(p.GetParamId(2199), 0x52A13000u + 2199u);
}

struct FormatCase {
    int type;
    const char* column;
    int decimals;
    const char* stored;
    const char* shown;
};

// Reals take a decimal comma ("3,5" shows 3.50), round to the decimals (12.7 with none shows 13),
// accept a leading space, a plus sign and an exponent (1.005e2 is 100.5), and show 0 when nothing
// parses. Integers drop leading zeros, stop at the first non-digit, show 0 for no digits and clamp
// at 2147483647, except add_stop_disable, which keeps 2^44 - 1. Text and IPv4 come back unchanged,
// spaces included, and an empty stored value stays empty.
TEST(CParamTest, FormatValue) {
    const FormatCase cases[] = {
        {kTypeReal, "temp", 2, "3,5", "3.50"},
        {kTypeReal, "temp", 0, "12.7", "13"},
        {kTypeReal, "temp", 3, "-0.5", "-0.500"},
        {kTypeReal4, "temp", 1, "abc", "0.0"},
        {kTypeReal, "temp", 2, " +1.005e2", "100.50"},
        {kTypeInteger, "count", 0, "00042", "42"},
        {kTypeInteger, "count", 0, "12abc", "12"},
        {kTypeInteger, "count", 0, "abc", "0"},
        {kTypeInteger, "count", 0, "-17", "-17"},
        {kTypeInteger, "count", 0, "99999999999", "2147483647"},
        {kTypeInteger, "add_stop_disable", 0, "17592186044415", "17592186044415"},
        {kTypeText, "name", 0, " Bay 1 ", " Bay 1 "},
        {kTypeIPv4, "ip", 0, "192.168.0.1", "192.168.0.1"},
        {kTypeInteger, "count", 0, "", ""},
        {kTypeReal, "temp", 2, "", ""},
    };
    for (const auto& c : cases) {
        CParam p(1);
        p.dataType = static_cast<uint8_t>(c.type);
        p.decimals = static_cast<uint8_t>(c.decimals);
        p.SetColumnName(c.column);
        p.SetValue(c.stored, 0);
        EXPECT_EQ(p.FormatValue(0), c.shown) << c.stored;
    }
}

// Under a decimal-comma locale, a formatter that followed the locale would print "3,50". The
// previous locale name is copied because setlocale may overwrite the string it returned on the
// next call. It is restored before the check, so a failure leaves the process locale as it was.
TEST(CParamTest, FormatValueIgnoresTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    CParam p(1);
    p.dataType = kTypeReal;
    p.decimals = 2;
    p.SetValue("3.5", 0);
    std::string shown = p.FormatValue(0);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(shown, "3.50");
}

// With a maximum of 7, value 5 sets bits 0 and 2 and shows "A, C"; value 8 sets bit 3, which has
// no text, and shows nothing. With a maximum of 2 the value is an index, and an index with no text
// shows as its number.
TEST(CParamTest, FormatEnumValue) {
    auto mask = MakeParam(kTypeInteger, {"A", "B", "C"}, 7);
    EXPECT_EQ(mask->FormatEnumValue(5), "A, C");
    EXPECT_EQ(mask->FormatEnumValue(0), "");
    EXPECT_EQ(mask->FormatEnumValue(8), "");  // bits beyond the texts
    auto list = MakeParam(kTypeInteger, {"A", "B", "C"}, 2);
    EXPECT_EQ(list->FormatEnumValue(1), "B");
    // A pulled value outside the enumeration shows as its number.
    EXPECT_EQ(list->FormatEnumValue(7), "7");
    EXPECT_EQ(list->GetEnumText(3), "3");
    EXPECT_EQ(list->GetEnumText(-1), "-1");
    EXPECT_EQ(list->GetEnumText(2), "C");

    // 44 texts with a maximum of 2^44 - 1 need the 64-bit form: bits 1 and 43 name Add 2 and Add
    // 44.
    auto wide = std::make_unique<CParam>(1);
    for (int i = 0; i < 44; ++i) wide->AddEnumText("Add " + std::to_string(i + 1));
    wide->maximum = 17592186044415.0f;
    EXPECT_EQ(wide->FormatEnumValue64((uint64_t{1} << 43) | 2u), "Add 2, Add 44");
}

// Text ranges name the character limit, and the integer's width of 1 does not cut "9999". The real
// pads each bound to width 7 with 2 decimals ("  -5.00"). IPv4 has no range text, and an
// enumerated parameter asks for a choice instead.
TEST(CParamTest, RangeAndCommentTexts) {
    auto text = MakeParam(kTypeText, {}, 20);
    EXPECT_EQ(text->GetRangeText(), "Enter up to 20 characters of text");
    auto integer = MakeParam(kTypeInteger, {}, 9999);
    integer->width = 1;
    EXPECT_EQ(integer->GetRangeText(), "(0 - 9999)");
    auto real = MakeParam(kTypeReal, {}, 99.5f);
    real->minimum = -5;
    real->decimals = 2;
    real->width = 7;
    EXPECT_EQ(real->GetRangeText(), "(  -5.00 -   99.50)");
    EXPECT_EQ(MakeParam(kTypeIPv4, {}, 15)->GetRangeText(), "");
    EXPECT_EQ(MakeParam(kTypeInteger, {"A"}, 1)->GetRangeText(), "Select desired option from list");

    // The comment text puts "Read Only" before the comment, joined by ", ", and shows either part
    // alone.
    CParam p(1);
    EXPECT_EQ(p.GetCommentText(), "");
    p.comment = "per arm";
    EXPECT_EQ(p.GetCommentText(), "per arm");
    p.flags |= kParamReadOnly;
    EXPECT_EQ(p.GetCommentText(), "Read Only, per arm");
    p.comment.clear();
    EXPECT_EQ(p.GetCommentText(), "Read Only");
}

// Eight parameters with ids 100 to 107 are shared by all six row subdirectories; the constructor's
// last argument, 2, is the row that GetCurrentRow reports.
TEST(CSubdirectoryTest, CountVisibleParamsAndFindParam) {
    CDirectory dir(3, "recipe_config", 1, 6, 2);
    ParamList list;
    const struct {
        const char* column;
        int level;
    } params[] = {{"recipe_no", 2}, {"a", -1}, {"b", 0}, {"c", 1}, {"d", 2}, {"e", 4}, {"f", 5}, {"recipe_config_id", 3}};
    unsigned id = 100;
    for (const auto& def : params) {
        auto p = std::make_unique<CParam>(6);
        p->id = static_cast<uint16_t>(id++);
        p->SetColumnName(def.column);
        p->SetSecurityLevel(def.level);
        list.Append(std::move(p));
    }
    dir.SetSubdirectoryParams(0, std::move(list));
    dir.ShareFirstSubdirectoryParams();
    CSubdirectory* sub = dir.GetSubdirectory(4);

    // Suppress 0 counts six: every parameter except recipe_no and recipe_config_id. A non-zero
    // value counts only those six whose read level is above it: 1 leaves d, e and f (levels 2, 4
    // and 5), and 5 leaves none.
    const struct {
        int suppress, visible;
    } cases[] = {{0, 6}, {2, 2}, {1, 3}, {5, 0}};
    for (const auto& c : cases) EXPECT_EQ(sub->CountVisibleParams(c.suppress), c.visible) << c.suppress;
    // The directory sums over its six subdirectories, 2 each for suppress 2.
    EXPECT_EQ(dir.CountVisibleParams(2), 2 * 6);
    EXPECT_EQ(dir.GetCurrentRow(), 2);  // counting leaves the directory as it was

    // A default subdirectory has no parameters and counts 0.
    CSubdirectory empty;
    EXPECT_EQ(empty.CountVisibleParams(0), 0);

    // Ids were given in list order from 100, so 104 is the fifth parameter, d; an id that no
    // parameter has gives null.
    ASSERT_NE(sub->FindParam(104), nullptr);
    EXPECT_EQ(sub->FindParam(104)->ColumnName(), "d");
    EXPECT_EQ(sub->FindParam(999), nullptr);
}

}  // namespace
}  // namespace ferrolyn
