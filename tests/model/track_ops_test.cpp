/*
 * Checks the operations on a single track (copy, invert, move and repeat) together with the
 * parsing and spin rules of their entry fields. The operations work on the global Program, so the
 * fixture initialises it before each test and Use sets the resolution and grid. Tests draw a
 * pattern with Set, keep a copy of the table, run the operation and read the result back as runs.
 * Two shared checks then close the case: a refused entry must leave table, modified flag and undo
 * copy alone, and an accepted one must be undoable. Further cases feed in record values outside
 * their normal range.
 */
#include "model/track_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/grid.h"
#include "model/number_text.h"
#include "model/track_op_fields.h"

namespace {

// Runs of a track as (first, last) positions counted from 1.
using Runs = std::vector<std::pair<int, int>>;

class TrackOpsTest : public testing::Test {
  protected:
    void SetUp() override { InitialiseProgram(); }

    // Sets the resolution and the grid and then rebuilds the grid map, which entries in grid steps
    // are converted with. The rebuild has to come last, or the map would still belong to the
    // previous sizes.
    void Use(uint16_t positions, uint16_t gridSize = 4096) {
        Program.PositionCount = positions;
        Program.GridSize = gridSize;
        RebuildGridMap();
    }

    // Turns positions on and clears none, so patterns add up over several calls. Positions count
    // from 1 and both ends are included; the table index is one less.
    static void Set(const Runs& runs, unsigned track) {
        for (const auto& [first, last] : runs) {
            for (int p = first; p <= last; ++p) {
                SetTrackBit(Program.TrackTable, static_cast<std::size_t>(p - 1), track);
            }
        }
    }

    // Only the positions of the program are looked at.
    static Runs RunsOf(unsigned track) {
        // Builds the runs in ascending order by extending the last run while positions follow on
        // from each other. A pattern across the end of the revolution is not joined and gives two
        // runs, such as 1..1 and 4001..4096.
        Runs runs;
        // Bits past PositionCount stay unseen here, so tests that care about them ask TrackIsOn
        // directly.
        for (int p = 1; p <= Program.PositionCount; ++p) {
            if (!TrackIsOn(Program.TrackTable, static_cast<std::size_t>(p - 1), track)) {
                continue;
            }
            if (!runs.empty() && runs.back().second == p - 1) {
                runs.back().second = p;
            } else {
                runs.emplace_back(p, p);
            }
        }
        return runs;
    }

    // After a successful operation: the table before it is in the undo copy, and Undo brings
    // it back.
    static void ExpectUndoRestores(const TrackWords& before) {
        EXPECT_EQ(ModifiedFlag, 1);
        // Compared before Undo runs, because Undo exchanges the tables and leaves the operation's
        // result in UndoCopy.
        EXPECT_EQ(UndoCopy, before);
        Undo();
        EXPECT_EQ(Program.TrackTable, before);
    }

    // After a refused entry: nothing has changed.
    static void ExpectUntouched(const TrackWords& before) {
        EXPECT_EQ(Program.TrackTable, before);
        EXPECT_EQ(ModifiedFlag, 0);
        // This holds as long as no snapshot was taken since the fixture ran, so the check fits
        // tests in which no operation has succeeded yet.
        EXPECT_EQ(UndoCopy, TrackWords{});
    }
};

TEST(TrackOpFields, TrackAndSignedFieldsUseTheStandardConversion) {
    struct Case {
        const char* text;
        std::size_t length;
        int expected;
    };
    // The text is cut to the field length, its leading integer is read and the low eight bits are
    // kept. "260" gives 260 - 256 = 4, "12345" is cut to 1234 and gives 210, and "-1" gives 255.
    // Reading stops at the first character that does not fit, so "3x" is 3, and text without a
    // number is 0.
    const Case tracks[] = {{"260", 4, 4},  {"  12", 4, 12}, {"12345", 4, 1234 % 256},
                           {"17", 2, 17},  {"123", 2, 12},  {"abc", 4, 0},
                           {"-1", 4, 255}, {"3x", 4, 3},    {"", 4, 0}};
    for (const Case& c : tracks) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrackFieldValue(c.text, c.length), c.expected);
    }
    // The same reading with five characters, but narrowed to a signed 16-bit value: 40000 becomes
    // -25536, and "123456" loses its last digit.
    const Case shifts[] = {{"-4095", 5, -4095},
                           {"40000", 5, 40000 - 65536},
                           {"123456", 5, 12345},
                           {" +7", 5, 7},
                           {"-", 5, 0}};
    for (const Case& c : shifts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SignedFieldValue(c.text, c.length), c.expected);
    }
}

