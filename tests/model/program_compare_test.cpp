/*
 * Checks how ComparePrograms reports the differences between two program records: header fields,
 * track descriptions, and runs of positions per track. Sample supplies the base record, an edit
 * changes a copy, and the returned lists are compared whole, so a surplus difference fails as well
 * as a missing one. The scope limits how many tracks and description bytes count, and whether the
 * grid fields do. Different position counts rule out the track comparison, but the other fields
 * are still reported.
 */
#include "model/program_compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "model/variant.h"

// Readable failures; found by argument lookup, so they live beside the types.
static std::ostream& operator<<(std::ostream& out, const HeaderDifference& d) {
    return out << static_cast<int>(d.field) << ": " << d.first << "/" << d.second;
}
static std::ostream& operator<<(std::ostream& out, const DescriptionDifference& d) {
    return out << d.track << ": " << d.first << "/" << d.second;
}
// Prints the track number and then each run with its side, such as 3: 29..29 second 51..53 second.
static std::ostream& operator<<(std::ostream& out, const TrackDifference& d) {
    out << d.track << ":";
    for (const DifferingRun& run : d.runs) {
        out << " " << run.area.first << ".." << run.area.last
            << (run.on == ProgramSide::First ? " first" : " second");
    }
    return out;
}

namespace {

using Edit = std::function<void(ProgramRecord&)>;

// A program with something in every track, so that a comparison that mixes tracks up shows.
ProgramRecord Sample() {
    InitialiseProgram();
    ProgramRecord record = Program;
    // Areas count from 1 and include both ends: track 2 holds 20 to 40, track 3 holds 30 to 50 and
    // track 4 holds 40 to 60. The edits further down rely on these places.
    for (unsigned n = 1; n <= MaxTracks; ++n) {
        SetArea(n, {static_cast<uint16_t>(10 * n), static_cast<uint16_t>(10 * n + 20)},
                record.TrackTable);
    }
    // Slot 1 belongs to track 2; the other slots keep their initial names, such as B1 and B16.
    SetSlotText(record.TrackDescription[1], "Knife");
    return record;
}

void Flip(ProgramRecord& r, std::size_t position, unsigned track) {
    // Position and track count from 1, table index and bit from 0. XOR clears a bit that is
    // already on, so whether an edit adds or removes a position depends on what Sample put there.
    r.TrackTable[position - 1] =
        static_cast<PositionWord>(r.TrackTable[position - 1] ^ (1u << (track - 1)));
}

// Eight tracks, eight description bytes and no grid fields, so a change in track 9, in a ninth
// byte or in the grid size does not count.
constexpr CompareScope ControllerLike{8, 8, false};

TEST(ProgramCompare, NamesEveryDifferenceWithinTheScope) {
    struct Case {
        const char* name;
        Edit edit;
        CompareScope scope;
        std::vector<HeaderDifference> header;
        std::vector<DescriptionDifference> descriptions;
        bool comparable;
        std::vector<TrackDifference> tracks;
    };
    // The edited record is passed second, so a bit that an edit adds belongs to
    // ProgramSide::Second and one it removes to First. A description ends at its first zero, which
    // is why the x in byte 5 of B1 is no difference. Within ControllerLike the reported text
    // itself is cut too: ABCDEFGHI appears as ABCDEFGH.
    const Case cases[] = {
        {"equal", [](ProgramRecord&) {}, WholeRecordScope, {}, {}, true, {}},
        {"first bit",
         [](ProgramRecord& r) { Flip(r, 1, 1); },
         WholeRecordScope,
         {},
         {},
         true,
         {{1, {{{1, 1}, ProgramSide::Second}}}}},
        {"last bit of the last track",
         [](ProgramRecord& r) { Flip(r, 4096, 16); },
         WholeRecordScope,
         {},
         {},
         true,
         {{16, {{{4096, 4096}, ProgramSide::Second}}}}},
        {"an area grown at both ends",
         [](ProgramRecord& r) {
             // Track 3 already holds 30 to 50, so the added ends come out as two runs without the
             // unchanged middle.
             SetArea(3, {29, 29}, r.TrackTable);
             SetArea(3, {51, 53}, r.TrackTable);
         },
         WholeRecordScope,
         {},
         {},
         true,
         {{3, {{{29, 29}, ProgramSide::Second}, {{51, 53}, ProgramSide::Second}}}}},
        {"two tracks, a cam taken away and one added",
         [](ProgramRecord& r) {
             // All of track 2's area goes, while position 7 lies outside track 5's 50 to 70, so
             // the flip there adds a bit.
             ClearArea(2, {20, 40}, r.TrackTable);
             Flip(r, 7, 5);
         },
         WholeRecordScope,
         {},
         {},
         true,
         {{2, {{{20, 40}, ProgramSide::First}}}, {5, {{{7, 7}, ProgramSide::Second}}}}},
        {"beyond the position count",
         [](ProgramRecord& r) {
             // The flipped bit lies just beyond the shorter revolution; it is not reported, as
             // 4096 and 360 positions are not compared track by track.
             r.PositionCount = 360;
             Flip(r, 361, 1);
         },
         WholeRecordScope,
         {{HeaderField::PositionCount, 4096, 360}},
         {},
         false,
         {}},
        {"track count",
         [](ProgramRecord& r) { r.TrackCount = 3; },
         WholeRecordScope,
         {{HeaderField::TrackCount, DefaultTrackCount, 3}},
         {},
         true,
         {}},
        {"zero point",
         [](ProgramRecord& r) { r.ZeroPoint = 99; },
         WholeRecordScope,
         {{HeaderField::ZeroPoint, 0, 99}},
         {},
         true,
         {}},
        {"code rise",
         [](ProgramRecord& r) { r.CodeRise = '1'; },
         WholeRecordScope,
         {{HeaderField::CodeRise, '2', '1'}},
         {},
         true,
         {}},
        {"grid",
         [](ProgramRecord& r) {
             // The differences are expected in this order, because the vectors are compared
             // element by element.
             r.ShowGrid = 1;
             r.GridChoice = 1015;
             r.GridSize = 360;
         },
         WholeRecordScope,
         {{HeaderField::ShowGrid, 0, 1},
          {HeaderField::GridChoice, 1014, 1015},
          {HeaderField::GridSize, 4096, 360}},
         {},
         true,
         {}},
        {"grid, which a controller does not hold",
         [](ProgramRecord& r) {
             r.ShowGrid = 1;
             r.GridSize = 360;
         },
         ControllerLike,
         {},
         {},
         true,
         {}},
        {"description",
         [](ProgramRecord& r) { SetSlotText(r.TrackDescription[15], "Glue"); },
         WholeRecordScope,
         {},
         {{16, "B16", "Glue"}},
         true,
         {}},
        {"description beyond the scope's tracks",
         [](ProgramRecord& r) { SetSlotText(r.TrackDescription[15], "Glue"); },
         ControllerLike,
         {},
         {},
         true,
         {}},
        {"description after its zero",
         [](ProgramRecord& r) { r.TrackDescription[0][5] = 'x'; },
         WholeRecordScope,
         {},
         {},
         true,
         {}},
        {"description in its ninth byte",
         [](ProgramRecord& r) { SetSlotText(r.TrackDescription[0], "ABCDEFGHI"); },
         WholeRecordScope,
         {},
         {{1, "B1", "ABCDEFGHI"}},
         true,
         {}},
        {"ninth byte, which a controller does not hold",
         [](ProgramRecord& r) { SetSlotText(r.TrackDescription[0], "ABCDEFGHI"); },
         ControllerLike,
         {},
         {{1, "B1", "ABCDEFGH"}},
         true,
         {}},
        {"a track beyond the scope's tracks",
         [](ProgramRecord& r) { Flip(r, 1, 9); },
         ControllerLike,
         {},
         {},
         true,
         {}},
        {"different sizes: fields still compared, tracks not",
         [](ProgramRecord& r) {
             // The flip in track 1 must stay unreported while the zero point and the description
             // still appear.
             r.PositionCount = 1000;
             r.ZeroPoint = 5;
             SetSlotText(r.TrackDescription[1], "Saw");
             Flip(r, 1, 1);
         },
         WholeRecordScope,
         {{HeaderField::PositionCount, 4096, 1000}, {HeaderField::ZeroPoint, 0, 5}},
         {{2, "Knife", "Saw"}},
         false,
         {}},
    };
    const ProgramRecord base = Sample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy per case keeps one edit from reaching the next.
        ProgramRecord other = base;
        c.edit(other);
        const ProgramComparison comparison = ComparePrograms(base, other, c.scope);
        EXPECT_EQ(comparison.header, c.header);
        EXPECT_EQ(comparison.descriptions, c.descriptions);
        EXPECT_EQ(comparison.tracksComparable, c.comparable);
        EXPECT_EQ(comparison.tracks, c.tracks);
        // A row with different sizes has an empty track list but is still unequal, through its
        // position count in the header.
        EXPECT_EQ(comparison.Equal(),
                  c.header.empty() && c.descriptions.empty() && c.tracks.empty());
    }
}

