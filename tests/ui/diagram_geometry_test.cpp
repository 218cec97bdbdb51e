/*
 * Checks the arithmetic behind the diagram without opening a window: ruler steps and numbers, the
 * cell under the mouse, grid steps, the view after a scroll or a drag, and the texts and the dial
 * that show them. Expected values are literals in tables, many of them at a limit or on either
 * side of a threshold. Indexes count from 0 and may run on into a second revolution, N further,
 * while the positions shown to the user count from 1. Several of the functions read global state,
 * so the fixture sets up the program and its grid before each test.
 */
#include "ui/diagram_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/grid.h"
#include "model/program.h"
#include "platform/messages.h"
#include "ui/edit_info.h"
#include "ui/info_dial.h"
#include "ui/status_fields.h"
#include "ui/text.h"

namespace {

class GeometryTest : public testing::Test {
  protected:
    void SetUp() override { Reset(4096, 360); }
    // The grid table depends on both sizes, so it is rebuilt after they are set. A test that needs
    // another grid calls this again instead of changing the fields alone, which would leave the
    // table of the old grid.
    void Reset(uint16_t positions, uint16_t gridSize) {
        InitialiseProgram();
        Program.PositionCount = positions;
        Program.GridSize = gridSize;
        RebuildGridMap();
    }
};

TEST_F(GeometryTest, RulerTickAndNumberSteps) {
    struct StepCase {
        uint32_t value;
        uint16_t tick, number;
    };
    // The values stand on both sides of each threshold. The tick step changes at 2, 10, 25, 50 and
    // 100, the number step at 100, 500 and 1000. The two functions take different values: ticks go
    // by positions per pair of pixels, as in the last check of this test, and numbers by the count
    // of positions in view.
    const StepCase cases[] = {
        {0, 1, 10},         {1, 1, 10},         {2, 10, 10},         {9, 10, 10},
        {10, 25, 10},       {24, 25, 10},       {25, 50, 10},        {49, 50, 10},
        {50, 100, 10},      {99, 100, 10},      {100, 1000, 100},    {250, 1000, 100},
        {499, 1000, 100},   {500, 1000, 500},   {750, 1000, 500},    {999, 1000, 500},
        {1000, 1000, 1000}, {4096, 1000, 1000}, {65535, 1000, 1000},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RulerTickStep(c.value), c.tick);
        EXPECT_EQ(RulerNumberStep(c.value), c.number);
    }
    // Count 100 in a window 200 pixels high: q = 100 ÷ 100 = 1, a tick at every position.
    EXPECT_EQ(RulerTickStep(100 / (200 / 2)), 1);
}

TEST_F(GeometryTest, RulerTickLengthsAndNumbers) {
    struct LengthCase {
        uint32_t v;
        int length;
    };
    // A thousand is shorter than the other multiples of 500 and 100.
    const LengthCase lengths[] = {{1000, 5}, {2000, 5}, {500, 7}, {1500, 7}, {100, 6}, {300, 6},
                                  {50, 5},   {150, 5},  {10, 4},  {20, 4},   {7, 3},   {1, 3}};
    for (const LengthCase& c : lengths) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(RulerTickLength(c.v), c.length);
    }
    struct NumberCase {
        uint32_t i;
        uint16_t n;
        uint32_t v;
    };
    // Indexes past the revolution start again from 1, not 0: with 360 positions, 360 and 720 both
    // read 360, and 370 reads 10. Just index 0 itself reads 0.
    const NumberCase numbers[] = {{300, 360, 300}, {360, 360, 360},    {370, 360, 10},
                                  {390, 360, 30},  {720, 360, 360},    {730, 360, 10},
                                  {0, 4096, 0},    {4096, 4096, 4096}, {4106, 4096, 10}};
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(RulerNumber(c.i, c.n), c.v);
    }
}