TEST(TrackOpFields, WholeFieldIsASignedIntegerOrZero) {
    struct Case {
        const char* text;
        uint16_t expected;
    };
    // Here the whole text must be one integer within the signed 16-bit range, with spaces around
    // it allowed. Otherwise the result is 0, so "12a" gives 0 where the track field would read 12.
    // Negative values come back as unsigned words, -1 as 65535 and -32768 as 32768, while 32768
    // itself is out of range and gives 0.
    const Case cases[] = {{"12", 12},       {" 7 ", 7},        {"+5", 5},    {"-1", 65535},
                          {"32767", 32767}, {"-32768", 32768}, {"32768", 0}, {"99999999999", 0},
                          {"", 0},          {"-", 0},          {"12a", 0},   {"1 2", 0},
                          {"abc", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WholeFieldValue(c.text), c.expected);
    }
}

TEST(TrackOpFields, SpinTrackOfCopyAndInvert) {
    struct Case {
        uint8_t value;
        SpinDirection direction;
        uint8_t expected;
    };
    // Values above 16 come to 16 in either direction. At the lower end 1 does not go down to 0,
    // but a 0 already in the field stays 0 on Down instead of being raised to 1.
    const Case cases[] = {
        {1, SpinDirection::Up, 2},   {15, SpinDirection::Up, 16},    {16, SpinDirection::Up, 16},
        {17, SpinDirection::Up, 16}, {200, SpinDirection::Down, 16}, {0, SpinDirection::Up, 1},
        {0, SpinDirection::Down, 0}, {1, SpinDirection::Down, 1},    {5, SpinDirection::Down, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.value} << " " << int(c.direction));
        EXPECT_EQ(SpinTrack(c.value, c.direction), c.expected);
    }
}

TEST_F(TrackOpsTest, SpinFieldsOfMove) {
    struct Case {
        int16_t value;
        SpinDirection direction;
        int16_t expected;
    };
    // The step is taken first and the result then limited to 1..16: 20 down is 19 and becomes 16,
    // -3 down is -4 and becomes 1.
    const Case tracks[] = {{0, SpinDirection::Up, 1},     {-3, SpinDirection::Down, 1},
                           {5, SpinDirection::Up, 6},     {16, SpinDirection::Up, 16},
                           {20, SpinDirection::Down, 16}, {1, SpinDirection::Down, 1},
                           {9, SpinDirection::Down, 8}};
    for (const Case& c : tracks) {
        SCOPED_TRACE(testing::Message() << "track " << c.value << " " << int(c.direction));
        EXPECT_EQ(SpinMoveTrack(c.value, c.direction), c.expected);
    }
    Use(1000);
    // The limit is one position less than a revolution, here 999 either way. 1000 down lands on
    // 999 by the step alone, while -5000 up is -4999 and is raised to -999.
    const Case shifts[] = {{998, SpinDirection::Up, 999},    {999, SpinDirection::Up, 999},
                           {1000, SpinDirection::Down, 999}, {-999, SpinDirection::Down, -999},
                           {-5000, SpinDirection::Up, -999}, {0, SpinDirection::Down, -1},
                           {0, SpinDirection::Up, 1},        {-998, SpinDirection::Down, -999}};
    for (const Case& c : shifts) {
        SCOPED_TRACE(testing::Message() << "shift " << c.value << " " << int(c.direction));
        EXPECT_EQ(SpinMoveShift(c.value, c.direction), c.expected);
    }
}

TEST(TrackOpFields, GridRangeTextNamesTheGridSize) {
    EXPECT_EQ(GridRangeText(360), "1...360");
    EXPECT_EQ(GridRangeText(4096), "1...4096");
}

