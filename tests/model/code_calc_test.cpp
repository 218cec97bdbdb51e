/*
 * Runs CalculateCode on the global Program and checks the words it writes into TrackTable, its
 * refusals, and what it leaves of the grid and undo state. The fixture resets the record and then
 * rebuilds the grid map, because the tests change both and the map follows from the record. A
 * calculation divides the revolution into as many steps as the resolution says and ORs a word per
 * step onto the table, so cases sharing a test refill the table first. The last two tests check
 * how typed texts become settings and how kept settings become field values.
 */
#include "model/code_calc.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "model/gray.h"
#include "model/grid.h"
#include "model/program.h"

namespace {

class CodeCalcTest : public testing::Test {
  protected:
    void SetUp() override {
        InitialiseProgram();
        RebuildGridMap();
    }

    // Type and resolution come first here, although the settings begin with the start track. Width
    // 0 means that the code fills the whole step instead of a band.
    static CodeCheck Run(CodeType type, uint16_t resolution, uint16_t startTrackIndex = 0,
                         uint16_t width = 0, PulsePlacement placement = PulsePlacement::Left) {
        return CalculateCode({startTrackIndex, resolution, width}, type, placement);
    }

    // Every index of [first, last] holds word, and the indexes just outside do not.
    static void ExpectRun(std::size_t first, std::size_t last, uint16_t word) {
        // A failing ASSERT leaves this helper but not the calling test, which goes on with its
        // next check.
        for (std::size_t i = first; i <= last; ++i) {
            ASSERT_EQ(Program.TrackTable[i], word) << "index " << i;
        }
        if (first > 0) {
            EXPECT_NE(Program.TrackTable[first - 1], word) << "index " << first - 1;
        }
        // The limit is PositionCount and not the table size, so a run that ends a shorter
        // revolution has no neighbour to check.
        if (last + 1 < Program.PositionCount) {
            EXPECT_NE(Program.TrackTable[last + 1], word) << "index " << last + 1;
        }
    }
};

TEST_F(CodeCalcTest, FullResolutionGrayIsGrayOfTheIndex) {
    ASSERT_EQ(Run(CodeType::Gray, 4096), CodeCheck::Ok);
    EXPECT_EQ(Program.TrackTable[0], 0);
    EXPECT_EQ(Program.TrackTable[1], 0x1);
    EXPECT_EQ(Program.TrackTable[2], 0x3);
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        ASSERT_EQ(Program.TrackTable[i], GrayEncode(static_cast<uint16_t>(i))) << i;
    }
}

// Steps of 4096 positions by the grid for R steps, as indexes from 0.
TEST_F(CodeCalcTest, WordsOfEachCodeType) {
    // first and last follow from rounding (step - 1) * 4096 / R: for R = 360 step 2 starts at
    // 11.38 and step 3 at 22.76, so step 2 is 11 to 22.
    struct Case {
        CodeType type;
        uint16_t resolution;
        std::size_t first, last;
        uint16_t word;
    };
    // Gray takes R consecutive numbers from the middle of the next power of two: R = 360 leaves
    // 512 - 360 = 152 over, so step 1 encodes 76 and step 360 encodes 435. Their words 0x6A and
    // 0x16A differ in one bit, so the change from the last step back to the first is a single-bit
    // one too. Binary and BCD count steps from 1, so step 123 of 1000 holds 0x0123.
    const Case cases[] = {
        {CodeType::Gray, 360, 0, 10, 0x6A},
        {CodeType::Gray, 360, 11, 22, GrayEncode(77)},
        {CodeType::Gray, 360, 4085, 4095, 0x16A},
        {CodeType::Gray, 1024, 0, 3, 0},
        {CodeType::Gray, 1024, 4, 7, 1},
        {CodeType::Gray, 1024, 4092, 4095, GrayEncode(1023)},
        {CodeType::Gray, 2, 0, 2047, 0},
        {CodeType::Gray, 2, 2048, 4095, 1},
        {CodeType::Gray, 6, 0, 682, GrayEncode(1)},
        {CodeType::Gray, 6, 3413, 4095, GrayEncode(6)},
        {CodeType::Binary, 4, 0, 1023, 1},
        {CodeType::Binary, 4, 1024, 2047, 2},
        {CodeType::Binary, 4, 2048, 3071, 3},
        {CodeType::Binary, 4, 3072, 4095, 4},
        {CodeType::Binary, 4096, 4095, 4095, 4096},
        {CodeType::Bcd, 1000, 0, 3, 0x0001},
        {CodeType::Bcd, 1000, 37, 40, 0x0010},
        {CodeType::Bcd, 1000, 500, 503, 0x0123},
        {CodeType::Bcd, 1000, 4088, 4091, 0x0999},
        {CodeType::Bcd, 1000, 4092, 4095, 0x1000},
        {CodeType::Bcd, 4096, 4095, 4095, 0x4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.type) << " R=" << c.resolution << " @" << c.first);
        Program.TrackTable.fill(0);
        ASSERT_EQ(Run(c.type, c.resolution), CodeCheck::Ok);
        ExpectRun(c.first, c.last, c.word);
    }
}