TEST_F(GeometryTest, RulerNumbersNeitherOverlapNorLeaveTheView) {
    // Numbers of 7 pixels per digit and a blank of 4 in a ruler of 734 pixels, the diagram of
    // the main window at its first size.
    constexpr double Pixels = 734;
    // Every count up to 200, where the steps and rounding change fastest, then each seventh to
    // keep the run short.
    for (uint32_t count = 10; count <= 4096; count += count < 200 ? 1 : 7) {
        for (uint32_t first : {0u, 1u, 7u, 95u, 3999u, 4090u, 4096u, 8000u}) {
            SCOPED_TRACE(testing::Message() << first << "+" << count);
            const double perPixel = count / Pixels;
            // A number's width in positions rather than pixels, rounded up so that it is never
            // taken as too narrow. With 4096 positions in 734 pixels, one pixel is 5.58 positions,
            // and the 28 pixels of a four-digit number are 157 positions.
            const auto width = [perPixel](uint32_t v) {
                return static_cast<int>(std::ceil(7 * std::to_string(v).size() * perPixel));
            };
            const int gap = static_cast<int>(std::ceil(4 * perPixel));
            const std::vector<uint32_t> at =
                RulerNumberIndexes(first, first + count, 4096, width, gap);
            const uint16_t step = RulerNumberStep(count);
            for (std::size_t k = 0; k < at.size(); ++k) {
                const uint32_t v = RulerNumber(at[k], 4096);
                ASSERT_EQ(v % step, 0u);
                // A number ends at its index and reaches to the left, so its left edge must not
                // lie before the view. The index is unsigned; without the cast, a width larger
                // than the index would wrap to a huge value and pass.
                ASSERT_GE(static_cast<int64_t>(at[k]) - width(v), first);
                if (k > 0) {
                    // The blank must fit between the left edge of this number and the index at
                    // which the one before it ends.
                    ASSERT_GE(static_cast<int64_t>(at[k]) - width(v) - gap, at[k - 1]);
                }
            }
            // From the start of the revolution there is always room for some.
            if (first == 0 && count >= 20) {
                // With 20 positions in view the step is 10, and both 10 and 20 have room to their
                // left.
                EXPECT_FALSE(at.empty());
            }
        }
    }
    // The whole revolution: 1000 to 4000; past N the numbers start from 10 again, and 4040 at
    // the left edge of the view is left out.
    const auto digits = [](uint32_t v) { return static_cast<int>(std::to_string(v).size()); };
    // Index 0 gets no number here: 200 positions wide, it would begin at -200.
    EXPECT_EQ(RulerNumberIndexes(
                  0, 4096, 4096, [](uint32_t) { return 200; }, 50),
              (std::vector<uint32_t>{1000, 2000, 3000, 4000}));
    // The 99 positions in view give a step of 10. A number of four digits at 4040 would begin at
    // 4036, before the view. Index 4096 reads 4096, no multiple of 10, so the next number after
    // 4090 is the 10 at index 4106.
    EXPECT_EQ(RulerNumberIndexes(4040, 4139, 4096, digits, 1),
              (std::vector<uint32_t>{4050, 4060, 4070, 4080, 4090, 4106, 4116, 4126, 4136}));
    // At the end of a revolution of 360 the last position is itself a multiple of 10, so 360 is
    // shown and the spacing stays even: index 370 reads 10.
    EXPECT_EQ(RulerNumberIndexes(300, 390, 360, digits, 1),
              (std::vector<uint32_t>{310, 320, 330, 340, 350, 360, 370, 380, 390}));
}

TEST_F(GeometryTest, CellUnderTheMouse) {
    struct CellCase {
        const char* name;
        uint16_t x, y;
        int width, height;
        ViewRangeValue view;
        uint16_t tracks;
        Cell cell;
    };
    // The index is first + x × count / width and the row is y × (tracks + 1) / height, both cut to
    // whole numbers. There is one row more than tracks, and row 0 lies above track 1. For the
    // offset view that is 4000 + 450 × 450 / 900 = 4225, and 449 × 9 / 450 gives row 8.
    const CellCase cases[] = {
        {"origin", 0, 0, 900, 450, {0, 900}, 8, {0, 0}},
        {"track 1", 10, 50, 900, 450, {0, 900}, 8, {10, 1}},
        {"last pixel", 899, 449, 900, 450, {0, 900}, 8, {899, 8}},
        {"offset view", 450, 449, 900, 450, {4000, 450}, 8, {4225, 8}},
        {"truncated", 1, 49, 900, 450, {0, 100}, 8, {0, 0}},
        {"below the client", 450, 460, 900, 450, {0, 900}, 8, {450, 9}},
        // Left of or above the client while captured: huge values that stop at the largest.
        {"left of the client", 65535, 10, 900, 450, {0, 900}, 8, {32767, 0}},
        {"above the client", 10, 65535, 900, 450, {0, 900}, 8, {10, 1310}},
        // A window of no size counts as one pixel.
        {"zero width", 3, 3, 0, 0, {100, 200}, 8, {700, 27}},
        // A damaged track count divides into at most the 16 tracks.
        {"too many tracks", 10, 449, 900, 450, {0, 900}, 65535, {10, 16}},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CellUnderMouse(c.x, c.y, c.width, c.height, c.view, c.tracks), c.cell);
    }
}