// The two sides keep their places: the first record's values come first.
TEST(ProgramCompare, KeepsTheOrderOfTheTwoPrograms) {
    const ProgramRecord base = Sample();
    ProgramRecord other = base;
    other.ZeroPoint = 7;
    SetSlotText(other.TrackDescription[2], "Saw");
    const ProgramComparison comparison = ComparePrograms(other, base);
    ASSERT_EQ(comparison.header.size(), 1u);
    // The edited record is the first argument here, so its 7 stands before the 0 of the base.
    EXPECT_EQ(comparison.header[0], (HeaderDifference{HeaderField::ZeroPoint, 7, 0}));
    ASSERT_EQ(comparison.descriptions.size(), 1u);
    EXPECT_EQ(comparison.descriptions[0], (DescriptionDifference{3, "Saw", "B3"}));
}

// Descriptions that differ only beyond the bytes a controller keeps are equal for it.
TEST(ProgramCompare, DescriptionsCountWithinTheScopesBytes) {
    ProgramRecord first = Sample();
    ProgramRecord second = first;
    SetSlotText(first.TrackDescription[0], "ABCDEFGH");
    SetSlotText(second.TrackDescription[0], "ABCDEFGHI");
    EXPECT_EQ(ComparePrograms(first, second).descriptions.size(), 1u);
    EXPECT_TRUE(ComparePrograms(first, second, ControllerLike).Equal());
}

// A run of positions that only the first program sets, followed at once by one that only the
// second sets, stays two runs: a cam moved by ten positions shows where it was and where it is.
TEST(ProgramCompare, AdjoiningRunsOfEitherSideKeepTheirSides) {
    ProgramRecord first = Sample();
    ProgramRecord second = first;
    // Sample's own area of track 4 is cleared in both, leaving the moved cam to stand alone in the
    // track.
    ClearArea(4, {40, 60}, first.TrackTable);
    ClearArea(4, {40, 60}, second.TrackTable);
    SetArea(4, {100, 109}, first.TrackTable);
    SetArea(4, {110, 119}, second.TrackTable);
    const ProgramComparison comparison = ComparePrograms(first, second);
    ASSERT_EQ(comparison.tracks.size(), 1u);
    // Positions 109 and 110 adjoin, but a run ends where the side changes; one run of 100 to 119
    // could not name a single side.
    EXPECT_EQ(comparison.tracks[0],
              (TrackDifference{
                  4, {{{100, 109}, ProgramSide::First}, {{110, 119}, ProgramSide::Second}}}));
}

}  // namespace