TEST_F(CodeCalcTest, StrobeOnTheWholeStepTurnsTheTrackOnEverywhere) {
    ASSERT_EQ(Run(CodeType::Strobe, 360, 2), CodeCheck::Ok);
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        ASSERT_EQ(Program.TrackTable[i], 0x4) << i;
    }
}

// R = 360 over 4096 positions: step 1 is indexes 0..10, step 2 11..22, step 360 4085..4095.
TEST_F(CodeCalcTest, PositionWidthPlacesABand) {
    struct Case {
        CodeType type;
        PulsePlacement placement;
        uint16_t width;
        std::size_t index;
        uint16_t word;
    };
    // Left starts the band at the step's first index: width 3 covers 11 to 13 in step 2. Centered
    // lays it round that index, starting width / 2 before it: width 3 covers 10 to 12, and width 4
    // covers 4094 to 1 for step 1, across the end of the revolution. The band carries the word of
    // its own step even inside the step before, so index 10 can hold GrayEncode(77).
    const Case cases[] = {
        {CodeType::Strobe, PulsePlacement::Left, 3, 0, 1},
        {CodeType::Strobe, PulsePlacement::Left, 3, 2, 1},
        {CodeType::Strobe, PulsePlacement::Left, 3, 3, 0},
        {CodeType::Strobe, PulsePlacement::Left, 3, 10, 0},
        {CodeType::Strobe, PulsePlacement::Left, 3, 11, 1},
        {CodeType::Strobe, PulsePlacement::Left, 3, 14, 0},
        {CodeType::Strobe, PulsePlacement::Left, 3, 4087, 1},
        {CodeType::Strobe, PulsePlacement::Left, 3, 4088, 0},
        {CodeType::Strobe, PulsePlacement::Left, 3, 4095, 0},
        {CodeType::Strobe, PulsePlacement::Centered, 3, 4095, 1},
        {CodeType::Strobe, PulsePlacement::Centered, 3, 0, 1},
        {CodeType::Strobe, PulsePlacement::Centered, 3, 1, 1},
        {CodeType::Strobe, PulsePlacement::Centered, 3, 2, 0},
        {CodeType::Strobe, PulsePlacement::Centered, 3, 9, 0},
        {CodeType::Strobe, PulsePlacement::Centered, 3, 10, 1},
        {CodeType::Strobe, PulsePlacement::Centered, 3, 12, 1},
        {CodeType::Strobe, PulsePlacement::Centered, 3, 13, 0},
        {CodeType::Strobe, PulsePlacement::Centered, 3, 4084, 1},
        {CodeType::Strobe, PulsePlacement::Centered, 3, 4086, 1},
        {CodeType::Strobe, PulsePlacement::Centered, 3, 4087, 0},
        {CodeType::Strobe, PulsePlacement::Centered, 4, 4094, 1},
        {CodeType::Strobe, PulsePlacement::Centered, 4, 4093, 0},
        {CodeType::Strobe, PulsePlacement::Centered, 4, 1, 1},
        {CodeType::Strobe, PulsePlacement::Centered, 4, 2, 0},
        // The widest band allowed fills 11-position steps and leaves one of a 12-position step.
        {CodeType::Strobe, PulsePlacement::Left, 11, 10, 1},
        {CodeType::Strobe, PulsePlacement::Left, 11, 21, 1},
        {CodeType::Strobe, PulsePlacement::Left, 11, 22, 0},
        {CodeType::Gray, PulsePlacement::Left, 2, 1, 0x6A},
        {CodeType::Gray, PulsePlacement::Left, 2, 2, 0},
        {CodeType::Gray, PulsePlacement::Centered, 2, 4095, 0x6A},
        {CodeType::Gray, PulsePlacement::Centered, 2, 10, GrayEncode(77)},
        {CodeType::Gray, PulsePlacement::Centered, 2, 11, GrayEncode(77)},
        {CodeType::Gray, PulsePlacement::Centered, 2, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.type) << " placement " << static_cast<int>(c.placement)
                     << " w=" << c.width << " @" << c.index);
        Program.TrackTable.fill(0);
        ASSERT_EQ(Run(c.type, 360, 0, c.width, c.placement), CodeCheck::Ok);
        EXPECT_EQ(Program.TrackTable[c.index], c.word);
    }
}

