/*
 * Checks ApplyProgramLimits, which tests the counts of a record and brings its zero point into
 * range. A refusal leaves the record untouched, while a reduced zero point comes with a note and
 * still counts as ok. The second test confirms through DeviceIndex that the reduction does not
 * move any position.
 */
#include "model/program_limits.h"

#include <gtest/gtest.h>

namespace {

// The one rule for programs from outside: refusals name the field and leave the record as it
// was; a zero point at or beyond the position count becomes its remainder, with a note.
TEST(ProgramLimits, RefusesWhatTheRecordCannotHoldAndReducesTheZeroPoint) {
    struct Case {
        uint16_t positions, tracks, grid, zeroPoint;
        const char* refusal;
        uint16_t zeroAfter;
        const char* note;
    };
    // ZeroPoint counts from 0 and the note from 1: 1999 less 5 * 360 is 199, reported as 2000 and
    // 200. Rows with bad counts keep even a zero point that is too large, such as 5000, because
    // the refusal comes before the reduction.
    const Case cases[] = {
        {4096, 8, 4096, 4095, "", 4095, ""},
        {1, 1, 1, 0, "", 0, ""},
        {360, 16, 360, 359, "", 359, ""},
        {360, 8, 360, 360, "", 0,
         "The zero point 361 lies beyond the position count 360; it is taken as 1, the same place "
         "on the shaft."},
        {360, 8, 360, 1999, "", 199,
         "The zero point 2000 lies beyond the position count 360; it is taken as 200, the same "
         "place on the shaft."},
        {1, 8, 4096, 65535, "", 0,
         "The zero point 65536 lies beyond the position count 1; it is taken as 1, the same place "
         "on the shaft."},
        {0, 8, 4096, 0, "The position count 0 lies outside 1 to 4096.", 0, ""},
        {4097, 8, 4096, 5000, "The position count 4097 lies outside 1 to 4096.", 5000, ""},
        {4096, 0, 4096, 0, "The track count 0 lies outside 1 to 16.", 0, ""},
        {4096, 17, 4096, 0, "The track count 17 lies outside 1 to 16.", 0, ""},
        {4096, 8, 0, 0, "The grid size 0 lies outside 1 to 4096.", 0, ""},
        {360, 8, 4097, 400, "The grid size 4097 lies outside 1 to 4096.", 400, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.positions << "/" << c.tracks << "/" << c.grid << " z" << c.zeroPoint);
        ProgramRecord record;
        record.PositionCount = c.positions;
        record.TrackCount = c.tracks;
        record.GridSize = c.grid;
        record.ZeroPoint = c.zeroPoint;
        // A mark in the table, so that the comparison of whole records below also shows that the
        // tracks were left alone.
        record.TrackTable[3] = 0x1234;
        ProgramRecord expected = record;
        expected.ZeroPoint = c.zeroAfter;
        const ProgramLimits limits = ApplyProgramLimits(record);
        EXPECT_EQ(limits.refusal, c.refusal);
        EXPECT_EQ(limits.ok(), std::string(c.refusal).empty());
        EXPECT_EQ(limits.note, c.note);
        EXPECT_EQ(record, expected);
    }
}

// The reduced zero point maps every device position onto the same index as the original.
TEST(ProgramLimits, ReducedZeroPointNamesTheSamePlace) {
    // Both values of CodeRise are tried, so the equality does not rest on one of them.
    for (const char codeRise : {'1', '2'}) {
        ProgramRecord original;
        original.PositionCount = 360;
        original.TrackCount = 8;
        original.GridSize = 360;
        original.CodeRise = codeRise;
        original.ZeroPoint = 2000;
        ProgramRecord reduced = original;
        ASSERT_TRUE(ApplyProgramLimits(reduced).ok());
        ASSERT_EQ(reduced.ZeroPoint, 200);  // 2000 mod 360
        // p runs through MaxPositions and so far beyond the 360 positions of the record; the two
        // records must agree there as well.
        for (uint16_t p = 0; p < MaxPositions; ++p) {
            ASSERT_EQ(DeviceIndex(p, reduced), DeviceIndex(p, original)) << codeRise << " " << p;
        }
    }
}

}  // namespace
