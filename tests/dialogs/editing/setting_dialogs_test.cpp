/*
 * Plays the user in the grid, code disc, range, code rise and help dialogs, then checks the global
 * state they leave behind. A callback given to RunDialog or ScriptDialog does the typing and
 * clicking, copies what it sees into locals, and closes the dialog; the expectations on the
 * program follow once the dialog has ended. Program, ViewRange, ModifiedFlag and the beep and help
 * logs outlive a dialog, so the table tests put back the state they depend on before the next row.
 * Accepted input shows as a dialog that closes on OK, refused input as one that is still visible.
 */
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "dialogs/editing/dialogs.h"
#include "model/variant.h"
#include "platform/services.h"

namespace {

using SettingDialogTest = DialogTest;

// Both DLG_RASTER and DLG_CODESCHEIBE_KMT use these ids, and 1015 is also the value stored in
// Program.GridChoice for a custom size.
constexpr int CustomButton = 1015;
constexpr int CustomField = 1017;

// gridChoice holds the control id of the chosen button, not an index, so 1009 goes with size 360
// and 1015 with a size that was typed.
struct GridOutcome {
    bool closed;
    uint16_t gridSize, gridChoice;
    uint8_t showGrid;
};

TEST_F(SettingDialogTest, GridTakesAFixedOrCustomSizeAndRefusesABadCustomOneSilently) {
    struct Case {
        const char* name;
        int button;
        const char* custom;  // typed into 1017 (which also checks 1015); nullptr: untouched
        bool showGrid;
        GridOutcome outcome;
        bool modified = true;  // a refused custom size has stored the choice and the box
    };
    // Sizes 1 to 4096 are accepted, and 0 and 4097 sit just outside. A refused row still expects
    // choice 1015 and the new state of the box, but size 4096, which is what SetUp leaves: typing
    // 4097 ends as {false, 4096, 1015, 0}. The last row picks the button that is already chosen,
    // so OK closes without marking the program modified.
    const Case cases[] = {
        {"360", 1009, nullptr, true, {true, 360, 1009, 1}},
        {"2000", 1013, nullptr, false, {true, 2000, 1013, 0}},
        {"custom 500", 0, "500", true, {true, 500, 1015, 1}},
        {"custom 4096", 0, "4096", false, {true, 4096, 1015, 0}},
        {"custom 0", 0, "0", true, {false, 4096, 1015, 1}},
        {"custom 4097", 0, "4097", false, {false, 4096, 1015, 0}},
        {"custom text", 0, "abc", true, {false, 4096, 1015, 1}},
        {"custom, but a fixed button after", 1011, "500", false, {true, 1000, 1011, 0}},
        {"the grid it had", 1014, nullptr, false, {true, 4096, 1014, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture runs this once before the test body; calling it again per row keeps one
        // row's grid and modified flag out of the next.
        SetUp();
        bool closed = false;
        RunDialog("DLG_RASTER", RASTERDLGPROC, [&](Window* dialog) {
            // The text goes in before the button is clicked. In the row that has both, typing 500
            // selects the custom choice and 1011 then overrides it, giving 1000.
            if (c.custom != nullptr) {
                Fill(dialog, CustomField, c.custom);
            }
            if (c.button != 0) {
                Click(dialog, c.button);
            }
            // The click toggles the box, which is clear after SetUp, so a single click means
            // shown.
            if (c.showGrid) {
                Click(dialog, 1018);
            }
            Click(dialog, IDOK);
            // Has to be read before the Cancel below, which would hide a refused dialog too and
            // make both outcomes look alike.
            closed = !IsWindowVisible(dialog);
            if (!closed) {
                Click(dialog, IDCANCEL);
            }
        });
        const GridOutcome got{closed, Program.GridSize, Program.GridChoice, Program.ShowGrid};
        EXPECT_EQ(got.closed, c.outcome.closed);
        EXPECT_EQ(got.gridSize, c.outcome.gridSize);
        EXPECT_EQ(got.gridChoice, c.outcome.gridChoice);
        EXPECT_EQ(got.showGrid, c.outcome.showGrid);
        // The ratio must match the stored size after a refusal as well. It is compared exactly, so
        // the program has to arrive at the same float as this division, about 11.38 for size 360.
        EXPECT_EQ(GridRatio, 4096.0f / static_cast<float>(Program.GridSize));
        EXPECT_EQ(ModifiedFlag, c.modified ? 1 : 0);
        EXPECT_TRUE(BeepLog().empty());
        // OK and Cancel both close the help window.
        ASSERT_FALSE(HelpRequests().empty());
        EXPECT_EQ(HelpRequests().back().command, HELP_QUIT);
    }
}

// The first run is refused and cancelled, which leaves choice 1015 beside the old size 720. The
// second run shows that the dialog opens from that pair: custom button checked, 720 in the field,
// and not the rejected 0.
TEST_F(SettingDialogTest, GridReopensWithTheCustomChoiceAfterABadCustomSize) {
    Program.GridSize = 720;
    Program.GridChoice = 1010;
    RunDialog("DLG_RASTER", RASTERDLGPROC, [](Window* dialog) {
        Fill(dialog, CustomField, "0");
        Click(dialog, IDOK);
        Click(dialog, IDCANCEL);
    });
    // Both start as the opposite of what is expected, so a callback that did not run would fail
    // the test.
    bool custom = false, fixed = true;
    std::string field;
    RunDialog("DLG_RASTER", RASTERDLGPROC, [&](Window* dialog) {
        custom = Checked(dialog, CustomButton);
        fixed = Checked(dialog, 1010);
        field = Text(dialog, CustomField);
        Click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(custom);
    EXPECT_FALSE(fixed);
    EXPECT_EQ(field, "720");
    EXPECT_EQ(Program.GridSize, 720);
}

// OK writes one number to both PositionCount and GridSize and the button id to GridChoice. Without
// a click the preselected 1014 applies and gives 4096, whatever the count was before.
TEST_F(SettingDialogTest, CodeDiscSetsThePositionsAndTheGridAndHasNoWayOutButOk) {
    struct Case {
        int button;
        const char* custom;
        uint16_t positions;
        uint16_t choice;
    };
    const Case cases[] = {
        {0, nullptr, 4096, 1014},
        {1009, nullptr, 360, 1009},
        {1012, nullptr, 1440, 1012},
        {CustomButton, "500", 500, 1015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.positions);
        SetUp();
        // A count that no row expects, so a dialog that failed to store its result would be
        // noticed.
        Program.PositionCount = 1000;
        bool maxChecked = false, stillOpen = false, customByTyping = true;
        const intptr_t result =
            RunDialog("DLG_CODESCHEIBE_KMT", CODESCHEIBEDLGPROC, [&](Window* dialog) {
                maxChecked = Checked(dialog, 1014);
                // Escape comes first and must leave the dialog usable, since the rest of the
                // script goes on in the same window.
                PressKey(dialog, VK_ESCAPE);
                stillOpen = IsWindowVisible(dialog) != 0;
                if (c.custom != nullptr) {
                    Fill(dialog, CustomField, c.custom);
                    customByTyping = Checked(dialog, CustomButton);
                }
                // In the custom row this click follows the typing, so the state of the custom
                // button could be read before the click changes it.
                if (c.button != 0) {
                    Click(dialog, c.button);
                }
                Click(dialog, IDOK);
            });
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(maxChecked);
        EXPECT_TRUE(stillOpen);
        if (c.custom != nullptr) {
            EXPECT_FALSE(customByTyping);  // typing does not check the custom button here
        }
        EXPECT_EQ(Program.PositionCount, c.positions);
        EXPECT_EQ(Program.GridSize, c.positions);
        EXPECT_EQ(Program.GridChoice, c.choice);
    }
}

// The custom button is clicked explicitly, because typing alone does not select it in this dialog.
// After the refusal the script has to choose a valid size, here 1009 for 360, as Cancel is not a
// way out.
TEST_F(SettingDialogTest, CodeDiscRefusesACustomCountOutsideTheTableSilently) {
    for (const char* bad : {"0", "4097", "-5", "many"}) {
        SCOPED_TRACE(bad);
        SetUp();
        bool openAfterBad = false;
        RunDialog("DLG_CODESCHEIBE_KMT", CODESCHEIBEDLGPROC, [&](Window* dialog) {
            Click(dialog, CustomButton);
            Fill(dialog, CustomField, bad);
            Click(dialog, IDOK);
            openAfterBad = IsWindowVisible(dialog) != 0;
            Click(dialog, 1009);
            Click(dialog, IDOK);
        });
        EXPECT_TRUE(openAfterBad);
        EXPECT_TRUE(BeepLog().empty());
        EXPECT_EQ(Program.PositionCount, 360);
    }
}

// The test tower asks for the code disc in the middle of New.
void ChooseDiscForTest() {
    ChooseCodeDisc(nullptr);
}

// NewProgram calls the given function while it runs, and the scripted callback answers the dialog
// that this opens. The view goes back to start 0 and keeps its length if that fits: 4000 stays
// with 4096 positions but is cut to 360 on a disc of 360. Without the test tower no dialog opens,
// and the unused script is left to ResetTestHooks.
TEST_F(SettingDialogTest, NewWithTheCodeDiscChoosesThePositionsOfTheNewProgram) {
    Program.TrackTable[3] = 7;
    ViewRange = {50, 4000};
    ScriptDialog([](Window* dialog) {
        Click(dialog, 1009);
        Click(dialog, IDOK);
    });
    NewProgram(IsTestTower ? ChooseDiscForTest : nullptr);
    EXPECT_EQ(Program.PositionCount, IsTestTower ? 360 : 4096);
    EXPECT_EQ(ViewRange, (ViewRangeValue{0, static_cast<uint16_t>(IsTestTower ? 360 : 4000)}));
    EXPECT_EQ(Program.TrackTable[3], 0);
    EXPECT_EQ(ModifiedFlag, 0);
    ResetTestHooks();
}

// A window that counts its paints, standing for the diagram and the status panel.
int Paints = 0;
intptr_t CountPaints(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_PAINT) {
        ++Paints;
    }
    // WM_PAINT is passed on as well, because in Win32 the default handling validates the window;
    // an area left invalid would bring further paint messages and spoil the count.
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(SettingDialogTest, RangeSetsAViewOfAtLeastTenPositionsOrPointsAtTheBadField) {
    struct Case {
        const char* start;
        const char* end;
        int failing;  // 0: accepted
        ViewRangeValue view;
    };
    // A view is a zero-based start and a length that may run past the last position. 4000 to 100
    // covers 97 positions up to 4096 and 100 more, hence {3999, 197}; 101 to 100 is a full turn.
    // Ten positions are the minimum: 1 to 10 passes, while 1 to 9 and 4095 to 5, which is 2 + 5 =
    // 7, are blamed on the start field.
    const Case cases[] = {
        {"4000", "100", 0, {3999, 197}},
        {"101", "100", 0, {100, 4096}},
        {"1", "10", 0, {0, 10}},
        {"4090", "5", 0, {4089, 12}},
        {"1", "", 0, {0, 4096}},
        {"100", "105", 101, {}},
        {"1", "9", 101, {}},
        {"0", "50", 101, {}},
        {"", "50", 101, {}},
        {"4095", "5", 101, {}},
        {"1", "4097", 102, {}},
        {"4097", "1", 101, {}},
        {"1", "-3", 102, {}},
    };
    WindowClass paintClass;
    paintClass.name = "RANGEPAINTS";
    paintClass.proc = CountPaints;
    RegisterClass(paintClass);
    Window* diagram =
        CreateWindow("RANGEPAINTS", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, 0);
    Window* status = CreateWindow("RANGEPAINTS", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, 0);
    SetEditorWindows(diagram, status);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        ResetTestHooks();
        ViewRange = {7, 20};
        // Cleared after the windows exist and just before the dialog, so paints from creating them
        // do not count.
        Paints = 0;
        bool closed = false, focused = false;
        intptr_t selection = 0;
        std::size_t length = 0;
        RunDialog("DLG_BEREICH", BEREICHDLGPROC, [&](Window* dialog) {
            Fill(dialog, 101, c.start);
            Fill(dialog, 102, c.end);
            Click(dialog, IDOK);
            closed = !IsWindowVisible(dialog);
            if (!closed) {
                focused = GetFocus() == Item(dialog, c.failing);
                // EM_GETSEL returns the selection start in the low word and its end in the high
                // word. 0 and the text length therefore mean that the whole entry is selected,
                // which also holds for an empty field, where both are 0.
                selection = SendDlgItemMessage(dialog, c.failing, EM_GETSEL, 0, 0);
                length = Text(dialog, c.failing).size();
                Click(dialog, IDCANCEL);
            }
        });
        EXPECT_EQ(closed, c.failing == 0);
        EXPECT_TRUE(BeepLog().empty());
        if (c.failing == 0) {
            EXPECT_EQ(ViewRange, c.view);
            // One counter serves both windows, so 2 stands for one repaint of the diagram and one
            // of the status panel.
            EXPECT_EQ(Paints, 2);
        } else {
            EXPECT_EQ(ViewRange, (ViewRangeValue{7, 20}));
            EXPECT_TRUE(focused);
            EXPECT_EQ(LowWord(selection), 0);
            EXPECT_EQ(HighWord(selection), length);
            EXPECT_EQ(Paints, 0);
        }
    }
    // The editor lets go of the windows before they are destroyed, or later tests would draw
    // through dangling pointers. The class goes last, as Win32 does not unregister one that still
    // has windows.
    SetEditorWindows(nullptr, nullptr);
    DestroyWindow(diagram);
    DestroyWindow(status);
    UnregisterClass("RANGEPAINTS");
}

TEST_F(SettingDialogTest, RangeOpensWithTheFirstAndLastVisiblePosition) {
    struct Case {
        ViewRangeValue view;
        const char* start;
        const char* end;
    };
    // The conversion back to positions: the start gains 1, and the end is start plus length,
    // wrapped at 4096. For {3999, 197} that is 4196 - 4096 = 100; a full view ends at 4096 and not
    // at 0.
    const Case cases[] = {
        {{3999, 197}, "4000", "100"}, {{0, 100}, "1", "100"}, {{0, 4096}, "1", "4096"}};
    for (const Case& c : cases) {
        ViewRange = c.view;
        std::string start, end;
        RunDialog("DLG_BEREICH", BEREICHDLGPROC, [&](Window* dialog) {
            start = Text(dialog, 101);
            end = Text(dialog, 102);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(ViewRange, c.view);
    }
}

TEST_F(SettingDialogTest, CodeRiseShowsAndSetsTheDirectionAndMarksOnlyAChange) {
    struct Case {
        char before;
        int click;
        int close;
        bool leftShown;
        char after;
    };
    // '1' belongs to button 103 and '2' to 104. The third row clicks the other direction but
    // cancels, and the fourth confirms without a change; neither may set the modified flag.
    const Case cases[] = {
        {'1', 104, IDOK, true, '2'},
        {'2', 103, IDOK, false, '1'},
        {'2', 103, IDCANCEL, false, '2'},
        {'1', 0, IDOK, true, '1'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.click << " " << c.close);
        SetUp();
        Program.CodeRise = c.before;
        // A marker showing that a new direction leaves the track data as it is.
        Program.TrackTable[0] = 1;
        bool left = false, right = false;
        const intptr_t result =
            RunDialog("CODEANSTIEG_DLG", CODEANSTIEGDLGPROC, [&](Window* dialog) {
                left = Checked(dialog, 103);
                right = Checked(dialog, 104);
                if (c.click != 0) {
                    Click(dialog, c.click);
                }
                Click(dialog, c.close);
            });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(left, c.leftShown);
        EXPECT_EQ(right, !c.leftShown);
        EXPECT_EQ(Program.CodeRise, c.after);
        EXPECT_EQ(Program.TrackTable[0], 1);
        EXPECT_EQ(ModifiedFlag, c.after != c.before ? 1 : 0);
    }
}

// Help opens the dialog's own page; Cancel then ends it with the
// dialog's result and leaves the program as it was.
TEST_F(SettingDialogTest, HelpOpensEachDialogsPageAndCancelEndsItWithItsResult) {
    struct Case {
        const char* name;
        DialogProc proc;
        unsigned long context;
        intptr_t cancelResult;
    };
    const Case cases[] = {
        {"CODEANSTIEG_DLG", CODEANSTIEGDLGPROC, 22, 1},
        {"BAHNWAHL_DLG", BAHNWAHLDLGPROC, 24, 0},
        {"DLG_SPURINVERTIEREN", SPURINVERTIERENDLGPROC, 24, 0},
        {"DLG_NOCKENEDIT", NOCKENEDITDLGPROC, 24, 1},
        {"DLG_NOCKENEDITALLE", NOCKENEDITALLEDLGPROC, 24, 1},
        {"COPYBAHNEN_DLG", COPYBAHNENDLGPROC, 25, 1},
        {"NBVERSCHIEBEN_DLG", NBVERSCHIEBENDLGPROC, 26, 1},
        {"DLG_BEREICHWIEDERHOLEN", BEREICHWIEDERHOLENDLGPROC, 27, 1},
        {"DLG_RASTER", RASTERDLGPROC, 28, 1},
        {"DLG_CODEBERECHNEN", CODEBERECHNENDLGPROC, 29, 1},
        {"DLG_BEREICH", BEREICHDLGPROC, 36, 1},
    };
    Program.TrackTable[3] = 0x0005;
    Program.SelectedTrack = 3;  // a valid one, which no dialog corrects at opening
    // One copy serves all rows, since none of these dialogs may alter the program, not even by
    // opening.
    const ProgramRecord before = Program;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTestHooks();
        const intptr_t result = RunDialog(c.name, c.proc, [](Window* dialog) {
            Click(dialog, 1037);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(result, c.cancelResult);
        ASSERT_FALSE(HelpRequests().empty());
        // The first request is the one under test; closing a dialog may add a HELP_QUIT behind it.
        EXPECT_EQ(HelpRequests()[0].command, HELP_CONTEXT);
        EXPECT_EQ(HelpRequests()[0].data, c.context);
        EXPECT_EQ(Program, before);
    }
}

}  // namespace