TEST_F(CodeCalcTest, CodeIsOredOntoTheStartTrackAndCutAtTrackSixteen) {
    // A start index has to lie below TrackCount, so the cases starting at 14 and 15 need all
    // sixteen tracks.
    Program.TrackCount = 16;
    struct Case {
        CodeType type;
        uint16_t resolution, startTrackIndex;
        std::size_t index;
        uint16_t word;  // over a table that had track 1 on everywhere
    };
    // The word is shifted left by the start index and bits beyond track 16 drop out. Index 25 of
    // the 1000-step BCD code lies in step 7: 7 << 14 is 0x1C000, of which 0xC000 remains. Step
    // 1000 is 0x1000, whose one bit drops out entirely.
    const Case cases[] = {
        {CodeType::Binary, 4, 3, 0, 0x0009},     {CodeType::Binary, 4, 3, 4095, 0x0021},
        {CodeType::Strobe, 4, 0, 100, 0x0001},   {CodeType::Bcd, 1000, 14, 0, 0x4001},
        {CodeType::Bcd, 1000, 14, 8, 0xC001},    {CodeType::Bcd, 1000, 14, 25, 0xC001},
        {CodeType::Bcd, 1000, 14, 4095, 0x0001}, {CodeType::Gray, 4096, 15, 1, 0x8001},
        {CodeType::Gray, 4096, 15, 2, 0x8001},   {CodeType::Gray, 4096, 15, 4, 0x0001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " R=" << c.resolution
                                        << " start " << c.startTrackIndex << " @" << c.index);
        // Track 1 is on beforehand to show that it survives; the strobe case sets the same bit
        // again, which an XOR would clear.
        Program.TrackTable.fill(0x0001);
        ASSERT_EQ(Run(c.type, c.resolution, c.startTrackIndex), CodeCheck::Ok);
        EXPECT_EQ(Program.TrackTable[c.index], c.word);
    }
}