TEST_F(TrackOpsTest, CopyRefusesTracksOutsideOneToSixteen) {
    struct Case {
        uint8_t source, target;
        CopyTrackResult expected;
    };
    // The source is checked before the target, so two bad tracks (0 and 0) report the source.
    const Case cases[] = {
        {0, 2, CopyTrackResult::InvalidSource},  {17, 2, CopyTrackResult::InvalidSource},
        {0, 0, CopyTrackResult::InvalidSource},  {1, 0, CopyTrackResult::InvalidTarget},
        {1, 17, CopyTrackResult::InvalidTarget}, {1, 255, CopyTrackResult::InvalidTarget}};
    Set({{5, 9}}, 1);
    const TrackWords before = Program.TrackTable;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.source} << " -> " << int{c.target});
        EXPECT_EQ(CopyTrack(c.source, c.target), c.expected);
        ExpectUntouched(before);
    }
}

TEST_F(TrackOpsTest, CopyOntoTheSameTrackDoesNothing) {
    Set({{5, 9}}, 1);
    const TrackWords before = Program.TrackTable;
    EXPECT_EQ(CopyTrack(1, 1), CopyTrackResult::SameTrack);
    // Copying a track onto itself takes no snapshot and leaves the modified flag clear, unlike a
    // move by zero.
    ExpectUntouched(before);
}

TEST_F(TrackOpsTest, CopyReplacesTheTargetPattern) {
    Use(1000);
    Set({{1, 1}, {10, 20}, {1000, 1000}}, 1);
    // These runs have to disappear from track 2: a copy also turns positions off where the source
    // is off, and does not merely add the source's bits.
    Set({{15, 30}, {500, 600}}, 2);
    Set({{7, 8}}, 3);
    // Beyond the program's positions the table is left alone.
    SetTrackBit(Program.TrackTable, 2000, 1);
    const TrackWords before = Program.TrackTable;

    EXPECT_EQ(CopyTrack(1, 2), CopyTrackResult::Copied);
    EXPECT_EQ(RunsOf(2), (Runs{{1, 1}, {10, 20}, {1000, 1000}}));
    EXPECT_EQ(RunsOf(1), (Runs{{1, 1}, {10, 20}, {1000, 1000}}));
    EXPECT_EQ(RunsOf(3), (Runs{{7, 8}}));
    // Index 2000 is position 2001, past the 1000 in use. The source bit there must not have been
    // copied, and RunsOf would not show it.
    EXPECT_FALSE(TrackIsOn(Program.TrackTable, 2000, 2));
    ExpectUndoRestores(before);
}

TEST_F(TrackOpsTest, CopyReachesTrackSixteen) {
    // Track 16 is the highest bit of a table word, so it checks the upper end of the bit handling.
    Set({{3, 4}}, 16);
    EXPECT_EQ(CopyTrack(16, 9), CopyTrackResult::Copied);
    EXPECT_EQ(RunsOf(9), (Runs{{3, 4}}));
}

TEST_F(TrackOpsTest, InvertOpensWithTheSelectedTrackCorrected) {
    struct Case {
        uint8_t selected, expected;
    };
    // The correction limits the track to 1..16 and both returns the result and stores it in
    // SelectedTrack.
    const Case cases[] = {{0, 1}, {1, 1}, {5, 5}, {16, 16}, {17, 16}, {255, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.selected});
        Program.SelectedTrack = c.selected;
        EXPECT_EQ(CorrectSelectedTrack(), c.expected);
        EXPECT_EQ(Program.SelectedTrack, c.expected);
    }
}

TEST_F(TrackOpsTest, InvertRefusesTracksOutsideOneToSixteen) {
    Program.SelectedTrack = 3;
    Set({{5, 9}}, 1);
    const TrackWords before = Program.TrackTable;
    for (uint8_t track : {0, 17, 255}) {
        SCOPED_TRACE(int{track});
        EXPECT_EQ(InvertTrack(track), InvertTrackResult::InvalidTrack);
        ExpectUntouched(before);
        // A refused track must not become the selected one; a successful inversion does select its
        // track.
        EXPECT_EQ(Program.SelectedTrack, 3);
    }
}

