/*
 * Checks the grid map, which gives for each position index the number of the grid step it lies in,
 * and the searches that turn a step back into positions. Build writes both counts into the global
 * Program without checking them and then rebuilds the map, so the searches must come after it. Map
 * indexes count from 0, while steps and the positions returned count from 1. The later tests feed
 * in grids finer than the positions and counts no valid program has.
 */
#include "model/grid.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class GridTest : public testing::Test {
  protected:
    void SetUp() override { InitialiseProgram(); }

    void Build(uint16_t positions, uint16_t gridSize) {
        Program.PositionCount = positions;
        Program.GridSize = gridSize;
        RebuildGridMap();
    }
};

TEST(RoundToPosition, HalvesRoundDownNegativesTruncate) {
    struct Case {
        float x;
        int16_t expected;
    };
    // 11.377778 is 4096 / 360, the start of step 2. An exact half goes down, so 2.5 gives 2 and
    // 2.51 gives 3.
    const Case cases[] = {{2.5f, 2},  {2.51f, 3}, {11.377778f, 11}, {-1.7f, -1},    {0.0f, 0},
                          {0.49f, 0}, {0.5f, 0},  {0.5001f, 1},     {4096.f, 4096}, {-0.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RoundToPosition(c.x), c.expected);
    }
}

// Steps as first and last position counted from 1, read straight off the map.
TEST_F(GridTest, StepsOfKnownGrids) {
    struct Case {
        uint16_t positions, gridSize, step, first, last;
    };
    const Case cases[] = {
        {4096, 360, 1, 1, 11},
        {4096, 360, 2, 12, 23},
        {4096, 360, 360, 4086, 4096},
        {4096, 1000, 1, 1, 4},
        {4096, 1000, 2, 5, 8},
        {4096, 1000, 1000, 4093, 4096},
        // The 32-bit float running sum: a sum in double would start step 475 at 1943.
        {4096, 1000, 475, 1942, 1946},
        {1000, 360, 1, 1, 3},
        {1000, 360, 2, 4, 6},
        {1000, 360, 3, 7, 8},
        {1000, 360, 4, 9, 11},
        {4096, 4096, 1, 1, 1},
        {4096, 4096, 4096, 4096, 4096},
        {360, 360, 200, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.positions << "/" << c.gridSize << " step " << c.step);
        Build(c.positions, c.gridSize);
        EXPECT_EQ(FirstPositionOfStep(c.step), c.first);
        EXPECT_EQ(LastPositionOfStep(c.step), c.last);
        EXPECT_EQ(GridMap[c.first - 1], c.step);
        EXPECT_EQ(GridMap[c.last - 1], c.step);
    }
}

TEST_F(GridTest, MapCoversTwoRevolutions) {
    Build(4096, 360);
    EXPECT_FLOAT_EQ(GridRatio, 4096.0f / 360.0f);
    // The second revolution goes on counting instead of starting again at 1, so its first index
    // holds step 360 + 1.
    EXPECT_EQ(GridMap[4096], 361);
    EXPECT_EQ(GridMap[8191], 720);
    for (std::size_t i = 1; i < 8192; ++i) {
        ASSERT_LE(GridMap[i - 1], GridMap[i]) << i;
    }
}

TEST_F(GridTest, IdentityWhenGridSizeIsPositionCount) {
    for (uint16_t n : {1, 360, 1000, 4096}) {
        Build(n, n);
        for (std::size_t i = 0; i < 2u * n; ++i) {
            ASSERT_EQ(GridMap[i], i + 1) << n << " @" << i;
            ASSERT_FLOAT_EQ(GridStartTable[i], static_cast<float>(i)) << n << " @" << i;
        }
    }
}

TEST_F(GridTest, FinerGridThanPositionsSkipsSteps) {
    Build(360, 4096);
    // The ratio is 360 / 4096 = 0.088, so steps 1 to 6 start at or below 0.44 and round to index
    // 0, where the last of them stays. Step 7 starts at 0.53 and rounds to index 1, which ends up
    // with step 18.
    EXPECT_EQ(GridMap[0], 6);
    EXPECT_EQ(GridMap[1], 18);
    EXPECT_EQ(GridMap[2], 29);
    EXPECT_EQ(GridMap[3], 40);
    // Step 1 carries no position: callers use the typed value as a position.
    EXPECT_EQ(FirstPositionOfStep(1), 1);
    EXPECT_EQ(FirstPositionOfStep(6), 1);
    // Step 7 was overwritten at index 1, so the step number itself comes back.
    EXPECT_EQ(FirstPositionOfStep(7), 7);
}

TEST_F(GridTest, StartTableHoldsOneValuePerStep) {
    Build(4096, 360);
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_FLOAT_EQ(GridStartTable[i], 0.0f);
    }
    // The table keeps the start of the step before rounding, repeated for its positions: step 2
    // covers indexes 11 to 22 and step 3 begins at 23.
    EXPECT_FLOAT_EQ(GridStartTable[11], GridRatio);
    EXPECT_FLOAT_EQ(GridStartTable[22], GridRatio);
    EXPECT_FLOAT_EQ(GridStartTable[23], GridRatio + GridRatio);
}

// A record from outside (a read-back) can carry any counts: the map stays inside its tables,
// every index of it is written, and its steps never run backwards.
TEST_F(GridTest, AnyRecordGivesASoundMap) {
    struct Case {
        uint16_t positions, gridSize;
        uint16_t lastStep;  // GridMap at the map's last index
    };
    // Step numbers stop at 65535 instead of wrapping: two revolutions of 35328 steps would reach
    // 70656. With 9000 positions and 7 steps, step 7 starts at 7714 and step 8 would start at
    // 9000, beyond the map.
    const Case cases[] = {
        {4096, 35328, 65535}, {4096, 65535, 65535}, {1, 65535, 65535},
        {4096, 8192, 16384},  {65535, 1, 1},        {40000, 1, 1},
        {9000, 7, 7},         {4096, 0, 2},         {4096, 4096, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.positions << "/" << c.gridSize);
        // An index the rebuild left out would keep this 0 and fail the checks for a first step of
        // at least 1 and a rising order.
        GridMap.fill(0);
        Build(c.positions, c.gridSize);
        const std::size_t length = std::min<std::size_t>(2u * c.positions, GridMapSize);
        ASSERT_GE(GridMap[0], 1);
        for (std::size_t i = 1; i < length; ++i) {
            ASSERT_LE(GridMap[i - 1], GridMap[i]) << i;
        }
        EXPECT_EQ(GridMap[length - 1], c.lastStep);
        // The searches stop at the map's end however large PositionCount is.
        const std::size_t lastSearched = std::min<std::size_t>(c.positions, GridMapSize - 1);
        const uint16_t step = GridMap[lastSearched];
        const auto first = std::find(GridMap.begin(), GridMap.end(), step) - GridMap.begin();
        EXPECT_EQ(FirstPositionOfStep(step), first + 1);
        EXPECT_EQ(LastPositionOfStep(65535), 65535);
    }
}

TEST_F(GridTest, EmptyRecordLeavesTheMapAlone) {
    Build(360, 360);
    const auto map = GridMap;
    Build(0, 360);
    EXPECT_EQ(GridMap, map);
    EXPECT_EQ(FirstPositionOfStep(1), 1);
    EXPECT_EQ(LastPositionOfStep(1), 1);
}

}  // namespace
