/*
 * Checks how the switched-on stretches of one track are listed, joined, changed and shown, and how
 * a typed range is read. Areas count positions from 1 and include both ends, while the table is
 * indexed from 0. Most work goes through the global Program and the grid map derived from it, so a
 * test that changes the position count or grid size rebuilds the map before it converts between
 * positions and grid steps. Typed texts become an area through ReadRange, SetArea and ClearArea
 * apply it to the table, and ListAreas reads the result back.
 */
#include "model/areas.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "model/grid.h"

// Readable failures; found by argument lookup, so it lives beside the type.
static std::ostream& operator<<(std::ostream& out, const ActiveArea& area) {
    return out << area.first << ".." << area.last;
}

namespace {

using Areas = std::vector<ActiveArea>;

// Puts the global program back to its initial state before each test, since the tests change it
// freely and do not restore it.
class AreasTest : public testing::Test {
  protected:
    void SetUp() override {
        InitialiseProgram();
        RebuildGridMap();
    }

    // Sets both values before rebuilding, so that the map never mixes a new position count with an
    // old grid size.
    void UseGrid(uint16_t positions, uint16_t gridSize) {
        Program.PositionCount = positions;
        Program.GridSize = gridSize;
        RebuildGridMap();
    }

    // Track 2 on everywhere and track 4 on at every other position, so that a fault that mixes
    // up the bits shows.
    static void FillNeighbours(TrackWords& table) {
        // The index counts from 0, so track 4 is on at the odd positions 1, 3, 5 and so on.
        for (std::size_t i = 0; i < MaxPositions; ++i) {
            SetTrackBit(table, i, 2);
            if (i % 2 == 0) {
                SetTrackBit(table, i, 4);
            }
        }
    }