TEST_F(GeometryTest, GridLineDensity) {
    struct DensityCase {
        const char* name;
        uint8_t showGrid;
        uint16_t count;
        float ratio;
        int width;
        bool shown;
    };
    // Lines are shown while the count divided by the whole part of the ratio stays below half the
    // width. At 600 pixels the limit is 300: 3289 / 11 = 299 is shown, 4096 / 11 = 372 is not. A
    // ratio below 1 counts as 1. The ratios are 4096 / 360 and 360 / 4096.
    const DensityCase cases[] = {
        {"off", 0, 1000, 11.377f, 600, false},
        {"4096 / 11 = 372 is not below 300", 1, 4096, 11.377f, 600, false},
        {"90 steps", 1, 1000, 11.377f, 600, true},
        {"just below", 1, 3289, 11.377f, 600, true},  // 3289 / 11 = 299
        {"ratio 1", 1, 299, 1.0f, 600, true},
        {"ratio 1, one line per two pixels", 1, 300, 1.0f, 600, false},
        // Steps narrower than a position: the test must not divide by zero, and the lines,
        // one per position at most, are drawn only when positions lie two pixels apart.
        {"ratio below 1, sparse", 1, 299, 0.0879f, 600, true},
        {"ratio below 1, dense", 1, 360, 0.0879f, 600, false},
        {"no width", 1, 10, 4.0f, 0, false},
    };
    for (const DensityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GridLinesShown(c.showGrid, c.count, c.ratio, c.width), c.shown);
    }
}

TEST_F(GeometryTest, GridStepStartAtAnyIndex) {
    // N = 4096, 360 steps: index 11 starts step 2 (at 11.38 rounded to 11).
    EXPECT_FLOAT_EQ(GridStepStart(0), 0.0f);
    // The table keeps fractions, and rounding comes last, so errors do not add up from step to
    // step. Step 2 runs from 11.38 to 22.76, which gives the indexes 11 up to, but not including,
    // 23.
    EXPECT_EQ(RoundToPosition(GridStepStart(11)), 11);
    EXPECT_EQ(GridStepEnd(11), 23);
    EXPECT_EQ(GridStepEnd(4095), 4096);
    // Past the second revolution the steps repeat it, N further on, without reading past the
    // table.
    for (uint32_t i : {0u, 11u, 22u, 4095u, 4096u, 5000u, 8191u}) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(GridStepStart(i + 4096 + 4096), GridStepStart(i + 4096) + 4096.0f);
    }
    // Index 8192 is answered from the entry for 4096, the start of the second revolution, with N
    // added.
    EXPECT_FLOAT_EQ(GridStepStart(8192), GridStartTable[4096] + 4096.0f);
    // The largest 16-bit index must follow the same rule as the others.
    EXPECT_FLOAT_EQ(GridStepStart(65535), GridStepStart(65535 - 4096) + 4096.0f);
    EXPECT_EQ(GridStepEnd(8192 + 11), GridStepEnd(4096 + 11) + 4096);
}