TEST_F(CodeCalcTest, FailedTestsReportTheFirstAndChangeNothing) {
    struct Case {
        uint16_t positions, resolution, startTrackIndex, width;
        CodeType type;
        CodeCheck expected;
    };
    const uint16_t tracks = Program.TrackCount;
    // Rows that break two rules fix the order of the tests: the resolution against the positions
    // comes before the start track, the start track before a zero resolution, and the width before
    // an odd Gray resolution. The width may be at most the whole part of positions / R: 4096 / 360
    // allows 11, and 1000 / 360 allows 2, so 3 is refused there.
    const Case cases[] = {
        {4096, 4097, 0, 0, CodeType::Binary, CodeCheck::ResolutionAbovePositions},
        {1000, 1001, tracks, 0, CodeType::Binary, CodeCheck::ResolutionAbovePositions},
        {4096, 360, tracks, 0, CodeType::Binary, CodeCheck::StartTrackOutOfRange},
        {4096, 360, 65535, 0, CodeType::Binary, CodeCheck::StartTrackOutOfRange},
        {4096, 0, tracks, 0, CodeType::Binary, CodeCheck::StartTrackOutOfRange},
        {4096, 0, 0, 0, CodeType::Strobe, CodeCheck::ResolutionZero},
        {4096, 360, 0, 12, CodeType::Strobe, CodeCheck::WidthAboveStep},
        {1000, 360, 0, 3, CodeType::Strobe, CodeCheck::WidthAboveStep},
        {4096, 361, 0, 12, CodeType::Gray, CodeCheck::WidthAboveStep},
        {4096, 361, 0, 0, CodeType::Gray, CodeCheck::OddGrayResolution},
        {4096, 1, 0, 0, CodeType::Gray, CodeCheck::OddGrayResolution},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "N=" << c.positions << " R=" << c.resolution << " start "
                                        << c.startTrackIndex << " w=" << c.width);
        Program.PositionCount = c.positions;
        // 1000 is none of the resolutions tried, so a grid size left behind by the calculation
        // would show.
        Program.GridSize = 1000;
        RebuildGridMap();
        const auto gridMap = GridMap;
        Program.TrackTable.fill(0x0100);
        UndoCopy.fill(0x00F0);
        ModifiedFlag = 0;
        EXPECT_EQ(Run(c.type, c.resolution, c.startTrackIndex, c.width), c.expected);
        EXPECT_EQ(UndoCopy[0], 0x00F0);  // no snapshot
        EXPECT_EQ(ModifiedFlag, 0);
        EXPECT_EQ(Program.GridSize, 1000);
        EXPECT_EQ(GridMap, gridMap);
        for (std::size_t i = 0; i < MaxPositions; ++i) {
            ASSERT_EQ(Program.TrackTable[i], 0x0100) << i;
        }
    }
}

// For Gray, 361 steps would leave 512 - 361 = 151 numbers over, which cannot be split evenly
// between both ends. The other codes need no such middle.
TEST_F(CodeCalcTest, OddResolutionIsAllowedForTheOtherCodes) {
    for (CodeType type : {CodeType::Binary, CodeType::Bcd, CodeType::Strobe}) {
        SCOPED_TRACE(static_cast<int>(type));
        Program.TrackTable.fill(0);
        EXPECT_EQ(Run(type, 361), CodeCheck::Ok);
        EXPECT_EQ(Program.TrackTable[0], 1);
    }
}

TEST_F(CodeCalcTest, GridSizeAndMapAreRestored) {
    for (uint16_t gridSize : {1000, 360, 4096}) {
        SCOPED_TRACE(gridSize);
        Program.GridSize = gridSize;
        RebuildGridMap();
        // Ratio, map and start table derive from the grid size, so putting back GridSize alone
        // could leave them describing the 360 steps.
        const float ratio = GridRatio;
        const auto gridMap = GridMap;
        const auto gridStarts = GridStartTable;
        Program.TrackTable.fill(0);
        ASSERT_EQ(Run(CodeType::Binary, 360), CodeCheck::Ok);
        EXPECT_EQ(Program.GridSize, gridSize);
        EXPECT_EQ(GridRatio, ratio);
        EXPECT_EQ(GridMap, gridMap);
        EXPECT_EQ(GridStartTable, gridStarts);
        // The code followed the 360-step grid whatever the grid was.
        ExpectRun(0, 10, 1);
        ExpectRun(11, 22, 2);
        ExpectRun(4085, 4095, 360);
    }
}