TEST_F(TrackOpsTest, InvertTurnsAnEmptyTrackOnEverywhereAndSelectsIt) {
    Use(1000);
    Set({{10, 20}}, 2);
    const TrackWords before = Program.TrackTable;

    EXPECT_EQ(InvertTrack(4), InvertTrackResult::Inverted);
    EXPECT_EQ(RunsOf(4), (Runs{{1, 1000}}));
    // Index 1000 is the first position past the 1000 in use, so the inversion has to stop before
    // it.
    EXPECT_FALSE(TrackIsOn(Program.TrackTable, 1000, 4));
    EXPECT_EQ(RunsOf(2), (Runs{{10, 20}}));
    EXPECT_EQ(Program.SelectedTrack, 4);
    ExpectUndoRestores(before);
}

TEST_F(TrackOpsTest, InvertTwiceGivesTheTableBack) {
    // The tracks share the table words at positions 2 and 3, so comparing the whole table at the
    // end also shows that inverting track 16 left track 1 alone.
    Set({{1, 5}, {4000, 4096}}, 16);
    Set({{2, 3}}, 1);
    const TrackWords before = Program.TrackTable;
    ASSERT_EQ(InvertTrack(16), InvertTrackResult::Inverted);
    EXPECT_EQ(RunsOf(16), (Runs{{6, 3999}}));
    ASSERT_EQ(InvertTrack(16), InvertTrackResult::Inverted);
    EXPECT_EQ(Program.TrackTable, before);
}

TEST_F(TrackOpsTest, MoveRefusesBadTracksAndShiftsOfAWholeRevolution) {
    struct Case {
        uint16_t positions;
        uint8_t track;
        int16_t shift;
        Units entry;
        MoveTrackResult expected;
    };
    // A shift must be smaller than the position count in both directions. The same limit applies
    // to entries in grid steps: 4096 steps are refused by comparison with the 4096 positions, not
    // with the 360 steps of the grid. INT16_MIN has no positive counterpart in 16 bits, so its
    // refusal must not depend on negating it within that type.
    const Case cases[] = {
        {4096, 0, 1, Units::Positions, MoveTrackResult::InvalidTrack},
        {4096, 17, 1, Units::Positions, MoveTrackResult::InvalidTrack},
        {4096, 1, 4096, Units::Positions, MoveTrackResult::InvalidShift},
        {4096, 1, -4096, Units::Positions, MoveTrackResult::InvalidShift},
        {4096, 1, 4096, Units::GridSteps, MoveTrackResult::InvalidShift},
        {1000, 1, 1000, Units::Positions, MoveTrackResult::InvalidShift},
        {1000, 1, -1000, Units::GridSteps, MoveTrackResult::InvalidShift},
        {1000, 1, INT16_MIN, Units::Positions, MoveTrackResult::InvalidShift},
    };
    // Set to true so that a refused entry in positions would show if it stored its units before
    // the checks.
    GridInput = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.positions << " track " << int{c.track} << " shift " << c.shift);
        Use(c.positions, 360);
        Set({{5, 9}}, 1);
        const TrackWords before = Program.TrackTable;
        EXPECT_EQ(MoveTrack(c.track, c.shift, c.entry), c.expected);
        ExpectUntouched(before);
        EXPECT_TRUE(GridInput);
    }
}

