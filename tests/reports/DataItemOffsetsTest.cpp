// The data items offered to the report editor and the instance offsets of
// the data-item dialog, over the built template's dictionary.
#include <gtest/gtest.h>

#include "BuiltTemplate.h"

#include "model/Dictionary.h"
#include "reports/DataItemChoice.h"
#include "reports/DataItemOffsets.h"

namespace ferrolyn {
namespace {

// Each test gets a fresh fixture. `dict` is declared before `choice`, and members are initialised
// in declaration order, so `dict` is bound before `DataItemChoice::Build` reads it.
class DataItemOffsetsTest : public testing::Test {
protected:
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    // Only columns whose editor mask has the reports bit are offered, so every column the tests
    // pick comes from this filtered choice rather than from the whole dictionary.
    const DataItemChoice choice = DataItemChoice::Build(dict, kEditorMaskReports);

    // The first offered column of a table, optionally with more than one row.
    const ColumnInfo* Column(const std::string& table, bool instanced = true) const {
        // The scan walks tables in choice order and returns the first column of the named table.
        // When `instanced` is set it skips single-row columns (`maxRows == 1`). It returns nullptr
        // when nothing matches, which callers assert against.
        for (size_t t = 0; t < choice.tables.size(); ++t)
            for (const ColumnInfo* c : choice.columns[t])
                if (c->tableName == table && (!instanced || c->maxRows != 1)) return c;
        return nullptr;
    }
};

// `tables` and `columns` are parallel vectors: index t of `columns` lists the offered columns of
// `tables[t]`. No listed table may be empty, and each column must carry the reports bit and the
// `tableId` of its table.
TEST_F(DataItemOffsetsTest, ChoiceHoldsOnlyTablesWithReportColumns) {
    ASSERT_FALSE(choice.empty());
    ASSERT_EQ(choice.tables.size(), choice.columns.size());
    for (size_t t = 0; t < choice.tables.size(); ++t) {
        ASSERT_FALSE(choice.columns[t].empty()) << choice.tables[t]->tableName;
        for (const ColumnInfo* c : choice.columns[t]) {
            EXPECT_TRUE(c->editorMask & kEditorMaskReports) << c->columnName;
            EXPECT_EQ(c->tableId, choice.tables[t]->tableId);
        }
    }
    // The equation editor's choice is its own.
    const DataItemChoice equations = DataItemChoice::Build(dict, kEditorMaskEquations);
    // The equations choice is only checked for its own mask bit; it may offer columns the report
    // choice leaves out.
    for (const auto& columns : equations.columns)
        for (const ColumnInfo* c : columns) EXPECT_TRUE(c->editorMask & kEditorMaskEquations);
}

// The constructor flag decides whether the arm field is offered. With false, field 0 is hidden and
// fixed at "0", and only the meter field is editable. Its range 1 to 6 gives a one-digit
// `maxLength`, and field 2 stays hidden.
TEST_F(DataItemOffsetsTest, ArmOffsetsAreOfferedOnlyWhenAllowed) {
    const ColumnInfo* meter = Column("meter_config");
    ASSERT_NE(meter, nullptr);

    DataItemOffsets report(dict, false);
    report.Select(meter);
    const auto& f = report.Fields();
    EXPECT_TRUE(report.HasArmDimension());
    EXPECT_FALSE(f[0].shown);
    EXPECT_EQ(f[0].text, "0");
    EXPECT_TRUE(f[1].inUse);
    EXPECT_EQ(f[1].label, "Meter #: (1 - 6)");
    EXPECT_EQ(f[1].text, "1");
    EXPECT_EQ(f[1].maxLength, 1u);
    EXPECT_FALSE(f[2].shown);

    DataItemOffsets equation(dict, true);
    equation.Select(meter);
    EXPECT_TRUE(equation.Fields()[0].inUse);
    EXPECT_EQ(equation.Fields()[0].label, "Arm #: (1 - 6)");
    EXPECT_TRUE(equation.Fields()[1].inUse);
}

// `Accept` checks the fields left to right and reports the first failure with its field index. "7"
// fails the arm before the meter is looked at. A minus sign counts as an invalid character. A
// 14-digit number is reported as too large rather than wrapping.
TEST_F(DataItemOffsetsTest, TypedOffsetsAreCheckedInOrder) {
    const ColumnInfo* meter = Column("meter_config");
    ASSERT_NE(meter, nullptr);
    DataItemOffsets offsets(dict, true);
    offsets.Select(meter);
    struct Case {
        std::string o1, o2;
        int field;
        std::string message;
    };
    const Case cases[] = {
        {"7", "1", 0, "Invalid value entered for Arm #:\nValue too large."},
        {"1", "7", 1, "Invalid value entered for Meter #:\nValue too large."},
        {"1", "2x", 1, "Invalid value entered for Meter #:\nInvalid character detected."},
        {"-1", "1", 0, "Invalid value entered for Arm #:\nInvalid character detected."},
        {"0", "1", 0, "Please enter an integer between 1 and 6."},
        {"1", "", 1, "Please enter an integer."},
        {"99999999999999", "1", 0, "Invalid value entered for Arm #:\nValue too large."},
    };
    for (const Case& c : cases) {
        // The third field is "0" because meter_config has no product field.
        const auto out = offsets.Accept({c.o1, c.o2, "0"});
        EXPECT_EQ(out.message, c.message) << c.o1 << "/" << c.o2;
        EXPECT_EQ(out.field, c.field) << c.o1 << "/" << c.o2;
    }
}

// For all 36 arm/meter pairs, the row from `Accept` must equal the dictionary's flat record index
// for {0, arm, m}. `Preset` of that row must then restore the same texts. A fresh object is used
// so that `Preset` starts from unedited fields.
TEST_F(DataItemOffsetsTest, RecordNumberAndPresetAreInverses) {
    const ColumnInfo* meter = Column("meter_config");
    ASSERT_NE(meter, nullptr);
    DataItemOffsets offsets(dict, true);
    offsets.Select(meter);
    // Every instance, including the last meter of an arm, comes back as typed.
    for (int arm = 1; arm <= 6; ++arm) {
        for (int m = 1; m <= 6; ++m) {
            const auto out = offsets.Accept({std::to_string(arm), std::to_string(m), "0"});
            ASSERT_TRUE(out.message.empty()) << out.message;
            EXPECT_EQ(out.row, dict.GetFlatRecordIndex("meter_config", 2, {0, arm, m}));
            DataItemOffsets back(dict, true);
            back.Select(meter);
            back.Preset(out.row, 1);
            EXPECT_EQ(back.Fields()[0].text, std::to_string(arm)) << "row " << out.row;
            EXPECT_EQ(back.Fields()[1].text, std::to_string(m)) << "row " << out.row;
        }
    }
    // Without the arm field the meter within its arm is shown.
    DataItemOffsets report(dict, false);
    report.Select(meter);
    // Row 6 + 3 = 9 shows meter "3", the meter number within its arm. Typing meter 3 back without
    // an arm yields row 3, so the report dialog cannot return to row 9.
    report.Preset(6 + 3, 1);
    EXPECT_EQ(report.Fields()[1].text, "3");
    EXPECT_EQ(report.Accept({"0", "3", "0"}).row, 3);
}

// batch_product_data uses field 2 for the product. `Preset(2, 3)` fills row 2 and product 3, and
// `Accept` returns them as separate `row` and `product` values.
TEST_F(DataItemOffsetsTest, BatchProductsCarryTheProductInTheThirdField) {
    const ColumnInfo* batch = Column("batch_product_data");
    ASSERT_NE(batch, nullptr) << "the built template has no report column in batch_product_data";
    DataItemOffsets offsets(dict, false);
    offsets.Select(batch);
    const auto& f = offsets.Fields();
    EXPECT_TRUE(f[2].inUse);
    EXPECT_FALSE(f[0].shown);
    offsets.Preset(2, 3);
    EXPECT_EQ(f[1].text, "2");
    EXPECT_EQ(f[2].text, "3");
    const auto out = offsets.Accept({"0", "2", "3"});
    ASSERT_TRUE(out.message.empty()) << out.message;
    EXPECT_EQ(out.row, 2);
    EXPECT_EQ(out.product, 3);
}

// The first single-row column in the choice needs no offsets: every field is hidden, field 1 still
// reads "1", and `Accept` yields row 1.
TEST_F(DataItemOffsetsTest, ColumnsWithoutInstancesNeedNoOffsets) {
    const ColumnInfo* single = nullptr;
    for (const auto& columns : choice.columns)
        for (const ColumnInfo* c : columns)
            if (!single && c->maxRows == 1) single = c;
    ASSERT_NE(single, nullptr);
    DataItemOffsets offsets(dict, false);
    offsets.Select(single);
    for (const OffsetField& f : offsets.Fields()) EXPECT_FALSE(f.shown);
    EXPECT_EQ(offsets.Fields()[1].text, "1");
    const auto out = offsets.Accept({"0", "1", "0"});
    EXPECT_TRUE(out.message.empty());
    EXPECT_EQ(out.row, 1);

    // With no column selected, `Accept` still returns row 1.
    offsets.Select(nullptr);
    EXPECT_EQ(offsets.Accept({"0", "1", "0"}).row, 1);
}

}  // namespace
}  // namespace ferrolyn