TEST_F(GeometryTest, StatusValueTexts) {
    struct TextCase {
        uint16_t p;
        const char* absolute;
        const char* grid;
    };
    // Both texts start with a number counted from 1. The first gives the angle of the position, 11
    // × 360 / 4096 = 0.97; the second gives the grid step and the angle at which that step starts,
    // so index 11 shows step 2 at 1.00. The two escaped bytes are the degree sign in UTF-8.
    const TextCase cases[] = {
        {11, "12 - 0.97\xC2\xB0", "2 - 1.00\xC2\xB0"},
        {4095, "4096 - 359.91\xC2\xB0", "360 - 359.00\xC2\xB0"},
        {0, "1 - 0.00\xC2\xB0", "1 - 0.00\xC2\xB0"},
        {4096 + 5, "6 - 0.44\xC2\xB0", "1 - 0.00\xC2\xB0"},  // the second revolution
        {NoPosition, "--", "--"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(AbsolutePositionText(c.p), c.absolute);
        EXPECT_EQ(GridPositionText(c.p), c.grid);
    }

    // Track 1 is the lowest bit but stands leftmost in the text, and a space leads each group of
    // four.
    Program.TrackTable[7] = 0x0081;  // tracks 1 and 8
    Program.TrackCount = 8;
    EXPECT_EQ(TrackStatesText(7), " 1000 0001");
    EXPECT_EQ(TrackStatesText(7 + 4096), " 1000 0001");
    EXPECT_EQ(TrackStatesText(NoPosition), " 0000 0000");
    Program.TrackCount = 16;
    EXPECT_EQ(TrackStatesText(7), " 1000 0001 0000 0000");
    EXPECT_EQ(TrackStatesText(NoPosition), " 0000 0000 0000 0000");
    Program.TrackCount = 40;  // a damaged count shows the 16 tracks a word holds
    EXPECT_EQ(TrackStatesText(7), " 1000 0001 0000 0000");
    Program.TrackCount = 8;
    // The numbers stand over the states, digit over digit.
    EXPECT_EQ(TrackNumbersText(8), std::string(LoadText(854, 3)));
    // Each track has one digit, the last of its number, so track 10 shows as 0. Longer numbers
    // would move the digits away from the states below them.
    EXPECT_EQ(TrackNumbersText(16), " 1234 5678 9012 3456");
    EXPECT_EQ(TrackNumbersText(40), " 1234 5678 9012 3456");
    EXPECT_EQ(TrackNumbersText(3), " 123");

    // Stored from 0 and shown from 1.
    Program.ZeroPoint = 99;
    EXPECT_EQ(ZeroPointText(), "100");
    struct RiseCase {
        char rise;
        const char* text;
    };
    // The field holds a character, not a number, and values other than '1' and '2' give an empty
    // text.
    for (const RiseCase& c : {RiseCase{'2', "right (CW)"}, RiseCase{'1', "left (CCW)"},
                              RiseCase{'0', ""}, RiseCase{'R', ""}}) {
        Program.CodeRise = c.rise;
        EXPECT_EQ(CodeRiseText(), c.text);
    }

    struct RangeCase {
        ViewRangeValue view;
        const char* width;
        const char* range;
    };
    // The range shows first + 1 and first + count, lowered by N where they pass it: 4090 with 100
    // positions ends at 4190 - 4096 = 94. In the last case 8001 and 12096 each come down by one
    // revolution, to 3905 and 8000.
    const RangeCase ranges[] = {
        {{4090, 100}, "100", "4091 - 94"},
        {{4096, 100}, "100", "1 - 100"},
        {{0, 4096}, "4096", "1 - 4096"},
        {{8000, 4096}, "4096", "3905 - 8000"},  // enlarged past the second revolution
    };
    for (const RangeCase& c : ranges) {
        ViewRange = c.view;
        EXPECT_EQ(WidthText(), c.width);
        EXPECT_EQ(RangeText(), c.range);
    }
}

TEST_F(GeometryTest, ScrollCodesOfBothBars) {
    constexpr uint16_t N = 4096;
    struct ScrollCase {
        const char* name;
        uintptr_t code;
        uint16_t thumb;
        ViewRangeValue view;
        std::optional<uint16_t> first, count;
    };
    // One code drives either bar. A line moves the first index or the count by 1. A page moves the
    // first index by the whole count, but changes the count by 100: 111 becomes 11, and 110 or
    // less becomes 10. The first index stays within 0 to 8092 and the count within 10 to N. A page
    // left from 101 with 100 in view goes to 0, not 1. No value means that the code changes
    // nothing.
    const ScrollCase cases[] = {
        {"line left", SB_LINELEFT, 0, {5, 100}, 4, 99},
        {"line left at 0 / at 10", SB_LINELEFT, 0, {0, 10}, 0, 10},
        {"line right", SB_LINERIGHT, 0, {5, 100}, 6, 101},
        {"line right at the end", SB_LINERIGHT, 0, {8092, 4096}, 8092, 4096},
        {"line right, last step", SB_LINERIGHT, 0, {8091, 100}, 8092, 101},
        {"page left", SB_PAGELEFT, 0, {300, 100}, 200, 10},
        {"page left, first = count + 1", SB_PAGELEFT, 0, {101, 100}, 0, 10},
        {"page left, first = count + 2", SB_PAGELEFT, 0, {102, 109}, 0, 10},
        {"page left from 110", SB_PAGELEFT, 0, {500, 110}, 390, 10},
        {"page left from 111", SB_PAGELEFT, 0, {500, 111}, 389, 11},
        {"page right", SB_PAGERIGHT, 0, {0, 100}, 100, 200},
        {"page right near the end", SB_PAGERIGHT, 0, {8000, 100}, 8092, 200},
        {"page right, width at most N", SB_PAGERIGHT, 0, {0, 4050}, 4050, 4096},
        {"thumb position", SB_THUMBPOSITION, 1234, {0, 100}, 1234, 1234},
        {"thumb track", SB_THUMBTRACK, 77, {0, 100}, 77, 77},
        {"top", SB_TOP, 0, {5, 100}, std::nullopt, std::nullopt},
        {"end scroll", SB_ENDSCROLL, 0, {5, 100}, std::nullopt, std::nullopt},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrolledFirst(c.code, c.thumb, c.view, N), c.first);
        EXPECT_EQ(ScrolledCount(c.code, c.thumb, c.view, N), c.count);
    }
    // Line left keeps the width at 10; line right stops at N.
    EXPECT_EQ(ScrolledCount(SB_LINELEFT, 0, {0, 11}, N), 10);
    EXPECT_EQ(ScrolledCount(SB_LINERIGHT, 0, {0, 4096}, N), 4096);
}

