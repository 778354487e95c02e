// The parameter record of the controller's report and equation files.
#include <gtest/gtest.h>

#include "BuiltTemplate.h"

#include <cstring>

#include "model/DbInfo.h"
#include "model/Dictionary.h"

namespace ferrolyn {
namespace {

TEST(DbInfo, PacksNamesZeroFilledThenTheThreeNumbers) {
    DbInfoBytes bytes;
    bytes.fill(0xAA);
    ASSERT_TRUE(PackDbInfo({"system_config", "ref_temperature", 1, 2, 3}, bytes));
    EXPECT_EQ(std::memcmp(bytes.data(), "system_config", 13), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 50, "ref_temperature", 15), 0);
    for (size_t i = 13; i < 50; ++i) ASSERT_EQ(bytes[i], 0) << i;
    for (size_t i = 65; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[100], 1);
    EXPECT_EQ(bytes[101], 2);
    EXPECT_EQ(bytes[102], 3);

    DbInfo back;
    ASSERT_TRUE(UnpackDbInfo(bytes.data(), back));
    EXPECT_EQ(back, (DbInfo{"system_config", "ref_temperature", 1, 2, 3}));
}

TEST(DbInfo, NamesMustKeepTheirTerminatingZero) {
    DbInfoBytes bytes{};
    EXPECT_TRUE(PackDbInfo({std::string(49, 't'), std::string(49, 'c'), 0, 0, 0}, bytes));
    EXPECT_TRUE(PackDbInfo({"", "", 0, 0, 0}, bytes));

    bytes.fill(0x55);
    EXPECT_FALSE(PackDbInfo({std::string(50, 't'), "c", 0, 0, 0}, bytes));
    EXPECT_FALSE(PackDbInfo({"t", std::string(50, 'c'), 0, 0, 0}, bytes));
    EXPECT_EQ(bytes[0], 0x55) << "a refused record leaves the buffer alone";

    // Reading: a full field without a zero is refused, whatever follows.
    DbInfoBytes raw{};
    std::memset(raw.data(), 'x', 50);
    DbInfo out{"keep", "me", 9, 9, 9};
    std::string reason;
    EXPECT_FALSE(UnpackDbInfo(raw.data(), out, &reason));
    EXPECT_NE(reason.find("table"), std::string::npos);
    EXPECT_EQ(out.table, "keep");
    raw[10] = 0;
    std::memset(raw.data() + 50, 'y', 50);
    EXPECT_FALSE(UnpackDbInfo(raw.data(), out, &reason));
    EXPECT_NE(reason.find("column"), std::string::npos);
    raw[99] = 0;
    ASSERT_TRUE(UnpackDbInfo(raw.data(), out, &reason));
    EXPECT_EQ(out.table, std::string(10, 'x'));
    EXPECT_EQ(out.column, std::string(49, 'y'));
}

TEST(DbInfo, MergesIntoTheParamIdOfTheBuiltTemplate) {
    const Dictionary& dict = test::BuiltTemplate::Dict();
    struct Case {
        DbInfo info;
        int indexOffset;
        uint32_t id;
    };
    const Case cases[] = {
        // The class bits are the parameter's type (5 real, 3 integer).
        // One dimension: the index is the row.
        {{"system_config", "ref_temperature", 1, 0, 0}, 0, 0x50217001},
        {{"system_status", "sys_next_transaction", 1, 0, 0}, 0, 0x32E09001},
        // Two dimensions, index counted from 1 ...
        {{"batch_data", "batch_gv", 1, 2, 0}, 0, 0x52103002},
        {{"batch_data", "batch_gv", 2, 10, 0}, 0, 0x52103014},
        {{"product_live_data", "prd_batch_gv", 1, 1, 0}, 0, 0x52404001},
        // ... or from 0 with the writer's offset.
        {{"batch_data", "batch_recipe", 0, 2, 0}, 1, 0x32100002},
        // batch_product_data: arm 2 product 3 is row 9, batch 4 below it.
        {{"batch_product_data", "bp_gv", 2, 3, 4}, 0, 0x52301094},
        // Unknown names and instances a ParamId cannot hold give 0.
        {{"system_config", "no_such_column", 1, 0, 0}, 0, 0},
        {{"no_such_table", "ref_temperature", 1, 0, 0}, 0, 0},
        {{"recipe_inj_config", "inj_no", 255, 44, 0}, 0, 0},
        {{"batch_product_data", "bp_gv", 2, 3, 16}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info.table + "." + c.info.column + " " + std::to_string(c.info.index) + "/" +
                     std::to_string(c.info.subIndex) + "/" + std::to_string(c.info.product));
        EXPECT_EQ(MergeDbInfo(c.info, dict, c.indexOffset), c.id);
    }
}

}  // namespace
}  // namespace ferrolyn
