#include "resources/strings.h"

#include <gtest/gtest.h>

TEST(StringTable, UnknownNumberGivesEmptyText) {
    EXPECT_TRUE(StringText(0).empty());
    EXPECT_TRUE(StringText(-1).empty());
    EXPECT_TRUE(StringText(100000).empty());
}
