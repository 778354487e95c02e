// The report editor's placement, format, preview, advanced and page-option
// rules.
#include <gtest/gtest.h>

#include <cstdio>

#include "BuiltTemplate.h"

#include "model/Dictionary.h"
#include "reports/ReportEditRules.h"

namespace ferrolyn {
namespace {

// The search is linear over every column table. The pointer it returns refers into the
// dictionary's own column storage, so it lives only as long as `dict`; nullptr means no such
// column.
const ColumnInfo* FindColumn(const Dictionary& dict, const std::string& table, const std::string& column) {
    for (size_t t = 0; t < dict.ColumnTables().size(); ++t)
        for (const ColumnInfo& c : dict.TableColumns(t))
            if (c.tableName == table && c.columnName == column) return &c;
    return nullptr;
}

// The page size and page count are set before `UpdateExtent`, and only then are items inserted.
// The default page is 80 columns by 60 lines on one page.
ReportLayout LayoutWith(std::initializer_list<CacheItem> items, ReportSize page = {80, 60}, int pages = 1) {
    ReportLayout layout;
    layout.PageSize(page.columns, page.lines);
    layout.Pages(pages);
    layout.UpdateExtent();
    // Only line, column and caption are copied into the new item; any other field of the passed
    // `CacheItem` is not carried over.
    for (const CacheItem& i : items) layout.InsertItemSorted(std::make_unique<CacheItem>(i.line, i.column, i.caption));
    return layout;
}

TEST(ReportFormatCheck, CodesByTypeAndFormat) {
    struct Case {
        const char* type;
        const char* format;
        int kind;
        int code;
    };
    // The cases group by code. Well-formed formats give 0. A conversion that does not fit the data
    // type gives 5. A missing leading '%' or a '*' gives 1. The 15-character format gives 2. "%%"
    // and "%8.2" give 3. "%.2f" and "%lld" give 6. A width or precision of 81 gives 7, while 80 is
    // accepted. Kind 2 lets a DATE take "%d"; kind 1 makes "%d" on TEXT a mismatch.
    const Case cases[] = {
        {"FLOAT", "%8.2f", 0, 0},
        {"FLOAT", "%8.2d", 0, 5},
        {"FLOAT", "8.2f", 0, 1},
        {"FLOAT", "%*d", 0, 1},
        {"FLOAT", "%8.2f  abcdefgh", 0, 2},  // 15 characters
        {"FLOAT", "%%", 0, 3},
        {"FLOAT", "%.2f", 0, 6},
        {"FLOAT", "%lld", 0, 6},
        {"FLOAT", "%81f", 0, 7},
        {"FLOAT", "%8.81f", 0, 7},
        {"FLOAT", "%80.80f", 0, 0},
        {"FLOAT", "%-8.1e", 0, 0},
        {"FLOAT", "% 8.1G", 0, 0},
        {"TEXT", "%-10s", 0, 0},
        {"TEXT", "%d", 1, 5},
        {"INTEGER", "%ld", 0, 0},
        {"INTEGER", "%5X", 0, 0},
        {"INTEGER", "%5f", 0, 5},
        {"INTEGER", "%l", 0, 5},  // modifier at the end: no conversion
        {"DATE", "%s", 0, 0},
        {"DATE", "%d", 2, 0},
        {"IPv4", "%f", 0, 0},
        {"FLOAT", "%8.2", 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckReportFormat(c.type, c.format, c.kind), c.code) << c.type << " " << c.format;
}

TEST(ReportFormatCheck, ValidationNamesTheFault) {
    ColumnInfo number;
    number.dataType = "FLOAT";
    EXPECT_EQ(ValidateReportFormat(0, &number, "%8.2f"), "");
    // Code 5 maps to the type-mismatch text.
    EXPECT_EQ(ValidateReportFormat(0, &number, "%8.2d"),
              "Invalid Format String - Type specifier does not match item data type");
    // A description prints text whatever the column holds.
    EXPECT_EQ(ValidateReportFormat(1, &number, "%-20s"), "");
    ColumnInfo enumerated = number;
    enumerated.dataType = "INTEGER";
    enumerated.enumerationGroup = 3;
    enumerated.maximum = 2;
    enumerated.enumTexts = {"Off", "On"};
    // An enumerated integer column accepts "%s".
    EXPECT_EQ(ValidateReportFormat(0, &enumerated, "%s"), "");
    // A null column passes any format.
    EXPECT_EQ(ValidateReportFormat(0, nullptr, "anything"), "");
}

TEST(ReportPlacement, FreeOverlapAndOutside) {
    ReportLayout layout = LayoutWith({CacheItem(3, 10, "ABCDE")});
    struct Case {
        int line, column, width, result;
    };
    const Case cases[] = {
        {0, 76, 6, kPlaceOutside}, {0, 74, 6, kPlaceFree},    {0, 75, 5, kPlaceFree},
        {3, 12, 2, kPlaceOverlap}, {3, 6, 4, kPlaceFree},     {3, 6, 5, kPlaceOverlap},
        {3, 15, 3, kPlaceFree},    {-1, 0, 1, kPlaceOutside}, {0, -1, 1, kPlaceOutside},
        {60, 0, 1, kPlaceOutside}, {59, 0, 1, kPlaceFree},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanPlaceItem(layout, nullptr, c.line, c.column, c.width), c.result) << c.line << "," << c.column;
    // An item never overlaps itself, so it may move a cell along.
    const CacheItem* self = layout.Items().front().get();
    // The item itself is excluded from the overlap test, so columns 11 to 15 are free even though
    // they cover its current cells.
    EXPECT_EQ(CanPlaceItem(layout, self, 3, 11, 5), kPlaceFree);
}

TEST(ReportPlacement, ItemDialogTexts) {
    ReportLayout layout = LayoutWith({CacheItem(0, 0, "ABCDE")});
    EXPECT_EQ(CheckItemPlace(layout, nullptr, 1, 75, 10),
              "Placing a report item at this position would exceed the column bounds. Please choose a different "
              "line and/or column.");
    EXPECT_EQ(CheckItemPlace(layout, nullptr, 1, 3, 2),
              "Placing a report item at this position would cause overlap with an existing item. Please choose a "
              "different line and/or column.");
    EXPECT_EQ(CheckItemPlace(layout, nullptr, 0, 3, 2),
              "Cannot have a non-positive line/column - choose another line or column");
    // Lines below the first page are on the report, whatever a window shows.
    ReportLayout pages = LayoutWith({}, {80, 60}, 3);
    EXPECT_EQ(CheckItemPlace(pages, nullptr, 151, 1, 8), "");
}

TEST(ReportPreview, TextAndMissingColumns) {
    ItemPreview p;
    p.kind = kReportText;
    p.registerId = 77;
    p.format = "%8.2f";
    p.caption = "Hello";
    // For a text item, `Update` drops the register and caption and forces "%s", whatever was set
    // before.
    p.Update(true);
    EXPECT_EQ(p.registerId, 0u);
    EXPECT_EQ(p.format, "%s");
    EXPECT_EQ(p.caption, "");
    EXPECT_EQ(p.registerName, "");

    p.kind = kReportDataValue;
    p.Update(false);
    EXPECT_EQ(p.registerName, "<none>");
    EXPECT_EQ(p.caption, "<none>");
    EXPECT_EQ(p.format, "");
}

TEST(ReportPreview, NumberColumnsGetTheirPrintFormat) {
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    const ColumnInfo* gv = FindColumn(dict, "batch_data", "batch_gv");
    ASSERT_NE(gv, nullptr);
    ItemPreview p;
    p.kind = kReportDataValue;
    p.column = gv;
    // Register `paramId + 2` selects the third row. On a multi-row column the register name gains
    // " (2)".
    p.registerId = gv->paramId + 2;
    p.Update(true);
    EXPECT_EQ(p.format, "%8.1f");
    // The column's maximum through that format (the template's F8/1 column
    // tops out at 9999999).
    char expected[64];
    // The caption is the column maximum printed through the default format, so the same `snprintf`
    // call builds the expected text.
    std::snprintf(expected, sizeof expected, "%8.1f", static_cast<double>(gv->maximum));
    EXPECT_EQ(p.caption, expected);
    EXPECT_EQ(p.registerName, gv->displayName + (gv->maxRows > 1 ? " (2)" : ""));

    // A valid format of the user's survives a later refresh; a bad one is
    // replaced.
    p.alternateFormat = "%10.3f";
    // "%10.3f" passes the FLOAT check and stays as the format.
    p.Update(false);
    EXPECT_EQ(p.format, "%10.3f");
    p.alternateFormat = "%10d";
    // "%10d" fails the check, so the default format returns and the alternate format is cleared.
    p.Update(false);
    EXPECT_EQ(p.format, "%8.1f");
    EXPECT_EQ(p.alternateFormat, "");

    p.kind = kReportDescription;
    // A description prints the column's display name through "%s".
    p.Update(true);
    EXPECT_EQ(p.format, "%s");
    EXPECT_EQ(p.caption, gv->displayName);
}

TEST(ReportPreview, RegistersOfBatchProducts) {
    ColumnInfo c;
    c.tableName = "batch_product_data";
    c.paramId = 0x40500000;
    // batch_product_data registers step 16 per row plus the product: row 3, product 2 gives
    // `paramId + 50`. `InstanceOf` splits that number back into row and product.
    EXPECT_EQ(RegisterOf(c, 3, 2), 0x40500000u + 3 * 16 + 2);
    EXPECT_EQ(InstanceOf(c, RegisterOf(c, 3, 2)).row, 3);
    EXPECT_EQ(InstanceOf(c, RegisterOf(c, 3, 2)).product, 2);
    c.tableName = "meter_config";
    // Other tables add only the row, so the product argument is dropped and `InstanceOf` gives row
    // 9.
    EXPECT_EQ(RegisterOf(c, 9, 2), 0x40500000u + 9);
    EXPECT_EQ(InstanceOf(c, 0x40500000u + 9).row, 9);
}

TEST(ReportAdvancedOptions, ChecksInOrder) {
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    const ColumnInfo* gv = FindColumn(dict, "batch_data", "batch_gv");
    ASSERT_NE(gv, nullptr);
    const ColumnInfo* productRef = nullptr;
    const ColumnInfo* textRef = nullptr;
    const ColumnInfo* intRef = nullptr;
    // The loop keeps the first product_config column, the first TEXT column and the first
    // non-enumerated INTEGER column as reference candidates.
    for (size_t t = 0; t < dict.ColumnTables().size(); ++t)
        for (const ColumnInfo& c : dict.TableColumns(t)) {
            if (!productRef && c.tableName == "product_config") productRef = &c;
            if (!textRef && c.dataType == "TEXT") textRef = &c;
            if (!intRef && c.dataType == "INTEGER" && c.enumerationGroup == 0) intRef = &c;
        }
    ASSERT_NE(productRef, nullptr);
    ASSERT_NE(textRef, nullptr);
    ASSERT_NE(intRef, nullptr);

    // With the flag clear, each function number is checked against the data and reference columns.
    // Function 4 wants a batch offset, which the product_config reference does not supply.
    // Function 8 wants a recipe offset. Function 2 needs a reference, while function 3 does
    // without one. Function 1 needs a data column.
    EXPECT_EQ(CheckAdvancedOptions(false, 4, gv, productRef),
              "Function selected requires a register that has a batch offset");
    EXPECT_EQ(CheckAdvancedOptions(false, 6, gv, productRef), "");
    EXPECT_EQ(CheckAdvancedOptions(false, 3, gv, nullptr), "");
    EXPECT_EQ(CheckAdvancedOptions(false, 2, gv, nullptr), "Function selected requires a valid reference register");
    EXPECT_EQ(CheckAdvancedOptions(false, 1, nullptr, intRef),
              "Function selected only valid for database data type items");
    EXPECT_EQ(CheckAdvancedOptions(false, 8, gv, productRef),
              "Function selected requires a register that has a recipe offset");
    // With the flag set, a reference is required first, then a data column, then an integral
    // reference type.
    EXPECT_EQ(CheckAdvancedOptions(true, 0, gv, nullptr),
              "Must select a valid reference parameter (or clear \"Use refererence Register's value...\" checkbox)");
    EXPECT_EQ(CheckAdvancedOptions(true, 0, nullptr, intRef),
              "Must select a valid data parameter in the 'Edit Item' Dialog");
    EXPECT_EQ(CheckAdvancedOptions(true, 0, gv, textRef),
              "reference Parameter must be an integral type to use the value as an offset");
    ColumnInfo single = *gv;
    single.maxRows = 1;
    // A single-row data column cannot take an offset even with an integral reference;
    // `OffsetAllowed` also refuses a TEXT reference.
    EXPECT_EQ(CheckAdvancedOptions(true, 0, &single, intRef), "Cannot use an offset for this report item");
    EXPECT_FALSE(OffsetAllowed(&single, intRef));
    EXPECT_FALSE(OffsetAllowed(gv, textRef));
}

TEST(ReportOptionsRules, PageSizeAndFit) {
    ReportLayout layout = LayoutWith({CacheItem(149, 35, "ABCDEFGHIJ")}, {80, 60}, 3);
    struct Case {
        const char* columns;
        const char* lines;
        const char* pages;
        int invalid;
        bool noFit;
    };
    const Case cases[] = {
        {"8O", "60", "3", ReportOptionsCheck::kColumns, false},
        {"80", "", "3", ReportOptionsCheck::kLines, false},
        {"0", "60", "3", ReportOptionsCheck::kColumns, false},
        {"256", "60", "3", ReportOptionsCheck::kColumns, false},
        {"80", "256", "3", ReportOptionsCheck::kLines, false},
        {"80", "60", "0", ReportOptionsCheck::kPages, false},
        {"80", "255", "129", ReportOptionsCheck::kPages, false},  // beyond the controller's last line
        {"40", "60", "3", ReportOptionsCheck::kNone, true},
        {"80", "60", "2", ReportOptionsCheck::kNone, true},
        {"45", "60", "3", ReportOptionsCheck::kNone, false},
        {"255", "255", "128", ReportOptionsCheck::kNone, false},
    };
    for (const Case& c : cases) {
        const ReportOptionsCheck r = CheckReportOptions(layout, c.columns, c.lines, c.pages);
        EXPECT_EQ(r.invalidField, c.invalid) << c.columns << "x" << c.lines << "x" << c.pages;
        EXPECT_EQ(r.message, c.noFit ? kOptionsNoFitText : "") << c.columns << "x" << c.lines << "x" << c.pages;
    }
    // A passing check also carries the parsed page size and page count.
    const ReportOptionsCheck ok = CheckReportOptions(layout, "80", "60", "3");
    EXPECT_TRUE(ok.ok());
    EXPECT_EQ(ok.pageSize, (ReportSize{80, 60}));
    EXPECT_EQ(ok.pages, 3);
}

}  // namespace
}  // namespace ferrolyn
