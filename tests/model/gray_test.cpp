/*
 * Checks GrayEncode and GrayDecode against known pairs and as inverses of each other over the
 * whole 16-bit range.
 */
#include "model/gray.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Gray, KnownWords) {
    struct Case {
        uint16_t binary, gray;
    };
    const Case cases[] = {
        {0, 0},       {1, 1},         {2, 3},           {3, 2},        {4, 6},           {76, 0x6A},
        {435, 0x16A}, {32768, 49152}, {0xFFFF, 0x8000}, {4095, 0x800}, {0x5555, 0x7FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary);
        EXPECT_EQ(GrayEncode(c.binary), c.gray);
        EXPECT_EQ(GrayDecode(c.gray), c.binary);
    }
}

TEST(Gray, EveryWordRoundTrips) {
    // The counter is 32 bits wide because a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would not end.
    for (uint32_t x = 0; x <= 0xFFFF; ++x) {
        const auto value = static_cast<uint16_t>(x);
        ASSERT_EQ(GrayDecode(GrayEncode(value)), value) << x;
        ASSERT_EQ(GrayEncode(GrayDecode(value)), value) << x;
    }
}

}  // namespace