TEST_F(GeometryTest, InfoLineTexts) {
    struct InfoCase {
        const char* name;
        Cell anchor, current;
        EditModeValue mode;
        const char* text;
    };
    Reset(4096, 4096);  // one position per step
    // Tracks and positions appear in the order of the drag, anchor first, not sorted. With one
    // position per step, the indexes 11 and 39 read as 12 and 40, and index 4100 of the second
    // revolution reads as 5.
    const InfoCase cases[] = {
        {"set over tracks", {11, 1}, {39, 3}, ModeSet, "Set track 1-3   Position12-40"},
        {"set on one track", {11, 2}, {39, 2}, ModeSet, "Set track 2   Position12-40"},
        {"anchor first, unordered",
         {39, 3},
         {11, 1},
         ModeClear,
         "Delete track 3-1   Position40-12"},
        {"second revolution", {4100, 4}, {4101, 4}, ModeSet, "Set track 4   Position5-6"},
        // The ruler strip (row -1) stands for track 1, from which the drag sets the tracks.
        {"into the ruler strip", {11, 3}, {39, -1}, ModeSet, "Set track 3-1   Position12-40"},
        {"from track 1 into the ruler strip",
         {11, 1},
         {39, -1},
         ModeClear,
         "Delete track 1   Position12-40"},
        {"view", {100, -1}, {199, -1}, ModeView, "Change viewing area  101-200"},
        {"view, second revolution",
         {4196, -1},
         {4295, -1},
         ModeView,
         "Change viewing area  101-200"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DragInfoText(c.anchor, c.current, c.mode), c.text);
    }
    // Whole grid steps: with 360 steps index 12 lies in step 2, positions 12 to 23.
    Reset(4096, 360);
    // Step 2 covers the indexes 11 to 22, which are the positions 12 to 23, even though the drag
    // never left index 12.
    EXPECT_EQ(DragInfoText({12, 2}, {12, 2}, ModeSet), "Set track 2   Position12-23");
    // The drag crosses the end of the revolution: index 4095 lies in the last step, which starts
    // at position 4086, and 4096 lies in the first step again, which ends at position 11.
    EXPECT_EQ(DragInfoText({4095, 2}, {4096, 2}, ModeSet), "Set track 2   Position4086-11");

    EXPECT_EQ(TrackInfoText(3), "Track 3:  B3");
    // The table counts from 0, so entry 4 belongs to track 5.
    SetSlotText(Program.TrackDescription[4], "Knife");
    EXPECT_EQ(TrackInfoText(5), "Track 5:  Knife");
    SetSlotText(Program.TrackDescription[4], "D\xFCsen\x80");  // Windows-1252 bytes
    EXPECT_EQ(TrackInfoText(5), "Track 5:  Düsen€");
    EXPECT_EQ(TrackInfoText(16), "Track 16:  B16");
    // Rows outside 1 to 16 have no track and give no text, which differs from an empty one.
    for (int row : {0, -1, 17, 100}) {
        EXPECT_EQ(TrackInfoText(row), std::nullopt) << row;
    }
}