    // Switches the runs on bit by bit, without SetArea, so that the expected state does not depend
    // on the code under test. Runs must start at 1 or later, because position p lives at index p -
    // 1.
    static void SetRuns(TrackWords& table, unsigned track, const Areas& runs) {
        for (const ActiveArea& run : runs) {
            for (std::size_t p = run.first; p <= run.last; ++p) {
                SetTrackBit(table, p - 1, track);
            }
        }
    }
};

TEST_F(AreasTest, ListsMaximalRunsOfOneTrack) {
    struct Case {
        const char* name;
        uint16_t positions;
        unsigned track;
        Areas runs;
        Areas expected;
    };
    // Runs come out in ascending order whatever the order they were set in, and the position count
    // cuts them: with 360 positions, 300 to 400 is listed as 300 to 360, and 361 to 400 not at
    // all. A run at the end and one at the start stay separate here; only ListCams joins them.
    const Case cases[] = {
        {"empty", 4096, 3, {}, {}},
        {"single position", 4096, 3, {{5, 5}}, {{5, 5}}},
        {"first and last", 4096, 3, {{1, 1}, {4096, 4096}}, {{1, 1}, {4096, 4096}}},
        {"whole track", 4096, 3, {{1, 4096}}, {{1, 4096}}},
        {"no wrap", 4096, 3, {{4000, 4096}, {1, 100}}, {{1, 100}, {4000, 4096}}},
        {"one-position gap", 4096, 3, {{10, 20}, {22, 30}}, {{10, 20}, {22, 30}}},
        {"cut at position count", 360, 3, {{300, 400}}, {{300, 360}}},
        {"beyond position count", 360, 3, {{361, 400}}, {}},
        {"one position per turn", 1, 3, {{1, 1}}, {{1, 1}}},
        {"track 16", 4096, 16, {{7, 9}}, {{7, 9}}},
        {"track 1", 4096, 1, {{4096, 4096}}, {{4096, 4096}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackWords table{};
        FillNeighbours(table);
        SetRuns(table, c.track, c.runs);
        EXPECT_EQ(ListAreas(c.track, table, c.positions), c.expected);
    }
}

// A run to the end and a run from the start are one cam on the machine.
TEST_F(AreasTest, CamsJoinTheRunsAcrossTheEnd) {
    struct Case {
        const char* name;
        uint16_t positions;
        Areas runs;
        Areas cams;
    };
    // A cam whose first position is greater than its last runs across the end. With 4000 to 4096
    // and 1 to 10, the run at the start disappears from the front of the list and the last entry
    // becomes 4000 to 10. A single run that touches both ends stays as it is, since there is no
    // second run to join.
    const Case cases[] = {
        {"across the end", 4096, {{4000, 4096}, {1, 100}}, {{4000, 100}}},
        {"across the end, one between",
         4096,
         {{1, 10}, {50, 60}, {4000, 4096}},
         {{50, 60}, {4000, 10}}},
        {"the last and the first position", 4096, {{1, 1}, {4096, 4096}}, {{4096, 1}}},
        {"the end at the position count", 360, {{300, 400}, {1, 5}}, {{300, 5}}},
        {"whole revolution", 4096, {{1, 4096}}, {{1, 4096}}},
        {"ends without the start", 4096, {{10, 20}, {4000, 4096}}, {{10, 20}, {4000, 4096}}},
        {"one position per turn", 1, {{1, 1}}, {{1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackWords table{};
        FillNeighbours(table);
        SetRuns(table, 3, c.runs);
        EXPECT_EQ(ListCams(3, table, c.positions), c.cams);
    }
}

TEST_F(AreasTest, ListsTheProgramTableByDefault) {
    // The two arguments left out below come from the global program: its table, and this count,
    // which cuts the run from 990 to 1200 at 1000.
    Program.PositionCount = 1000;
    SetRuns(Program.TrackTable, 5, {{990, 1200}});
    EXPECT_EQ(ListAreas(5), (Areas{{990, 1000}}));
}

TEST_F(AreasTest, ListsNothingForTrackOutsideRange) {
    TrackWords table{};
    // Every bit is on, so any bit looked up for a track that does not exist would produce a run;
    // an empty list shows that the track number itself was checked.
    table.fill(0xFFFF);
    EXPECT_EQ(ListAreas(0, table, 4096), Areas{});
    EXPECT_EQ(ListAreas(17, table, 4096), Areas{});
}

TEST_F(AreasTest, SetAndClearMergeAndSplit) {
    enum class Op { Set, Clear };
    struct Case {
        const char* name;
        Areas before;
        Op op;
        ActiveArea range;
        Areas after;
    };
    // Ranges include both ends. Setting 21 to 25 beside 10 to 20 gives one area, as no gap is
    // left, and clearing 7 to 7 splits 5 to 9 in two. An inverted range changes nothing, and a
    // range that reaches outside the table is cut to it: 4090 to 5000 sets up to 4096, and 0 to 3
    // starts at 1.
    const Case cases[] = {
        {"set single position", {}, Op::Set, {7, 7}, {{7, 7}}},
        {"clear single position", {{5, 9}}, Op::Clear, {7, 7}, {{5, 6}, {8, 9}}},
        {"set inside an area", {{10, 20}}, Op::Set, {12, 15}, {{10, 20}}},
        {"set over two areas and the gap", {{10, 20}, {30, 40}}, Op::Set, {15, 35}, {{10, 40}}},
        {"set touching an area", {{10, 20}}, Op::Set, {21, 25}, {{10, 25}}},
        {"set whole track", {{10, 20}}, Op::Set, {1, 4096}, {{1, 4096}}},
        {"clear middle", {{1, 200}}, Op::Clear, {50, 60}, {{1, 49}, {61, 200}}},
        {"clear where nothing is", {{10, 20}}, Op::Clear, {30, 40}, {{10, 20}}},
        {"clear over an edge", {{10, 20}}, Op::Clear, {5, 12}, {{13, 20}}},
        {"clear whole area", {{10, 20}, {30, 40}}, Op::Clear, {10, 20}, {{30, 40}}},
        {"set inverted range", {{10, 20}}, Op::Set, {30, 25}, {{10, 20}}},
        {"clear inverted range", {{10, 20}}, Op::Clear, {15, 12}, {{10, 20}}},
        {"set past the table", {}, Op::Set, {4090, 5000}, {{4090, 4096}}},
        {"set from position 0", {}, Op::Set, {0, 3}, {{1, 3}}},
        {"clear past the table", {{4000, 4096}}, Op::Clear, {4095, 65535}, {{4000, 4094}}},
    };
    const unsigned track = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitialiseProgram();
        FillNeighbours(Program.TrackTable);
        SetRuns(Program.TrackTable, track, c.before);
        // A copy from before the change. Further down its track is emptied and filled with the
        // expected runs, so that comparing the whole records also covers the neighbouring tracks
        // and the other fields.
        ProgramRecord expected = Program;
        if (c.op == Op::Set) {
            SetArea(track, c.range);
        } else {
            ClearArea(track, c.range);
        }
        EXPECT_EQ(ListAreas(track), c.after);
        // Other tracks and everything around the table stay as they were.
        for (std::size_t i = 0; i < MaxPositions; ++i) {
            ClearTrackBit(expected.TrackTable, i, track);
        }
        SetRuns(expected.TrackTable, track, c.after);
        EXPECT_EQ(Program, expected);
    }
}

TEST_F(AreasTest, SetAndClearIgnoreTrackOutsideRange) {
    TrackWords table{};
    // Bits 0 and 15 are on because the clear runs after the set: a stray bit would be removed
    // again, and only a bit that was on beforehand shows the loss.
    table[0] = 0x8001;
    for (unsigned track : {0u, 17u, 32u}) {
        SCOPED_TRACE(track);
        SetArea(track, {1, 4096}, table);
        ClearArea(track, {1, 4096}, table);
        EXPECT_EQ(table[0], 0x8001);
        EXPECT_EQ(table[1], 0);
    }
}

TEST_F(AreasTest, LineTextInPositionsOrGridSteps) {
    struct Case {
        uint16_t positions, gridSize;
        ActiveArea area;
        Units units;
        const char* expected;
    };
    // Numbers are padded to four digits. With 4096 positions and 360 steps a step spans about
    // 11.38 positions, so position 11 is still in step 1 and 12 begins step 2. With more steps
    // than positions, position 1 shows as step 6 and position 4 as step 40.
    const Case cases[] = {
        {4096, 4096, {1, 100}, Units::Positions, "  0001   -   0100"},
        {4096, 4096, {4096, 4096}, Units::Positions, "  4096   -   4096"},
        {4096, 360, {12, 23}, Units::Positions, "  0012   -   0023"},
        {4096, 360, {12, 23}, Units::GridSteps, "  0002   -   0002"},
        {4096, 360, {1, 4096}, Units::GridSteps, "  0001   -   0360"},
        {4096, 360, {11, 12}, Units::GridSteps, "  0001   -   0002"},
        {4096, 4096, {5, 5}, Units::GridSteps, "  0005   -   0005"},
        {360, 4096, {1, 4}, Units::GridSteps, "  0006   -   0040"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.positions << "/" << c.gridSize << " " << c.area);
        UseGrid(c.positions, c.gridSize);
        EXPECT_EQ(AreaLineText(c.area, c.units), c.expected);
    }
}

TEST_F(AreasTest, ReadsAndChecksTheTypedRange) {
    struct Case {
        uint16_t positions, gridSize;
        const char* start;
        const char* end;
        Units units;
        std::optional<ActiveArea> expected;
    };
    constexpr auto P = Units::Positions;
    constexpr auto G = Units::GridSteps;
    // The typed numbers are checked against the position count before any conversion, so with 360
    // positions and 4096 steps the step 400 is refused although the grid has it. A range in steps
    // then runs from the first position of its first step to the last position of its last step:
    // step 2 of 360 covers 12 to 23. Where a step has no position, the result may be inverted,
    // such as 1 to 0.
    const Case cases[] = {
        {4096, 4096, "1", "100", P, ActiveArea{1, 100}},
        {4096, 4096, "5", "5", P, ActiveArea{5, 5}},
        {4096, 4096, "1", "4096", P, ActiveArea{1, 4096}},
        {4096, 4096, " 12", "+20", P, ActiveArea{12, 20}},
        {4096, 4096, "12ab", "20", P, ActiveArea{12, 20}},
        // Only four characters count: 12345 is 1234.
        {4096, 4096, "1", "12345", P, ActiveArea{1, 1234}},
        {4096, 4096, "0", "0", P, std::nullopt},
        {4096, 4096, "0", "10", P, std::nullopt},
        {4096, 4096, "", "", P, std::nullopt},
        {4096, 4096, "5", "", P, std::nullopt},
        {4096, 4096, "x", "5", P, std::nullopt},
        {4096, 4096, "10", "5", P, std::nullopt},
        {4096, 4096, "1", "4097", P, std::nullopt},
        {1000, 1000, "1", "1001", P, std::nullopt},
        {1000, 1000, "1001", "1001", P, std::nullopt},
        // Negative entries wrap to large unsigned values.
        {4096, 4096, "-1", "5", P, std::nullopt},
        {4096, 4096, "1", "-1", P, std::nullopt},
        // Grid steps widen to whole steps.
        {4096, 360, "1", "360", G, ActiveArea{1, 4096}},
        {4096, 360, "1", "1", G, ActiveArea{1, 11}},
        {4096, 360, "2", "2", G, ActiveArea{12, 23}},
        {4096, 360, "360", "360", G, ActiveArea{4086, 4096}},
        {4096, 1000, "2", "3", G, ActiveArea{5, 12}},
        {1000, 360, "3", "4", G, ActiveArea{7, 11}},
        {4096, 4096, "7", "9", G, ActiveArea{7, 9}},
        // The bounds are those of positions, also for steps.
        {4096, 360, "0", "1", G, std::nullopt},
        {4096, 360, "5", "2", G, std::nullopt},
        {360, 4096, "1", "400", G, std::nullopt},
        // Steps that no position carries stay as typed.
        {360, 4096, "6", "300", G, ActiveArea{1, 26}},
        {360, 4096, "1", "2", G, ActiveArea{1, 0}},
        {360, 4096, "7", "7", G, ActiveArea{7, 1}},
        // A first step of the second turn maps past the last position.
        {4096, 360, "361", "400", G, ActiveArea{4097, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.positions << "/" << c.gridSize << " \"" << c.start << "\"-\"" << c.end
                     << "\"" << (c.units == G ? " steps" : ""));
        // Has to come before ReadRange, which uses the position count for its bounds and the map
        // for grid steps.
        UseGrid(c.positions, c.gridSize);
        EXPECT_EQ(ReadRange(c.start, c.end, c.units), c.expected);
    }
}

TEST_F(AreasTest, GridStepsThatCarryNoPositionChangeNothing) {
    UseGrid(360, 4096);
    const TrackWords before = Program.TrackTable;
    for (const auto& [start, end] : {std::pair{"1", "2"}, std::pair{"7", "7"}}) {
        SCOPED_TRACE(start);
        const std::optional<ActiveArea> range = ReadRange(start, end, Units::GridSteps);
        // The range is accepted although it comes out inverted, as 1 to 0 and 7 to 1; it is
        // SetArea that then leaves the table alone.
        ASSERT_TRUE(range.has_value());
        SetArea(1, *range);
        EXPECT_EQ(Program.TrackTable, before);
    }
}

TEST_F(AreasTest, WholeGridSetsEveryPosition) {
    UseGrid(4096, 360);
    const std::optional<ActiveArea> range = ReadRange("1", "360", Units::GridSteps);
    ASSERT_TRUE(range.has_value());
    SetArea(2, *range);
    EXPECT_EQ(ListAreas(2), (Areas{{1, 4096}}));
    // Step 2 covers the positions 12 to 23, so the full track splits into 1 to 11 and 24 to 4096.
    ClearArea(2, *ReadRange("2", "2", Units::GridSteps));
    EXPECT_EQ(ListAreas(2), (Areas{{1, 11}, {24, 4096}}));
}

TEST_F(AreasTest, SelectedAreaFillsStartAndEnd) {
    struct Case {
        uint16_t positions, gridSize;
        ActiveArea area;
        Units units;
        RangeFields expected;
    };
    // The fields hold plain numbers without the padding of the list lines. In grid steps each end
    // is converted on its own: with 360 steps, 13 lies inside step 2 and 4096 in step 360.
    const Case cases[] = {
        {4096, 360, {12, 23}, Units::Positions, {"12", "23"}},
        {4096, 360, {1, 4096}, Units::Positions, {"1", "4096"}},
        {4096, 360, {12, 23}, Units::GridSteps, {"2", "2"}},
        {4096, 360, {13, 4096}, Units::GridSteps, {"2", "360"}},
        {4096, 1000, {5, 9}, Units::GridSteps, {"2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.positions << "/" << c.gridSize << " " << c.area);
        UseGrid(c.positions, c.gridSize);
        EXPECT_EQ(AreaSelectionFields(c.area, c.units), c.expected);
    }
}

// Selecting an area in grid steps and deleting it clears the whole steps it touches.
TEST_F(AreasTest, SelectionReadsBackAsWholeSteps) {
    UseGrid(4096, 360);
    // Position 13 lies in step 2, which begins at 12, and 30 lies in step 3, which ends at 34. The
    // way back therefore widens 13 to 30 into 12 to 34.
    const RangeFields fields = AreaSelectionFields({13, 30}, Units::GridSteps);
    EXPECT_EQ(ReadRange(fields.start, fields.end, Units::GridSteps), (ActiveArea{12, 34}));
}

}  // namespace
