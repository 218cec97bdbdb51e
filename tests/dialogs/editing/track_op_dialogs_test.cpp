/*
 * Checks the dialogs that copy, invert, move and repeat tracks by filling in their fields,
 * pressing OK and comparing the areas of the tracks afterwards. Most tests go through
 * RunWithFields, which reports the dialog's result, whether OK closed it and how many beeps were
 * logged. A row starts from SetUp plus a few known areas, keeps a copy of the track table, and
 * ends by checking that a single Undo brings the table back or that a refusal left it alone.
 * Positions count from 1 and wrap at the position count, so an area pushed over the end comes back
 * as two.
 */
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "dialogs/editing/dialogs.h"
#include "model/areas.h"

namespace {

using TrackOpDialogTest = DialogTest;

// Holds a bare pointer, so the text must live until the dialog has run; the literals and case
// tables used here do.
struct Field {
    int id;
    const char* text;
};

// Fills the fields, presses OK, and leaves with Cancel when the dialog is still open.
struct Outcome {
    intptr_t result;
    bool closedByOk;
    // Length of the entire beep log, so the caller has to start from an empty one for this to be
    // the count of a single run.
    std::size_t beeps;
};
// Types the fields in the given order, ticks the grid box if asked, and presses OK. When the
// dialog refuses and stays open, Cancel ends it, and result is then the value of the Cancel path,
// so closedByOk is what tells the two apart.
Outcome RunWithFields(std::string_view name, DialogProc proc, std::vector<Field> fields,
                      bool grid = false) {
    bool closedByOk = false;
    Window* seen = nullptr;
    const intptr_t result = RunDialog(name, proc, [&](Window* dialog) {
        seen = dialog;
        for (const Field& f : fields) {
            Fill(dialog, f.id, f.text);
        }
        // A click toggles the box, so this means "on" as long as GridInput was false when the
        // dialog opened.
        if (grid) {
            Click(dialog, 1033);
        }
        Click(dialog, IDOK);
        // Taken before Cancel, which would hide the dialog in either case.
        closedByOk = !IsWindowVisible(dialog);
        if (!closedByOk) {
            Click(dialog, IDCANCEL);
        }
    });
    (void)seen;
    return {result, closedByOk, BeepLog().size()};
}

// Copying a track onto itself is accepted without a beep but changes nothing and does not mark the
// program modified, which is why the table keeps beeps and copies apart.
TEST_F(TrackOpDialogTest, CopyReplacesTheTargetOrBeepsAtAnInvalidTrack) {
    struct Case {
        const char* source;
        const char* target;
        bool beeps;
        bool copies;
    };
    const Case cases[] = {
        {"1", "2", false, true},  {"1", "1", false, false},
        {"0", "2", true, false},  {"17", "2", true, false},
        {"1", "", true, false},   {"260", "2", false, true},  // 260 reads as 4
        {"3", "16", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
        SetUp();
        SetArea(1, {10, 20});
        SetArea(3, {30, 40});
        // The targets get areas of their own, so a copy that merged instead of replacing would
        // leave 100..200 or 5..5 behind.
        SetArea(2, {100, 200});
        SetArea(16, {5, 5});
        // Cleared after the areas are set, so the check below sees just what the dialog did.
        ModifiedFlag = 0;
        const TrackWords before = Program.TrackTable;
        const Outcome outcome =
            RunWithFields("COPYBAHNEN_DLG", COPYBAHNENDLGPROC, {{104, c.source}, {108, c.target}});
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.closedByOk, !c.beeps);
        EXPECT_EQ(outcome.beeps, c.beeps ? 1u : 0u);
        EXPECT_EQ(ModifiedFlag, c.copies ? 1 : 0);
        if (c.copies) {
            // The cast repeats the narrowing to eight bits: 260 - 256 = 4, so the copy must match
            // track 4, which has no areas here. The targets of the copying rows are small enough
            // to need no cast.
            const unsigned source = static_cast<uint8_t>(std::stoi(c.source));
            const unsigned target = static_cast<unsigned>(std::stoi(c.target));
            EXPECT_EQ(ListAreas(target), ListAreas(source));
            Undo();
            EXPECT_EQ(Program.TrackTable, before);
        } else {
            EXPECT_EQ(Program.TrackTable, before);
        }
    }
}

TEST_F(TrackOpDialogTest, CopyOpensWithTracksOneAndTwoAndItsArrowsStayWithinSixteen) {
    std::string source, target;
    // Line up raises the number and line down lowers it: 1 becomes 2, and 2 becomes 1. At 16 a
    // further step up stays at 16, and 99 stepped down is pulled to the limit 16 instead of
    // becoming 98.
    std::vector<std::string> spun;
    RunDialog("COPYBAHNEN_DLG", COPYBAHNENDLGPROC, [&](Window* dialog) {
        source = Text(dialog, 104);
        target = Text(dialog, 108);
        ScrollBarAction(Item(dialog, 103), SB_LINEUP);
        spun.push_back(Text(dialog, 104));
        ScrollBarAction(Item(dialog, 107), SB_LINEDOWN);
        spun.push_back(Text(dialog, 108));
        SetDlgItemText(dialog, 108, "16");
        ScrollBarAction(Item(dialog, 107), SB_LINEUP);
        spun.push_back(Text(dialog, 108));
        SetDlgItemText(dialog, 104, "99");
        ScrollBarAction(Item(dialog, 103), SB_LINEDOWN);
        spun.push_back(Text(dialog, 104));
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(source, "1");
    EXPECT_EQ(target, "2");
    EXPECT_EQ(spun, (std::vector<std::string>{"2", "1", "16", "16"}));
}

TEST_F(TrackOpDialogTest, InvertFlipsTheTrackAndMakesItTheSelectedOne) {
    struct Case {
        const char* typed;
        bool beeps;
        intptr_t result;
    };
    // Unlike the copy dialog, this one returns 0 when it is left by Cancel, so the refused rows
    // expect 0 and the accepted ones 1.
    const Case cases[] = {
        {"2", false, 1}, {"0", true, 0}, {"17", true, 0}, {"", true, 0}, {"163", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        // Track 9 is not typed in any row, so a changed selection and a kept one can both be
        // recognised.
        Program.SelectedTrack = 9;
        SetArea(2, {1, 100});
        const TrackWords before = Program.TrackTable;
        const Outcome outcome =
            RunWithFields("DLG_SPURINVERTIEREN", SPURINVERTIERENDLGPROC, {{101, c.typed}});
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.beeps, c.beeps ? 1u : 0u);
        if (c.beeps) {
            EXPECT_EQ(Program.TrackTable, before);
            EXPECT_EQ(Program.SelectedTrack, 9);
            continue;
        }
        // Looking at the first character is enough, because "17" has already left through the
        // continue above and "163" is the one accepted entry that begins with 1.
        const unsigned track = c.typed[0] == '1' ? 16 : 2;  // "163" reads "16"
        EXPECT_EQ(Program.SelectedTrack, track);
        // Track 2 was on at 1..100 and so turns on at 101..4096. Track 16 had no areas and becomes
        // on all the way round.
        const std::vector<ActiveArea> inverted =
            track == 2 ? std::vector<ActiveArea>{{101, 4096}} : std::vector<ActiveArea>{{1, 4096}};
        EXPECT_EQ(ListAreas(track), inverted);
        EXPECT_EQ(ModifiedFlag, 1);
        Undo();
        EXPECT_EQ(Program.TrackTable, before);
    }
}

TEST_F(TrackOpDialogTest, InvertOpensWithTheCorrectedSelectedTrack) {
    // The selection is raised from 0 to 1 and lowered from 20 to 16. The corrected value is
    // written back to Program at opening, so it remains even though the dialog is cancelled.
    for (const auto& [selected, shown] : {std::pair{0, "1"}, std::pair{20, "16"}}) {
        Program.SelectedTrack = static_cast<uint8_t>(selected);
        std::string text;
        RunDialog("DLG_SPURINVERTIEREN", SPURINVERTIERENDLGPROC, [&](Window* dialog) {
            text = Text(dialog, 101);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(text, shown);
        EXPECT_EQ(std::to_string(Program.SelectedTrack), shown);
    }
}

TEST_F(TrackOpDialogTest, MoveRotatesByPositionsOrGridStepsAndBeepsOutsideTheBounds) {
    struct Case {
        const char* name;
        uint16_t positions, gridSize;
        const char* track;
        const char* shift;
        bool grid;
        bool beeps;
        std::vector<ActiveArea> after;
    };
    // Moving 4000..4096 by one gives 4001..4097, whose last position wraps to 1. A grid step on
    // 360 is 4096 / 360, cut to 11 positions, so one step leads to 4011..4096 and 1..11. A shift
    // of N in either direction is refused, while 0 is accepted and still marks the program
    // modified.
    const Case cases[] = {
        {"plus one", 4096, 4096, "1", "1", false, false, {{1, 1}, {4001, 4096}}},
        {"minus one over the start", 1000, 1000, "1", "-1", false, false, {{1000, 1000}}},
        {"by zero", 4096, 4096, "1", "0", false, false, {{4000, 4096}}},
        {"shift of N", 4096, 4096, "1", "4096", false, true, {}},
        {"shift of minus N", 1000, 1000, "1", "-1000", false, true, {}},
        {"track 0", 4096, 4096, "0", "5", false, true, {}},
        {"track 17", 4096, 4096, "17", "5", false, true, {}},
        {"one grid step", 4096, 360, "1", "1", true, false, {{1, 11}, {4011, 4096}}},
        {"minus one grid step", 4096, 360, "1", "-1", true, false, {{3989, 4085}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Program.PositionCount = c.positions;
        Program.GridSize = c.gridSize;
        // The grid rows convert steps to positions through this map, so it is rebuilt once both
        // the position count and the grid size are in place.
        RebuildGridMap();
        // The area has to lie on the disc: 4000..4096 does not exist with 1000 positions, so those
        // rows start at position 1.
        const ActiveArea start = c.positions == 1000 ? ActiveArea{1, 1} : ActiveArea{4000, 4096};
        SetArea(1, start);
        // A second track that must stay put, showing that the move touches just the track that was
        // named.
        SetArea(2, {1, 10});
        const TrackWords before = Program.TrackTable;
        const Outcome outcome = RunWithFields("NBVERSCHIEBEN_DLG", NBVERSCHIEBENDLGPROC,
                                              {{104, c.track}, {106, c.shift}}, c.grid);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.beeps, c.beeps ? 1u : 0u);
        EXPECT_EQ(outcome.closedByOk, !c.beeps);
        if (c.beeps) {
            EXPECT_EQ(Program.TrackTable, before);
            EXPECT_EQ(ModifiedFlag, 0);
            EXPECT_FALSE(GridInput);  // Cancel leaves it
            continue;
        }
        EXPECT_EQ(ListAreas(1), c.after);
        EXPECT_EQ(ListAreas(2), (std::vector<ActiveArea>{{1, 10}}));
        EXPECT_EQ(ModifiedFlag, 1);
        // OK is what carries the box over to GridInput.
        EXPECT_EQ(GridInput, c.grid);
        Undo();
        EXPECT_EQ(Program.TrackTable, before);
    }
}

TEST_F(TrackOpDialogTest, MoveOpensWithItsDefaultsAndSpinsTrackAndShift) {
    // Count and grid differ on purpose. The range text follows the grid, 1...50, while the arrows
    // of the shift stop at 99, one below the position count, even with the grid box ticked.
    Program.PositionCount = 100;
    Program.GridSize = 50;
    GridInput = true;
    std::string track, shift, range;
    bool grid = false;
    std::vector<std::string> spun;
    RunDialog("NBVERSCHIEBEN_DLG", NBVERSCHIEBENDLGPROC, [&](Window* dialog) {
        track = Text(dialog, 104);
        shift = Text(dialog, 106);
        range = Text(dialog, 1035);
        grid = Checked(dialog, 1033);
        // Bar 103 drives the track in 104, bar 105 the shift in 106. The track stays within 1..16,
        // so -3 becomes 1. The shift stays within -99..99: 500 is pulled to 99 and -500 to -99,
        // while 0 may step down to -1.
        for (const auto& [bar, field, before, code] :
             {std::tuple{103, 104, "16", SB_LINEUP}, std::tuple{103, 104, "-3", SB_LINEUP},
              std::tuple{103, 104, "1", SB_LINEDOWN}, std::tuple{103, 104, "5", SB_LINEDOWN},
              std::tuple{105, 106, "99", SB_LINEUP}, std::tuple{105, 106, "500", SB_LINEDOWN},
              std::tuple{105, 106, "-99", SB_LINEDOWN}, std::tuple{105, 106, "-500", SB_LINEUP},
              std::tuple{105, 106, "0", SB_LINEDOWN}}) {
            SetDlgItemText(dialog, field, before);
            ScrollBarAction(Item(dialog, bar), code);
            spun.push_back(Text(dialog, field));
        }
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(track, "1");
    EXPECT_EQ(shift, "0");
    EXPECT_EQ(range, "1...50");
    EXPECT_TRUE(grid);
    EXPECT_EQ(spun,
              (std::vector<std::string>{"16", "1", "1", "4", "99", "99", "-99", "-99", "-1"}));
    EXPECT_TRUE(GridInput);
}

// Copies are laid end to end from the target position and stop before they would run into the
// source range. Asking for 4096 copies of 1..100 from 101 therefore yields 40, the last at 4001. A
// target equal to the range's start changes no area, yet the dialog closes and the program counts
// as modified.
TEST_F(TrackOpDialogTest, RepeatCopiesTheRangeInARowAndIgnoresInvalidEntriesSilently) {
    struct Case {
        const char* name;
        const char* track;
        const char* first;
        const char* last;
        const char* at;
        const char* count;
        bool grid;
        std::vector<ActiveArea> after;  // empty: the dialog stays open
    };
    // Track 1 is on at 1..50 of the range 1..100.
    const Case cases[] = {
        {"three copies",
         "1",
         "1",
         "100",
         "101",
         "3",
         false,
         {{1, 50}, {101, 150}, {201, 250}, {301, 350}}},
        {"around the shaft", "1", "1", "100", "4001", "2", false, {{1, 50}, {4001, 4050}}},
        {"stops before the range",
         "1",
         "1",
         "100",
         "101",
         "4096",
         false,
         // every copy from 101 on, up to 4096, then it would reach position 1
         {{1, 50},      {101, 150},   {201, 250},   {301, 350},   {401, 450},   {501, 550},
          {601, 650},   {701, 750},   {801, 850},   {901, 950},   {1001, 1050}, {1101, 1150},
          {1201, 1250}, {1301, 1350}, {1401, 1450}, {1501, 1550}, {1601, 1650}, {1701, 1750},
          {1801, 1850}, {1901, 1950}, {2001, 2050}, {2101, 2150}, {2201, 2250}, {2301, 2350},
          {2401, 2450}, {2501, 2550}, {2601, 2650}, {2701, 2750}, {2801, 2850}, {2901, 2950},
          {3001, 3050}, {3101, 3150}, {3201, 3250}, {3301, 3350}, {3401, 3450}, {3501, 3550},
          {3601, 3650}, {3701, 3750}, {3801, 3850}, {3901, 3950}, {4001, 4050}}},
        {"from the range's start", "1", "1", "100", "1", "5", false, {{1, 50}}},
        {"grid steps", "1", "1", "9", "10", "1", true, {{1, 50}, {103, 152}}},
        {"track 0", "0", "1", "100", "101", "1", false, {}},
        {"track above the count", "9", "1", "100", "101", "1", false, {}},
        {"last below first", "1", "50", "49", "101", "1", false, {}},
        {"empty count", "1", "1", "100", "101", "", false, {}},
        {"not a number", "1", "1x", "100", "101", "1", false, {}},
        {"at above N", "1", "1", "100", "4097", "1", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Program.TrackCount = 8;
        // Used by the grid row: nine steps of 4096 / 360 cover positions 1..102, so the copy
        // placed at step 10 begins at 103 and its active part is 103..152.
        Program.GridSize = 360;
        RebuildGridMap();
        SetArea(1, {1, 50});
        // Lies inside the repeated range 1..100, so copying more than the named track would show
        // up as extra areas at 160..170.
        SetArea(2, {60, 70});
        const TrackWords before = Program.TrackTable;
        const Outcome outcome = RunWithFields(
            "DLG_BEREICHWIEDERHOLEN", BEREICHWIEDERHOLENDLGPROC,
            {{1021, c.track}, {1022, c.first}, {1023, c.last}, {1025, c.at}, {1026, c.count}},
            c.grid);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.beeps, 0u);
        // An empty expectation marks a refused row, so an accepted row has to list at least the
        // areas it started with.
        const bool repeats = !c.after.empty();
        EXPECT_EQ(outcome.closedByOk, repeats);
        if (!repeats) {
            EXPECT_EQ(Program.TrackTable, before);
            EXPECT_EQ(ModifiedFlag, 0);
            continue;
        }
        EXPECT_EQ(ListAreas(1), c.after);
        EXPECT_EQ(ListAreas(2), (std::vector<ActiveArea>{{60, 70}}));
        EXPECT_EQ(ModifiedFlag, 1);
        EXPECT_EQ(GridInput, c.grid);
        Undo();
        EXPECT_EQ(Program.TrackTable, before);
    }
}

TEST_F(TrackOpDialogTest, RepeatOpensEmptyWithTheGridChoice) {
    GridInput = true;
    Program.GridSize = 1000;
    std::vector<std::string> fields;
    std::string range;
    bool grid = false;
    RunDialog("DLG_BEREICHWIEDERHOLEN", BEREICHWIEDERHOLENDLGPROC, [&](Window* dialog) {
        for (int id : {1021, 1022, 1023, 1025, 1026}) {
            fields.push_back(Text(dialog, id));
        }
        range = Text(dialog, 1035);
        grid = Checked(dialog, 1033);
        // Unticks the box just before Cancel; GridInput has to stay true, as the choice is not
        // stored on the way out.
        Click(dialog, 1033);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(fields, std::vector<std::string>(5, ""));
    EXPECT_EQ(range, "1...1000");
    EXPECT_TRUE(grid);
    EXPECT_TRUE(GridInput);  // Cancel keeps it
}

}  // namespace
