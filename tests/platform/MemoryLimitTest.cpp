/*
 * Checks that AddressSpaceShortfall returns an empty text for no limit or a limit at or above
 * kMinAddressSpaceBytes, and a message otherwise. 250000 KiB is 256000000 bytes, which the message
 * shows as 244 MB.
 */
#include <gtest/gtest.h>

#include "platform/MemoryLimit.h"

namespace ferrolyn {
namespace {

TEST(MemoryLimit, OnlyALimitBelowWhatAStartNeedsIsAShortfall) {
    EXPECT_EQ(AddressSpaceShortfall(std::nullopt), "");
    EXPECT_EQ(AddressSpaceShortfall(kMinAddressSpaceBytes), "");
    EXPECT_EQ(AddressSpaceShortfall(uint64_t{4} << 30), "");
    // ulimit -v 250000 (kilobytes).
    EXPECT_EQ(AddressSpaceShortfall(uint64_t{250000} * 1024),
              "Ferrolyn cannot start in the memory it is given: its address space is limited to 244 MB (ulimit -v), "
              "and it needs 512 MB.");
    // One byte below the minimum is already too little.
    EXPECT_NE(AddressSpaceShortfall(kMinAddressSpaceBytes - 1), "");
}

}  // namespace
}  // namespace ferrolyn