// Over 1000 positions the 360 steps have 3, 3, 2, 3, ... positions; the rest of the table is
// not part of the program.
TEST_F(CodeCalcTest, ShorterRevolution) {
    Program.PositionCount = 1000;
    RebuildGridMap();
    ASSERT_EQ(Run(CodeType::Gray, 360), CodeCheck::Ok);
    // The starts 2.78, 5.56 and 8.33 round to 3, 6 and 8, which makes step 3 one position shorter.
    ExpectRun(0, 2, 0x6A);
    ExpectRun(3, 5, GrayEncode(77));
    ExpectRun(6, 7, GrayEncode(78));
    EXPECT_EQ(Program.TrackTable[999], 0x16A);
    for (std::size_t i = 1000; i < MaxPositions; ++i) {
        ASSERT_EQ(Program.TrackTable[i], 0) << i;
    }

    Program.TrackTable.fill(0);
    ASSERT_EQ(Run(CodeType::Strobe, 360, 0, 2, PulsePlacement::Centered), CodeCheck::Ok);
    // Half of the band lies before step 1, so it wraps to index 999, the end of this revolution,
    // and not to 4095, the end of the table.
    EXPECT_EQ(Program.TrackTable[999], 1);
    EXPECT_EQ(Program.TrackTable[0], 1);
    EXPECT_EQ(Program.TrackTable[1], 0);
    EXPECT_EQ(Program.TrackTable[4095], 0);
}

// The snapshot holds the table before the code, so that Undo takes the calculation back and
// not the edit before it.
TEST_F(CodeCalcTest, TakesTheUndoSnapshotAndMarksTheProgram) {
    Program.TrackTable[0] = 0x0100;
    // Stands for the snapshot of an earlier edit; without a new snapshot UndoCopy[0] would still
    // read 0x00F0.
    UndoCopy.fill(0x00F0);
    ModifiedFlag = 0;
    ASSERT_EQ(Run(CodeType::Gray, 360), CodeCheck::Ok);
    EXPECT_EQ(ModifiedFlag, 1);
    EXPECT_EQ(UndoCopy[0], 0x0100);
    // 0x0100 | 0x006A: the Gray word of step 1 joins the bit already there.
    EXPECT_EQ(Program.TrackTable[0], 0x016A);
    Undo();
    EXPECT_EQ(Program.TrackTable[0], 0x0100);
    EXPECT_EQ(Program.TrackTable[11], 0);
}

TEST(CodeFields, ReadAsWholeSignedIntegersTakenAsUnsigned16Bit) {
    struct Case {
        const char *startTrack, *resolution, *width;
        CodeSettings expected;
    };
    // The start track is typed from 1 and kept from 0, so 0 and unreadable text wrap to 65535, and
    // -5 becomes -6, which is 65530. Trailing letters spoil the whole number: 12ab reads as 0, not
    // 12. 40000 exceeds a signed 16-bit integer and reads as 0, while -1 fits and becomes 65535. A
    // resolution of 4097 passes here, as CalculateCode is what refuses it.
    const Case cases[] = {
        {"1", "360", "0", {0, 360, 0}},
        {"8", "4096", "11", {7, 4096, 11}},
        {"0", "0", "0", {65535, 0, 0}},
        {"", "", "", {65535, 0, 0}},
        {" 3 ", "+360", "-1", {2, 360, 65535}},
        {"abc", "12ab", "x5", {65535, 0, 0}},
        {"-5", "4097", "40000", {65530, 4097, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.startTrack << "\" \"" << c.resolution << "\" \""
                                        << c.width << '"');
        EXPECT_EQ(ReadCodeFields(c.startTrack, c.resolution, c.width), c.expected);
    }
}

TEST(CodeFields, AtOpening) {
    InitialiseProgram();
    // Differs from 4096, so a resolution replaced by the grid size can be told from a kept 4096.
    Program.GridSize = 1000;
    struct Case {
        CodeSettings kept, shown;
    };
    // The start track is shown from 1, so 65535 wraps to 0. A kept resolution of 0 or above 4096
    // gives way to the grid size, while the width is shown as kept.
    const Case cases[] = {
        {{0, 0, 0}, {1, 1000, 0}},    {{2, 360, 5}, {3, 360, 5}},     {{0, 4096, 0}, {1, 4096, 0}},
        {{0, 4097, 3}, {1, 1000, 3}}, {{65535, 360, 0}, {0, 360, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kept.startTrackIndex << " " << c.kept.resolution << " "
                                        << c.kept.positionWidth);
        EXPECT_EQ(CodeFieldsAtOpening(c.kept), c.shown);
    }
}

}  // namespace
