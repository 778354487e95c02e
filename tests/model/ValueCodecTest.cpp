#include <gtest/gtest.h>

#include "model/ValueCodec.h"

namespace ferrolyn {
namespace {

TEST(ValueCodecTest, StoredAddressesFormatHighByteFirst) {
    const struct {
        uint32_t stored;
        const char* text;
    } cases[] = {
        {0, "0.0.0.0"},
        {0xC0A80001u, "192.168.0.1"},
        {0x7F0000ACu, "127.0.0.172"},
        {0xFFFFFFFFu, "255.255.255.255"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatIPv4(c.stored), c.text);
        // The dialog's parser reads back what was shown.
        const auto parsed = ParseIPv4(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(FormatIPv4(*parsed), c.text);
    }
}

}  // namespace
}  // namespace ferrolyn
