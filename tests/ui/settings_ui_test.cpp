/*
 * Follows the settings from the file to what the user sees: brushes, the open port, messages and
 * repaints. The start-up tests call ReadSettings and then OpenStartupPort, once with a port that
 * opens and once with one that fails. The colour test runs ChooseTrackColour with scripted answers
 * and compares brushes, stored keys and repaints. Answers are scripted before the call that needs
 * them, because the dialogs run inside it.
 */
#include "ui/settings_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/settings.h"
#include "model/grid.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "resources/strings.h"
#include "tests/ui/settings_ui_fixture.h"
#include "ui/windows.h"

namespace {

using namespace settings_ui_test;

TEST_F(SettingsUiTest, StartUpMakesTheBrushesOpensThePortAndRebuildsTheGrid) {
    WriteKey(SetColourKey, "255 0 0");
    // SetUp built the grid map for the initial size, so finding step 100 at the last position
    // below shows that start-up built it again.
    Program.GridSize = 100;

    ReadSettings();
    OpenStartupPort();

    ASSERT_NE(SetBrush, nullptr);
    ASSERT_NE(ClearedBrush, nullptr);
    EXPECT_EQ(BrushColour(SetBrush), RGB(255, 0, 0));
    EXPECT_EQ(BrushColour(ClearedBrush), RGB(0, 0, 192));
    // Neither this key nor the highlighted one was written by the test, so start-up itself stores
    // the defaults it falls back on.
    EXPECT_EQ(Key(ClearedColourKey), "0 0 192");
    EXPECT_EQ(Key(HighlightedColourKey), "255 255 0");
    // No port key was written either: COM1 is the default, and its device is asked for once.
    EXPECT_EQ(LinesMade, std::vector<std::string>{GoodDevice});
    EXPECT_EQ(PortIdentifier, 0);
    EXPECT_EQ(OpenPort, 0);
    EXPECT_EQ(GridMap[Program.PositionCount - 1], 100);
    EXPECT_TRUE(MessageBoxLog().empty());
    EXPECT_TRUE(BeepLog().empty());
    EXPECT_TRUE(MainCommands.empty());
}

TEST_F(SettingsUiTest, StartUpWithAPortThatDoesNotOpenTellsWhyAndOffersTheDialog) {
    WriteKey(PortKey, "COM2");
    ScriptMessageBoxAnswer(IDOK);
    bool dialogOpened = false;
    ScriptDialog([&](Window* dialog) {
        dialogOpened = true;
        // The dialog comes up with the failed port, COM2, checked; the script then picks COM1 and
        // confirms.
        EXPECT_EQ(IsDlgButtonChecked(dialog, 102), BST_CHECKED);
        ClickControl(GetDlgItem(dialog, 101));
        ClickControl(GetDlgItem(dialog, IDOK));
    });

    ReadSettings();
    OpenStartupPort();

    EXPECT_TRUE(dialogOpened);
    EXPECT_EQ(MainCommands, std::vector<int>{1401});
    EXPECT_EQ(BeepLog(), std::vector<unsigned>{MB_ICONASTERISK});
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    ExpectPortMessage(MessageBoxLog()[0], BusyDevice);
    // The order shows one failed try at start-up and one new line from the dialog, with no second
    // try of the busy device.
    EXPECT_EQ(LinesMade, (std::vector<std::string>{BusyDevice, GoodDevice}));
    EXPECT_EQ(PortIdentifier, 0);
    EXPECT_EQ(SelectedPort, PortCom1);
    EXPECT_EQ(OpenPort, PortCom1);
    EXPECT_EQ(Key(PortKey), "COM1");
}

TEST_F(SettingsUiTest, AChosenTrackColourMakesABrushAndIsStoredCancelChangesNothing) {
    struct Case {
        const char* name;
        int command;
        int ok;
        ColorRef colour;
        ColorRef setColour, clearedColour;
        const char* setText;
        const char* clearedText;
    };
    // Commands 111 and 112 each change one colour and must leave the other at its default. The
    // cancelled case still offers red, so taking the colour without looking at the answer would
    // show.
    const Case cases[] = {
        {"set tracks red", 111, 1, RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 0, 192), "255 0 0",
         "0 0 192"},
        {"cleared tracks", 112, 1, RGB(10, 20, 30), RGB(0, 192, 192), RGB(10, 20, 30), "0 192 192",
         "10 20 30"},
        {"cancelled", 111, 0, RGB(255, 0, 0), RGB(0, 192, 192), RGB(0, 0, 192), "0 192 192",
         "0 0 192"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the default colours, or the one before would leave its
        // choice in the file and the brushes.
        ResetSettings();
        WriteKey(SetColourKey, ColourText(DefaultSetColour));
        WriteKey(ClearedColourKey, ColourText(DefaultClearedColour));
        ReadSettings();
        ResetTestHooks();
        Paints.clear();
        // Taken after ReadSettings, which may itself store missing keys.
        const std::string before = FileText();
        ScriptColourAnswer(c.ok, c.colour);

        ChooseTrackColour(c.command);

        ASSERT_EQ(ColourDialogLog().size(), 1u);
        const ChooseColour& request = ColourDialogLog()[0];
        EXPECT_EQ(request.owner, MainWindow);
        // The dialog starts from black, not from the track's current colour.
        EXPECT_EQ(request.initial, RGB(0, 0, 0));
        for (const ColorRef custom : request.customColours) {
            EXPECT_EQ(custom, RGB(255, 255, 255));
        }
        EXPECT_EQ(BrushColour(SetBrush), c.setColour);
        EXPECT_EQ(BrushColour(ClearedBrush), c.clearedColour);
        EXPECT_EQ(Key(SetColourKey), c.setText);
        EXPECT_EQ(Key(ClearedColourKey), c.clearedText);
        if (c.ok == 0) {
            EXPECT_EQ(FileText(), before);
        }
        // Both windows are repainted after a cancel too; the exact number of paints is left open.
        EXPECT_GE(Paints[DiagramWindow], 1);
        EXPECT_GE(Paints[StatusWindow], 1);
    }
}

}  // namespace