TEST_F(TrackOpsTest, MoveRotatesOneTrack) {
    struct Case {
        uint16_t positions, gridSize;
        Runs area;
        int16_t shift;
        Units entry;
        Runs expected;
    };
    // The shift wraps round the revolution: 999 of 1000 positions is one step back, so 1..10
    // becomes 1000 and 1..9. In grid steps -1 is 11 positions back, which takes position 1 to 1 -
    // 11 + 4096 = 4086.
    const Case cases[] = {
        {4096, 4096, {{4000, 4096}}, 1, Units::Positions, {{1, 1}, {4001, 4096}}},
        {1000, 4096, {{1, 1}}, -1, Units::Positions, {{1000, 1000}}},
        {1000, 4096, {{1, 10}}, 999, Units::Positions, {{1, 9}, {1000, 1000}}},
        {1000, 4096, {{1, 10}}, -999, Units::Positions, {{2, 11}}},
        {4096, 4096, {{10, 20}, {30, 30}}, 0, Units::Positions, {{10, 20}, {30, 30}}},
        // 4096/360 positions per step: +1 is 11, +2 is 23, -1 is -11, -2 is -22.
        {4096, 360, {{1, 1}}, 1, Units::GridSteps, {{12, 12}}},
        {4096, 360, {{1, 1}}, 2, Units::GridSteps, {{24, 24}}},
        {4096, 360, {{100, 100}}, -1, Units::GridSteps, {{89, 89}}},
        {4096, 360, {{100, 100}}, -2, Units::GridSteps, {{78, 78}}},
        {4096, 360, {{1, 1}}, -1, Units::GridSteps, {{4086, 4086}}},
        {1000, 360, {{1, 1}}, 1, Units::GridSteps, {{4, 4}}},
        // 999 steps of 100 positions are 99900 positions, one revolution short of -100.
        {1000, 10, {{200, 200}}, 999, Units::GridSteps, {{100, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.positions << "/" << c.gridSize << " shift " << c.shift);
        // The previous case ended with its own starting pattern back in the table, and Set clears
        // nothing, so the table must be emptied first.
        InitialiseProgram();
        Use(c.positions, c.gridSize);
        Set(c.area, 3);
        Set({{5, 9}, {998, 1000}}, 2);
        // With 1000 positions this bit lies outside the revolution and has to stay where it is;
        // with 4096 it is simply the last position of another track.
        SetTrackBit(Program.TrackTable, 4095, 1);
        const TrackWords before = Program.TrackTable;

        EXPECT_EQ(MoveTrack(3, c.shift, c.entry), MoveTrackResult::Moved);
        EXPECT_EQ(RunsOf(3), c.expected);
        EXPECT_EQ(RunsOf(2), (Runs{{5, 9}, {998, 1000}}));
        EXPECT_TRUE(TrackIsOn(Program.TrackTable, 4095, 1));
        // An accepted move remembers the units of its entry in GridInput.
        EXPECT_EQ(GridInput, c.entry == Units::GridSteps);
        ExpectUndoRestores(before);
    }
}

TEST_F(TrackOpsTest, MoveByZeroStillMarksTheProgramModified) {
    Set({{10, 20}}, 1);
    const TrackWords before = Program.TrackTable;
    EXPECT_EQ(MoveTrack(1, 0, Units::Positions), MoveTrackResult::Moved);
    EXPECT_EQ(Program.TrackTable, before);
    EXPECT_EQ(ModifiedFlag, 1);
}

TEST_F(TrackOpsTest, RepeatRefusesEntriesInOrder) {
    Use(1000);
    // The track limit comes from the record and depends on the variant, so the first refused
    // number is derived from it rather than written out.
    const uint16_t tracks = Program.TrackCount;
    struct Case {
        RepeatAreaEntries entries;
        RepeatAreaResult expected;
    };
    // The entries are checked in the order track, first, last, at, count, and the first bad one
    // decides the result. All zeros therefore report the track, and with a valid track 1 the same
    // zeros report the first position. "-1" arrives as 65535 and an empty count as 0, and both
    // fail the ordinary range checks.
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, RepeatAreaResult::InvalidTrack},
        {{static_cast<uint16_t>(tracks + 1), 1, 10, 20, 1}, RepeatAreaResult::InvalidTrack},
        {{17, 1, 10, 20, 1}, RepeatAreaResult::InvalidTrack},
        {{WholeFieldValue("-1"), 1, 10, 20, 1}, RepeatAreaResult::InvalidTrack},
        {{1, 0, 0, 0, 0}, RepeatAreaResult::InvalidFirst},
        {{1, 1001, 1001, 20, 1}, RepeatAreaResult::InvalidFirst},
        {{1, 1, 0, 20, 1}, RepeatAreaResult::InvalidLast},
        {{1, 10, 9, 20, 1}, RepeatAreaResult::InvalidLast},
        {{1, 10, 1001, 20, 1}, RepeatAreaResult::InvalidLast},
        {{1, 1, 10, 0, 1}, RepeatAreaResult::InvalidAt},
        {{1, 1, 10, 1001, 1}, RepeatAreaResult::InvalidAt},
        {{1, 1, 10, 20, 0}, RepeatAreaResult::InvalidCount},
        {{1, 1, 10, 20, 1001}, RepeatAreaResult::InvalidCount},
        {{1, 1, 10, 20, WholeFieldValue("")}, RepeatAreaResult::InvalidCount},
    };
    GridInput = true;
    Set({{1, 5}}, 1);
    const TrackWords before = Program.TrackTable;
    for (const Case& c : cases) {
        const RepeatAreaEntries& e = c.entries;
        SCOPED_TRACE(testing::Message() << e.track << " " << e.first << ".." << e.last << " @"
                                        << e.at << " x" << e.count);
        EXPECT_EQ(RepeatArea(e, Units::Positions), c.expected);
        ExpectUntouched(before);
        EXPECT_TRUE(GridInput);
    }
}

