/*
 * Checks the view of the track table as areas, runs of positions that share one nonzero word, and
 * the editing built on it. An area is turned into a line of text, the line is split into entry
 * fields, the fields are read back as a range, and the range is filled or cleared in the table.
 * The tests cover these steps singly and then chained together. The fixture rebuilds the grid map
 * after initialising, because conversions to and from grid steps read it. Where the S variant
 * handles two value digits and the others four, the expectations depend on IsSVariant.
 */
#include "model/value_areas.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "model/grid.h"
#include "model/variant.h"

// Readable failures; found by argument lookup, so it lives beside the type.
static std::ostream& operator<<(std::ostream& out, const ValueArea& area) {
    // The stream is set back to decimal, or the numbers printed after an area in the same message
    // would come out in hexadecimal.
    return out << area.first << ".." << area.last << ":" << std::hex << area.word << std::dec;
}

namespace {

using ValueAreas = std::vector<ValueArea>;

class ValueAreasTest : public testing::Test {
  protected:
    void SetUp() override {
        InitialiseProgram();
        RebuildGridMap();
    }

    static void SetRuns(TrackWords& table, const ValueAreas& runs) {
        for (const ValueArea& run : runs) {
            // Both ends are included and positions count from 1, so a run must not start at 0. The
            // word replaces what was there, which lets later runs overwrite earlier ones.
            for (std::size_t p = run.first; p <= run.last; ++p) {
                table[p - 1] = run.word;
            }
        }
    }
};

TEST_F(ValueAreasTest, ListsRunsOfEqualNonzeroWords) {
    struct Case {
        const char* name;
        uint16_t positions;
        ValueAreas runs;
        ValueAreas expected;
    };
    // An area ends where the word changes, so equal words separated by a zero stay two areas. The
    // list ascends by position and does not join the end of the revolution to its start. Positions
    // past the count are left out: 300..400 with 360 positions is listed as 300..360.
    const Case cases[] = {
        {"empty", 4096, {}, {}},
        {"single position", 4096, {{5, 5, 0x01}}, {{5, 5, 0x01}}},
        {"whole table", 4096, {{1, 4096, 0xFFFF}}, {{1, 4096, 0xFFFF}}},
        {"adjacent different words",
         4096,
         {{1, 10, 0x01}, {11, 20, 0x03}},
         {{1, 10, 0x01}, {11, 20, 0x03}}},
        {"zero splits", 4096, {{1, 10, 0x81}, {12, 20, 0x81}}, {{1, 10, 0x81}, {12, 20, 0x81}}},
        {"no wrap",
         4096,
         {{4000, 4096, 0x40}, {1, 100, 0x40}},
         {{1, 100, 0x40}, {4000, 4096, 0x40}}},
        {"cut at position count", 360, {{300, 400, 0x0100}}, {{300, 360, 0x0100}}},
        {"beyond position count", 360, {{361, 400, 0x02}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackWords table{};
        SetRuns(table, c.runs);
        EXPECT_EQ(ListValueAreas(table, c.positions), c.expected);
    }
}

TEST_F(ValueAreasTest, FillAndClearOverwriteAllTracks) {
    enum class Op { Fill, Clear };
    struct Case {
        const char* name;
        ValueAreas before;
        Op op;
        ActiveArea range;
        PositionWord value;
        ValueAreas after;
    };
    // Ranges include both ends, so clearing 50..60 leaves 1..49 and 61..200. The fill replaces the
    // whole word and does not combine tracks. A range whose end lies before its start changes
    // nothing, and one that reaches outside the table is cut to 1..4096.
    const Case cases[] = {
        {"fill empty", {}, Op::Fill, {1, 100}, 0x81, {{1, 100, 0x81}}},
        {"fill single position", {}, Op::Fill, {7, 7}, 0x02, {{7, 7, 0x02}}},
        {"fill overwrites other tracks",
         {{1, 50, 0x0F}},
         Op::Fill,
         {11, 20},
         0x81,
         {{1, 10, 0x0F}, {11, 20, 0x81}, {21, 50, 0x0F}}},
        {"fill joins equal neighbours",
         {{1, 10, 0x05}, {21, 30, 0x05}},
         Op::Fill,
         {11, 20},
         0x05,
         {{1, 30, 0x05}}},
        {"fill with 0 clears",
         {{1, 200, 0x33}},
         Op::Fill,
         {50, 60},
         0,
         {{1, 49, 0x33}, {61, 200, 0x33}}},
        {"clear middle",
         {{1, 200, 0x33}},
         Op::Clear,
         {50, 60},
         0,
         {{1, 49, 0x33}, {61, 200, 0x33}}},
        {"clear across runs",
         {{1, 10, 0x01}, {11, 20, 0x03}},
         Op::Clear,
         {5, 15},
         0,
         {{1, 4, 0x01}, {16, 20, 0x03}}},
        {"fill inverted range", {{1, 10, 0x01}}, Op::Fill, {9, 3}, 0xFF, {{1, 10, 0x01}}},
        {"clear inverted range", {{1, 10, 0x01}}, Op::Clear, {9, 3}, 0, {{1, 10, 0x01}}},
        {"fill past the table", {}, Op::Fill, {4095, 9000}, 0x10, {{4095, 4096, 0x10}}},
        {"fill from position 0", {}, Op::Fill, {0, 2}, 0x10, {{1, 2, 0x10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitialiseProgram();
        SetRuns(Program.TrackTable, c.before);
        // A copy of the whole record from before the operation. Its table is later replaced by the
        // expected one, so the final comparison also catches a change to another field.
        ProgramRecord expected = Program;
        if (c.op == Op::Fill) {
            FillRange(c.range, c.value);
        } else {
            ClearRange(c.range);
        }
        // Without arguments the list is made from Program's own table and position count.
        EXPECT_EQ(ListValueAreas(), c.after);
        // Nothing around the table is touched.
        expected.TrackTable = {};
        SetRuns(expected.TrackTable, c.after);
        EXPECT_EQ(Program, expected);
    }
}

TEST_F(ValueAreasTest, LineTextShowsTheVariantsDigits) {
    struct Case {
        ValueArea area;
        const char* sVariant;
        const char* otherVariants;
    };
    // Positions are padded to four decimal digits and the value is in capital hexadecimal digits.
    // ValueLineFields takes the line apart again, so a change to this layout affects both
    // functions.
    const Case cases[] = {
        {{1, 100, 0x81}, " 0001  -  0100 :    81", " 0001  -  0100 :    0081"},
        {{12, 4096, 0x05}, " 0012  -  4096 :    05", " 0012  -  4096 :    0005"},
        // The width is a minimum: tracks above 8 widen the S variant's value.
        {{4096, 4096, 0x1234}, " 4096  -  4096 :    1234", " 4096  -  4096 :    1234"},
        {{3, 9, 0x0100}, " 0003  -  0009 :    100", " 0003  -  0009 :    0100"},
        {{1, 1, 0xABCD}, " 0001  -  0001 :    ABCD", " 0001  -  0001 :    ABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area);
        EXPECT_EQ(ValueAreaLineText(c.area), IsSVariant ? c.sVariant : c.otherVariants);
    }
}

TEST_F(ValueAreasTest, ValueFieldReadsTheVariantsDigits) {
    EXPECT_EQ(ValueFieldLength, IsSVariant ? 2u : 4u);
    struct Case {
        const char* text;
        PositionWord sVariant, otherVariants;
    };
    // The text is cut to the variant's length before it is converted: "123" is read as "12" by the
    // S variant, giving 0x12, and as 0x123 by the others. Empty text gives 0.
    const Case cases[] = {
        {"", 0, 0},           {"F", 15, 15},          {"81", 0x81, 0x81},
        {"123", 0x12, 0x123}, {"FFFF", 0xFF, 0xFFFF}, {"1234", 0x12, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadValueField(c.text), IsSVariant ? c.sVariant : c.otherVariants);
    }
}

// Only the characters the variant reads count; one that is not a digit 0-9 or A-F makes the
// entry invalid instead of giving arbitrary track bits.
TEST_F(ValueAreasTest, ValueFieldIsHexOnlyForHexadecimalDigits) {
    struct Case {
        const char* text;
        bool sVariant, otherVariants;
    };
    // In "12G" the S variant stops before the G, so the entry is valid there and invalid
    // elsewhere. ':' follows '9' and '@' comes before 'A' in the character set, so these cases
    // check the edges of the accepted ranges. Lower-case digits are refused, and so is a leading
    // space.
    const Case cases[] = {
        {"", true, true},     {"0", true, true},     {"9F", true, true},   {"AB12", true, true},
        {"G", false, false},  {"ab", false, false},  {" 1", false, false}, {"1-", false, false},
        {"12G", true, false}, {"FFF:", true, false}, {"@", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValueFieldIsHex(c.text), IsSVariant ? c.sVariant : c.otherVariants);
    }
}

TEST_F(ValueAreasTest, NewOverARangeShowsOneLine) {
    const std::optional<ActiveArea> range = ReadRange("1", "100", Units::Positions);
    ASSERT_TRUE(range.has_value());
    // 0x81 has bits 0 and 7 set, which are tracks 1 and 8.
    FillRange(*range, ReadValueField("81"));
    for (std::size_t i = 0; i < 100; ++i) {
        ASSERT_TRUE(TrackIsOn(Program.TrackTable, i, 1)) << i;
        ASSERT_TRUE(TrackIsOn(Program.TrackTable, i, 8)) << i;
    }
    const ValueAreas areas = ListValueAreas();
    ASSERT_EQ(areas, (ValueAreas{{1, 100, 0x81}}));
    EXPECT_EQ(ValueAreaLineText(areas[0]),
              IsSVariant ? " 0001  -  0100 :    81" : " 0001  -  0100 :    0081");
}

TEST_F(ValueAreasTest, SelectedLineFillsTheFields) {
    struct Case {
        uint16_t positions, gridSize;
        ValueArea area;
        Units units;
        const char* start;
        const char* end;
    };
    // With grid 360, step 2 covers positions 12..23, so an area starting at 13 still shows step 2,
    // and position 4096 belongs to step 360. Positions keep their four digits from the line, while
    // steps are written without leading zeros.
    const Case cases[] = {
        {4096, 360, {12, 23, 0x81}, Units::Positions, "0012", "0023"},
        {4096, 360, {1, 4096, 0x81}, Units::Positions, "0001", "4096"},
        {4096, 360, {12, 23, 0x81}, Units::GridSteps, "2", "2"},
        {4096, 360, {13, 4096, 0x81}, Units::GridSteps, "2", "360"},
        {4096, 1000, {5, 9, 0x81}, Units::GridSteps, "2", "3"},
        {4096, 4096, {7, 7, 0x81}, Units::GridSteps, "7", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.positions << "/" << c.gridSize << " " << c.area);
        Program.PositionCount = c.positions;
        Program.GridSize = c.gridSize;
        // The steps are looked up in the map, so it has to be rebuilt after the sizes change and
        // before the fields are filled.
        RebuildGridMap();
        const ValueAreaFields fields = ValueLineFields(ValueAreaLineText(c.area), c.units);
        EXPECT_EQ(fields.start, c.start);
        EXPECT_EQ(fields.end, c.end);
        EXPECT_EQ(fields.value, IsSVariant ? "81" : "0081");
    }
}

TEST_F(ValueAreasTest, SelectedLineKeepsAllValueDigits) {
    const ValueAreaFields fields =
        ValueLineFields(ValueAreaLineText({1, 2, 0x1234}), Units::Positions);
    // The value is not cut to ValueFieldLength here: the S variant also gets all four digits.
    EXPECT_EQ(fields.value, "1234");
}

TEST_F(ValueAreasTest, ShortOrOddLineGivesWhatItHolds) {
    struct Case {
        const char* line;
        Units units;
        ValueAreaFields expected;
    };
    // A part missing from the line gives an empty field. Positions 0 and 9999 have no grid step,
    // so their digits are handed on unchanged even though steps were asked for.
    const Case cases[] = {
        {"", Units::GridSteps, {"", "", ""}},
        {" 0012", Units::Positions, {"0012", "", ""}},
        {" 0000  -  9999 :    7", Units::GridSteps, {"0000", "9999", "7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ValueLineFields(c.line, c.units), c.expected);
    }
}

// Selecting a line in grid steps and deleting it clears the whole steps of that area.
TEST_F(ValueAreasTest, SelectionReadsBackAsWholeSteps) {
    Program.GridSize = 360;
    RebuildGridMap();
    // The area begins and ends inside a step: 13 lies in step 2 (12..23) and 30 in step 3
    // (24..34). Read back, steps 2 to 3 give 12..34, so the clear covers more than was filled and
    // leaves nothing behind.
    FillRange({13, 30}, 0x04);
    const ValueAreaFields fields =
        ValueLineFields(ValueAreaLineText(ListValueAreas()[0]), Units::GridSteps);
    const std::optional<ActiveArea> range = ReadRange(fields.start, fields.end, Units::GridSteps);
    ASSERT_EQ(range, (ActiveArea{12, 34}));
    ClearRange(*range);
    EXPECT_EQ(ListValueAreas(), ValueAreas{});
}

}  // namespace