TEST_F(GeometryTest, DragResults) {
    struct ViewCase {
        int a, e;
        ViewRangeValue view;
    };
    // The count is e - a, kept within 10 and N. The first index is brought back into the first
    // revolution and is at least 1, so a drag from 0 or from 4096 starts at 1. The count is taken
    // before that: 0 to 200 still gives 200.
    const ViewCase views[] = {
        {100, 200, {100, 100}}, {0, 200, {1, 200}},       {100, 105, {100, 10}},
        {0, 8000, {1, 4096}},   {4196, 4296, {100, 100}}, {4096, 4200, {1, 104}},
    };
    for (const ViewCase& c : views) {
        SCOPED_TRACE(testing::Message() << c.a << "-" << c.e);
        EXPECT_EQ(ViewFromDrag(c.a, c.e, 4096), c.view);
    }

    // Track n is bit n - 1, so tracks 2 to 4 are bits 1 to 3. Ends outside 1 to 16 are cut to that
    // range.
    EXPECT_EQ(TrackMask(2, 4), 0x000E);
    EXPECT_EQ(TrackMask(-1, 3), 0x0007);  // from the ruler strip down to track 3
    EXPECT_EQ(TrackMask(1, 16), 0xFFFF);
    EXPECT_EQ(TrackMask(1, 40), 0xFFFF);

    // Whole grid steps: the step of a to the step of e, end excluded.
    EXPECT_EQ(GridStepSpan(12, 12), (IndexSpan{11, 23}));
    EXPECT_EQ(GridStepSpan(0, 11), (IndexSpan{0, 23}));
    // Index 4090 lies in the last step, from 4085, and 4101 in the first step of the next
    // revolution, which ends at 4096 + 11 = 4107. The span runs on past N instead of wrapping, so
    // its end stays above its start.
    EXPECT_EQ(GridStepSpan(4090, 4101), (IndexSpan{4085, 4107}));
    EXPECT_EQ(GridStepSpan(8190, 8200), (IndexSpan{8181, 8203}));  // past 2 N
}

TEST_F(GeometryTest, DialWedgeEnds) {
    struct DialCase {
        const char* name;
        uint16_t first, count, n;
        DialPoints points;
    };
    // The points lie on a circle of radius 50 around the origin, with y growing downwards: 12
    // o'clock is (0, -50) and 3 o'clock is (50, 0). For 90 positions from 90 of 360, the wedge
    // ends at 6 o'clock, (0, 50), and that point comes first. For the whole revolution both points
    // fall on 12 o'clock.
    const DialCase cases[] = {
        // From 12 o'clock clockwise to 3 o'clock: the arc starts at 3 and ends at 12.
        {"first quarter", 0, 1024, 4096, {50, 0, 0, -50}},
        {"second half", 2048, 2048, 4096, {0, -50, 0, 50}},
        {"second revolution", 4096 + 2048, 2048, 4096, {0, -50, 0, 50}},
        {"whole revolution", 0, 4096, 4096, {0, -50, 0, -50}},
        {"90 of 360", 90, 90, 360, {0, 50, 50, 0}},
    };
    for (const DialCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DialPoints p = WedgePoints(c.first, c.count, c.n);
        // Truncated coordinates may differ by one from the exact ones.
        EXPECT_NEAR(p.endX, c.points.endX, 1);
        EXPECT_NEAR(p.endY, c.points.endY, 1);
        EXPECT_NEAR(p.startX, c.points.startX, 1);
        EXPECT_NEAR(p.startY, c.points.startY, 1);
    }
}

}  // namespace