TEST_F(TrackOpsTest, RepeatTrackStaysWithinTheWordEvenForADamagedTrackCount) {
    // A count of 40 would let track 20 through, but a table word has 16 bits. The limit is the
    // smaller of the two, so 20 is refused and 16 is still accepted.
    Program.TrackCount = 40;
    const TrackWords before = Program.TrackTable;
    EXPECT_EQ(RepeatArea({20, 1, 10, 20, 1}, Units::Positions), RepeatAreaResult::InvalidTrack);
    ExpectUntouched(before);
    EXPECT_EQ(RepeatArea({16, 1, 10, 20, 1}, Units::Positions), RepeatAreaResult::Repeated);
}

TEST_F(TrackOpsTest, RepeatCopiesTheRangeBackToBack) {
    struct Case {
        const char* name;
        uint16_t positions, gridSize;
        Runs area;
        // The entries are given as track, first, last, at and count.
        RepeatAreaEntries entries;
        Units entry;
        Runs expected;
    };
    // Copies follow each other at the length of the range. In the first case 1..100 is copied
    // three times from 101, so 50..60 appears again at 150, 250 and 350, and 450..460 lies past
    // the last copy and stays. In the grid case the range is 11 positions long: the copies lie at
    // 24..34 and 35..45, and their touching ends form the run 34..35.
    const Case cases[] = {
        // Off positions are copied too: 120..130 lay where the first copy is off.
        {"three copies",
         4096,
         4096,
         {{1, 10}, {50, 60}, {120, 130}, {450, 460}},
         {1, 1, 100, 101, 3},
         Units::Positions,
         {{1, 10},
          {50, 60},
          {101, 110},
          {150, 160},
          {201, 210},
          {250, 260},
          {301, 310},
          {350, 360},
          {450, 460}}},
        {"from the range's first position nothing moves",
         1000,
         4096,
         {{10, 12}, {15, 15}},
         {1, 10, 20, 10, 5},
         Units::Positions,
         {{10, 12}, {15, 15}}},
        // The copy wraps past 1000 to 1.
        {"wrapping copy",
         1000,
         4096,
         {{1, 4}, {11, 13}},
         {1, 11, 20, 995, 1},
         Units::Positions,
         {{11, 13}, {995, 997}}},
        // A range starting at 1 stops the wrapping copy at the revolution's end.
        {"wrap onto the range's start",
         1000,
         4096,
         {{1, 3}, {8, 8}},
         {1, 1, 10, 995, 2},
         Units::Positions,
         {{1, 3}, {8, 8}, {995, 997}}},
        // The copy reads the table as it was, not what the copy has already written.
        {"a start inside the range",
         1000,
         4096,
         {{1, 1}},
         {1, 1, 4, 2, 1},
         Units::Positions,
         {{1, 2}}},
        // Step 1 is 1..11, step 3 starts at 24.
        {"grid steps",
         4096,
         360,
         {{1, 1}, {11, 11}},
         {1, 1, 1, 3, 2},
         Units::GridSteps,
         {{1, 1}, {11, 11}, {24, 24}, {34, 35}, {45, 45}}},
        {"the last grid step ends the revolution",
         4096,
         360,
         {{4086, 4086}, {4096, 4096}},
         {1, 360, 360, 1, 1},
         Units::GridSteps,
         {{1, 1}, {11, 11}, {4086, 4086}, {4096, 4096}}},
        // Step 361 begins the second revolution at index N, which is not written (with 4096
        // positions it lies past the table); the copy goes on at position 2.
        {"a first copy in the second revolution",
         4096,
         360,
         {{12, 23}},
         {1, 2, 2, 361, 1},
         Units::GridSteps,
         {{2, 23}}},
        // The same with 1000 positions, where index N lies inside the table: step 2 is 4..6.
        {"a second-revolution start with room in the table",
         1000,
         360,
         {{4, 6}},
         {1, 2, 2, 361, 1},
         Units::GridSteps,
         {{2, 6}}},
        // Step 1 is 1..3 (on, on, off): the index after the revolution takes the first word,
        // positions 2 and 3 the others, and the next copies follow from position 4.
        {"copies after a second-revolution start",
         1000,
         360,
         {{1, 2}},
         {1, 1, 1, 361, 3},
         Units::GridSteps,
         {{1, 2}, {4, 5}, {7, 8}}},
        // Step 361 is position 4097 and step 400 has none: the range is empty.
        {"a range past the revolution",
         4096,
         360,
         {{5, 6}},
         {1, 361, 400, 1, 3},
         Units::GridSteps,
         {{5, 6}}},
        // Steps without a position are taken as positions; step 6 is position 1 alone.
        {"steps that no position carries",
         360,
         4096,
         {{1, 1}},
         {1, 6, 6, 7, 1},
         Units::GridSteps,
         {{1, 1}, {7, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitialiseProgram();
        Use(c.positions, c.gridSize);
        Set(c.area, 1);
        // A second track in the same words. The copy to 2..5 in the case with a start inside the
        // range passes over position 5, and this track must keep its bit there.
        Set({{5, 9}}, 2);
        const TrackWords before = Program.TrackTable;

        EXPECT_EQ(RepeatArea(c.entries, c.entry), RepeatAreaResult::Repeated);
        EXPECT_EQ(RunsOf(1), c.expected);
        EXPECT_EQ(RunsOf(2), (Runs{{5, 9}}));
        EXPECT_EQ(GridInput, c.entry == Units::GridSteps);
        ExpectUndoRestores(before);
    }
}

// Enough copies to go round the shaft fill up to the position before the range and stop there.
TEST_F(TrackOpsTest, RepeatAroundTheShaftStopsBeforeTheRange) {
    Use(1000);
    Set({{500, 500}}, 1);  // the range 500..502 is on, off, off
    // One copy has 3 positions and 997 lie outside the range, so 1000 copies are more than enough.
    // After 332 whole copies one position is left, 499, which gets the first word of the next
    // copy.
    ASSERT_EQ(RepeatArea({1, 500, 502, 503, 1000}, Units::Positions), RepeatAreaResult::Repeated);
    for (std::size_t i = 0; i < 1000; ++i) {
        const bool inRange = i >= 499 && i <= 501;
        // Index 502 is position 503, where the first copy starts. The expression is the distance
        // from there round the revolution, and every third position is on. For position 499 it is
        // 996, which divides by 3, so that position is on.
        const bool expected = inRange ? i == 499 : (i + 1000 - 502) % 1000 % 3 == 0;
        ASSERT_EQ(TrackIsOn(Program.TrackTable, i, 1), expected) << "position " << i + 1;
    }
}

TEST_F(TrackOpsTest, DamagedPositionCountStaysInsideTheTable) {
    // With no positions no shift is smaller than a revolution, so even 0 is refused, and no first
    // position can be in range.
    Program.PositionCount = 0;
    EXPECT_EQ(MoveTrack(1, 0, Units::Positions), MoveTrackResult::InvalidShift);
    EXPECT_EQ(RepeatArea({1, 1, 1, 1, 1}, Units::Positions), RepeatAreaResult::InvalidFirst);
    EXPECT_EQ(Program.TrackTable, TrackWords{});

    // The count is larger than the 4096 words of the table. The operations still accept entries up
    // to position 4096, the last one that has a word.
    Program.PositionCount = 5000;
    EXPECT_EQ(InvertTrack(1), InvertTrackResult::Inverted);
    EXPECT_TRUE(TrackIsOn(Program.TrackTable, 4095, 1));
    EXPECT_EQ(MoveTrack(1, 4095, Units::Positions), MoveTrackResult::Moved);
    // The range is the last table position and its copies start again at 1, so the range end and
    // the wrap are both exercised at the table's edge.
    EXPECT_EQ(RepeatArea({1, 4096, 4096, 1, 4096}, Units::Positions), RepeatAreaResult::Repeated);
}

}  // namespace
