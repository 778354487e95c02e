// A report item and its element record in the controller's file.
#include <gtest/gtest.h>

#include "BuiltTemplate.h"

#include <functional>

#include "model/ColumnInfo.h"
#include "model/Dictionary.h"
#include "reports/CacheItem.h"
#include "reports/FormatReportValue.h"

namespace ferrolyn {
namespace {

class CacheItemTest : public testing::Test {
protected:
    // Every test reads the dictionary BuiltTemplate::Dict(true) returns, and FindColumn searches
    // its column tables.
    const Dictionary& dict = test::BuiltTemplate::Dict(true);

    // The first column of the column dictionary that pred accepts.
    const ColumnInfo* FindColumn(const std::function<bool(const ColumnInfo&, const CParam&)>& pred) const {
        // Tables are scanned in order and columns in table order; the first column whose parameter
        // exists and passes pred wins, and nullptr comes back when none does, so callers assert on
        // the result.
        for (size_t t = 0; t < dict.ColumnTables().size(); ++t)
            for (const ColumnInfo& info : dict.TableColumns(t)) {
                // A column whose paramId names no parameter is skipped instead of being handed to
                // pred.
                const CParam* p = dict.FindParamById(info.paramId);
                if (p && pred(info, *p)) return &info;
            }
        return nullptr;
    }
};

TEST_F(CacheItemTest, DefaultAndCopiedItems) {
    CacheItem item;
    EXPECT_EQ(item.caption, "New Item");
    EXPECT_EQ(item.CaptionLength(), 8);
    EXPECT_EQ(item.kind, kReportText);
    // "Итого" takes 10 bytes in UTF-8 yet measures 5, so CaptionLength counts characters, not
    // bytes.
    EXPECT_EQ(CacheItem(0, 0, "Итого").CaptionLength(), 5);

    item.caption.clear();
    item.registerId = 0x42103002;
    item.printCondition = 4;
    const CacheItem copy(7, 3, item);
    EXPECT_EQ(copy.caption, "<none>");
    EXPECT_EQ(copy.line, 7);
    EXPECT_EQ(copy.column, 3);
    EXPECT_EQ(copy.registerId, 0x42103002u);
    EXPECT_EQ(copy.printCondition, 4);
}

TEST_F(CacheItemTest, ElementHoldsPlaceFormatAndType) {
    CacheItem item(4, 9, "x");
    item.kind = kReportDataValue;
    item.registerId = 0x42103002;
    item.format = "%10.1f and more";
    item.printCondition = 3;
    rpt_entry e;
    item.WriteElement(e, dict, 0);
    // The element stores line and column one higher than the item: 4 and 9 become 5 and 10, and
    // FromElement takes the one off again.
    EXPECT_EQ(e.line, 5u);
    EXPECT_EQ(e.column, 10u);
    EXPECT_EQ(e.marker, 3);
    // The text field holds 14 bytes with no terminator, so the 15-character format "%10.1f and
    // more" loses its final "e".
    EXPECT_EQ(std::string(e.text.data(), 14), "%10.1f and mor");  // 14 bytes, no terminator
    EXPECT_EQ(e.type, kElementData);
    EXPECT_EQ(e.registerSlot, 0x42103002u);
    EXPECT_EQ(e.printCondition, 3u);

    // Packing to bytes and unpacking must give an element equal in every field.
    const ElementBytes packed = PackElement(e);
    rpt_entry unpacked = UnpackElement(packed.data());
    EXPECT_EQ(unpacked, e);
    auto back = CacheItem::FromElement(unpacked, dict, 0);
    EXPECT_EQ(back->line, 4);
    EXPECT_EQ(back->column, 9);
    // The format read back is the shortened one, since the element is all that was kept.
    EXPECT_EQ(back->format, "%10.1f and mor");
    EXPECT_EQ(back->kind, kReportDataValue);
    EXPECT_EQ(back->printCondition, 3);
    EXPECT_EQ(back->columnInfo, dict.FindColumnInfo(0x42103002));
    ASSERT_NE(back->param, nullptr);
    // The caption is a sample: the parameter's maximum through the format.
    EXPECT_EQ(back->caption, FormatReportValue(back->format, static_cast<double>(back->param->GetMaximum())));
}

TEST_F(CacheItemTest, OffsetItemExchangesItsSlotsBothWays) {
    CacheItem item(2, 10, "x");
    item.kind = kReportDataValue;
    item.registerId = 0x42404001;
    item.reference = 0x22100002;
    item.offsetFlag = 1;
    rpt_entry e;
    item.WriteElement(e, dict, 0);
    // With offsetFlag set the element takes the offset-data type and the two ids trade slots: the
    // reference goes to registerSlot and the register to referenceSlot, and FromElement swaps them
    // back below.
    EXPECT_EQ(e.type, kElementOffsetData);
    EXPECT_EQ(e.registerSlot, 0x22100002u);
    EXPECT_EQ(e.referenceSlot, 0x42404001u);

    auto back = CacheItem::FromElement(e, dict, 0);
    EXPECT_EQ(back->registerId, 0x42404001u);
    EXPECT_EQ(back->reference, 0x22100002u);
    EXPECT_EQ(back->offsetFlag, 1);
    EXPECT_EQ(back->referenceInfo, dict.FindColumnInfo(0x22100002));
}

TEST_F(CacheItemTest, ElementsReadByType) {
    const uint32_t description = 0x22E09001;
    const CParam* p = dict.FindParamById(description);
    ASSERT_TRUE(p);
    struct Case {
        uint32_t type;
        uint32_t reg;
        int kind;
        std::string caption;
        std::string format;
    };
    // A register of 0 gives the invalid-register caption and the "%s" format for data and
    // description types alike; a known register in a description element takes the parameter's
    // display name, and a literal element keeps the default caption whatever its register.
    const Case cases[] = {
        {kElementData, 0, kReportText, "##INVALID REGISTER##", "%s"},
        {kElementDescription, 0, kReportText, "##INVALID REGISTER##", "%s"},
        {kElementDescription, description, kReportDescription, p->GetDisplayName(), "%d"},
        {kElementLiteral, description, kReportText, "New Item", "%d"},
        // A register the dictionary does not know keeps the default item.
        {kElementData, 0x4FF00001, kReportText, "New Item", "%d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.reg));
        rpt_entry e;
        e.line = 1;
        e.column = 1;
        e.text = {'%', 'd'};
        e.type = c.type;
        e.registerSlot = c.reg;
        auto item = CacheItem::FromElement(e, dict, 0);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_EQ(item->caption, c.caption);
        EXPECT_EQ(item->format, c.format);
    }
}

TEST_F(CacheItemTest, IndexedItemBeyondItsTextsIsWrittenAndKeptAsData) {
    const ColumnInfo* mask = FindColumn([](const ColumnInfo&, const CParam& p) {
        // A parameter whose maximum exceeds its number of texts has values with no text to show.
        return p.IsEnumerated() && p.GetMaximum() > static_cast<float>(p.EnumTexts().size());
    });
    const ColumnInfo* listed = FindColumn([](const ColumnInfo&, const CParam& p) {
        return p.IsEnumerated() && !p.EnumTexts().empty() && p.GetMaximum() <= static_cast<float>(p.EnumTexts().size());
    });
    ASSERT_TRUE(mask && listed);

    CacheItem item(1, 1, "x");
    item.kind = kReportIndexedValue;
    // OR-ing in 1 sets the low row bits of the id to row 1 of that column.
    item.registerId = mask->paramId | 1;
    rpt_entry e;
    item.WriteElement(e, dict, 0);
    EXPECT_EQ(e.type, kElementData);
    // WriteElement changes the item too: an indexed item whose values outrun its texts becomes a
    // plain data value, not only in the element.
    EXPECT_EQ(item.kind, kReportDataValue);

    // The kind is set again because the previous write changed it.
    item.kind = kReportIndexedValue;
    item.registerId = listed->paramId | 1;
    item.WriteElement(e, dict, 0);
    EXPECT_EQ(e.type, kElementIndexed);
    EXPECT_EQ(e.registerSlot, item.registerId);
    auto back = CacheItem::FromElement(e, dict, 0);
    EXPECT_EQ(back->kind, kReportIndexedValue);
    EXPECT_FALSE(back->caption.empty());
}

TEST_F(CacheItemTest, TextValueSampleIsItsLengthInN) {
    const ColumnInfo* text = FindColumn([](const ColumnInfo& info, const CParam& p) {
        // A maximum from 1 to 6 keeps the sample narrower than the 8-wide field, so there is
        // always padding to check.
        return p.GetDataType() == kTypeText && info.maximum >= 1 && info.maximum <= 6;
    });
    ASSERT_TRUE(text);
    const size_t n = static_cast<size_t>(text->maximum);
    rpt_entry e;
    e.line = 1;
    e.column = 1;
    e.text = {'%', '-', '8', 's'};
    e.type = kElementData;
    e.registerSlot = text->paramId | 1;
    auto item = CacheItem::FromElement(e, dict, 0);
    // The sample is n letters N left-aligned by "%-8s": with a maximum of 4 it is "NNNN" followed
    // by four spaces.
    EXPECT_EQ(item->caption, std::string(n, 'N') + std::string(8 - n, ' '));
}

}  // namespace
}  // namespace ferrolyn
