#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "dialogs/editing/dialogs.h"
#include "model/variant.h"
#include "platform/services.h"

// Every entry a dialog refuses is told by a tip at the field, with the values that field takes;
// the beep and the focus stay as they were without the tip.

namespace {

struct Entry {
    int field;
    std::string text;
};

struct Opened {
    const char* name;
    DialogProc proc;
};
const Opened Choice{"BAHNWAHL_DLG", BAHNWAHLDLGPROC};
const Opened Area{"DLG_NOCKENEDIT", NOCKENEDITDLGPROC};
const Opened All{"DLG_NOCKENEDITALLE", NOCKENEDITALLEDLGPROC};
const Opened Copy{"COPYBAHNEN_DLG", COPYBAHNENDLGPROC};
const Opened Move{"NBVERSCHIEBEN_DLG", NBVERSCHIEBENDLGPROC};
const Opened Invert{"DLG_SPURINVERTIEREN", SPURINVERTIERENDLGPROC};
const Opened Repeat{"DLG_BEREICHWIEDERHOLEN", BEREICHWIEDERHOLENDLGPROC};
const Opened Code{"DLG_CODEBERECHNEN", CODEBERECHNENDLGPROC};
const Opened Grid{"DLG_RASTER", RASTERDLGPROC};
const Opened Disc{"DLG_CODESCHEIBE_KMT", CODESCHEIBEDLGPROC};
const Opened Range{"DLG_BEREICH", BEREICHDLGPROC};

// The control that is to have the focus after the refusal; Kept: the one that had it before.
constexpr int Kept = 0;
// The tip expected: its field (NoTip for none) and its text.
constexpr int NoTip = 0;
struct Told {
    int field;
    std::string text;
};

struct Case {
    const char* name;
    Opened dialog;
    uint16_t positions;
    bool gridInput;
    std::vector<Entry> entries;  // typed in this order
    int command;                 // clicked after the entries
    Told tip;
    std::size_t beeps;
    int focus;
};

// The radio button that the code disc dialog reads the custom field for.
constexpr int CustomDisc = 1015;

std::string Tracks() {
    return "1..." + std::to_string(Program.TrackCount);
}

// A tip: the rule the entry broke, then the values it allows.
std::string Rule(std::string_view rule, const std::string& accepted) {
    return std::string(rule) + ": " + accepted;
}

using RefusalTipTest = DialogTest;

TEST_F(RefusalTipTest, EachRefusedEntryIsToldAtItsFieldWithTheValuesItTakes) {
    const std::string hex = IsSVariant ? "00...FF" : "0000...FFFF";
    // One row each; clang-format would spread a row over nine lines.
    // clang-format off
    const Case cases[] = {
        // Track choice: beeps, the focus stays.
        {"choice: track 0", Choice, 4096, false, {{101, "0"}}, IDOK, {101, Rule("a track number", "1...16")}, 1, Kept},
        {"choice: empty", Choice, 4096, false, {{101, ""}}, IDOK, {101, Rule("a track number", "1...16")}, 1, Kept},
        // One track: silent; the bounds are positions, also for grid input.
        {"area: start 0", Area, 4096, false, {{1003, "0"}, {1004, "10"}}, 2506, {1003, Rule("Start is a position, not after End", "1...10")}, 0, Kept},
        {"area: both empty", Area, 4096, false, {{1003, ""}, {1004, ""}}, 106, {1003, Rule("Start is a position", "1...4096")}, 0, Kept},
        {"area: start above end", Area, 4096, false, {{1003, "30"}, {1004, "25"}}, 2506, {1004, Rule("End is a position, not before Start", "30...4096")}, 0, Kept},
        {"area: end above N", Area, 1000, false, {{1003, "1"}, {1004, "1001"}}, 2506, {1004, Rule("End is a position, not before Start", "1...1000")}, 0, Kept},
        {"area: start above N", Area, 1000, false, {{1003, "1001"}, {1004, "5"}}, 106, {1003, Rule("Start is a position, not after End", "1...5")}, 0, Kept},
        {"area: negative start", Area, 4096, false, {{1003, "-1"}, {1004, "9"}}, 2506, {1003, Rule("Start is a position, not after End", "1...9")}, 0, Kept},
        {"area: grid steps bound by N", Area, 1000, true, {{1003, "1"}, {1004, "1001"}}, 2506, {1004, Rule("End is a position, not before Start", "1...1000")}, 0, Kept},
        {"area: description without a byte", Area, 4096, false, {{2501, "\u03A9"}}, 1020,
         {2501, "\u03A9 cannot be stored: only Western European letters"}, 1, 2501},
        // All tracks: the same range rules, and the value must be hexadecimal.
        {"all: start above end", All, 4096, false, {{1003, "5"}, {1004, "1"}, {1006, "3"}}, 2506, {1004, Rule("End is a position, not before Start", "5...4096")}, 0, Kept},
        {"all: value G1", All, 4096, false, {{1003, "1"}, {1004, "10"}, {1006, "G1"}}, 2506, {1006, Rule("hexadecimal digits, one bit per track", hex)}, 0, Kept},
        {"all: range before value", All, 4096, false, {{1003, "0"}, {1004, "10"}, {1006, "Z"}},
         2506, {1003, Rule("Start is a position, not after End", "1...10")}, 0, Kept},
        // Copy, move and invert beep.
        {"copy: source 0", Copy, 4096, false, {{108, "2"}, {104, "0"}}, IDOK, {104, Rule("a track number", "1...16")}, 1,
         Kept},
        {"copy: target 17", Copy, 4096, false, {{108, "17"}}, IDOK, {108, Rule("a track number", "1...16")}, 1, Kept},
        {"move: track 17", Move, 4096, false, {{104, "17"}}, IDOK, {104, Rule("a track number", "1...16")}, 1, Kept},
        {"move: shift N", Move, 4096, false, {{106, "4096"}}, IDOK, {106, Rule("a shift of less than one revolution, either way", "-4095...4095")}, 1,
         Kept},
        {"move: shift -N in grid steps", Move, 1000, true, {{106, "-1000"}}, IDOK, {106, Rule("a shift of less than one revolution, either way", "-999...999")}, 1, Kept},
        {"invert: track 0", Invert, 4096, false, {{101, "0"}}, IDOK, {101, Rule("a track number", "1...16")}, 1, Kept},
        // Repeat: silent, the first failed entry in the order they are tested.
        {"repeat: track 0", Repeat, 4096, false, {{1021, "0"}}, IDOK, {1021, Rule("a track of the program", Tracks())}, 0, Kept},
        {"repeat: first 0", Repeat, 4096, false, {{1021, "1"}, {1022, "0"}}, IDOK, {1022, Rule("First is a position", "1...4096")}, 0, Kept},
        {"repeat: last below first", Repeat, 1000, false,
         {{1021, "1"}, {1022, "50"}, {1023, "20"}}, IDOK, {1023, Rule("Last is a position, not before First", "50...1000")}, 0, Kept},
        {"repeat: at beyond", Repeat, 4096, true,
         {{1021, "1"}, {1022, "1"}, {1023, "10"}, {1025, "4097"}}, IDOK, {1025, Rule("the copies start at a position", "1...4096")}, 0,
         Kept},
        {"repeat: count empty", Repeat, 4096, false,
         {{1021, "1"}, {1022, "1"}, {1023, "10"}, {1025, "20"}}, IDOK, {1026, Rule("at least one copy, at most one per position", "1...4096")}, 0,
         Kept},
        // Code calculation: silent, apart from the odd Gray resolution's message.
        {"code: resolution above N", Code, 4096, false, {{1032, "5000"}}, IDOK, {1032, Rule("at most one step per position", "1...4096")}, 0, Kept},
        {"code: resolution 0", Code, 1000, false, {{1032, "0"}}, IDOK, {1032, Rule("at most one step per position", "1...1000")}, 0,
         Kept},
        {"code: start track 0", Code, 4096, false, {{1004, "0"}}, IDOK, {1004, Rule("a track of the program", Tracks())}, 0,
         Kept},
        {"code: width above the step", Code, 4096, false, {{1032, "360"}, {1033, "12"}}, IDOK, {1033, Rule("the width fits into one step", "0...11")}, 0, Kept},
        {"code: odd Gray resolution has its message", Code, 4096, false, {{1032, "361"}}, IDOK,
         {NoTip, ""}, 1, Kept},
        // Grid and code disc: silent.
        {"grid: custom 0", Grid, 4096, false, {{1017, "0"}}, IDOK, {1017, Rule("grid steps per revolution", "1...4096")}, 0, Kept},
        {"grid: custom 4097", Grid, 360, false, {{1017, "4097"}}, IDOK, {1017, Rule("grid steps per revolution", "1...4096")}, 0,
         Kept},
        {"code disc: custom 5000", Disc, 4096, false, {{1017, "5000"}}, IDOK, {1017, Rule("positions per revolution of the disc", "1...4096")},
         0, Kept},
        // Range: silent, the focus goes to the refused field; a view holds at least 10 positions.
        {"range: start 0", Range, 4096, false, {{101, "0"}, {102, "100"}}, IDOK, {101, Rule("a view holds at least 10 positions", "1...91, 101...4096")}, 0, 101},
        {"range: fewer than 10", Range, 4096, false, {{101, "100"}, {102, "105"}}, IDOK, {101, Rule("a view holds at least 10 positions", "1...96, 106...4096")}, 0, 101},
        {"range: wrapping, fewer than 10", Range, 4096, false, {{101, "4096"}, {102, "5"}}, IDOK, {101, Rule("a view holds at least 10 positions", "6...4092")}, 0, 101},
        {"range: end above N", Range, 4096, false, {{101, "4000"}, {102, "4097"}}, IDOK, {102, Rule("a view holds at least 10 positions", "1...3999, 4009...4096")}, 0, 102},
        {"range: end above N from start 1", Range, 1000, false, {{102, "1001"}, {101, "1"}},
         IDOK, {102, Rule("a view holds at least 10 positions", "10...1000")}, 0, 102},
        {"range: start and end above N", Range, 1000, false, {{101, "1001"}, {102, "1001"}},
         IDOK, {101, Rule("a view holds at least 10 positions", "1...1000")}, 0, 101},
        {"range: no view fits", Range, 5, false, {{101, "1"}, {102, "5"}}, IDOK, {101, Rule("a view holds at least 10 positions", "none")}, 0,
         101},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Program.PositionCount = c.positions;
        RebuildGridMap();
        GridInput = c.gridInput;
        ScriptMessageBoxAnswer(IDOK);
        std::vector<ControlTipRecord> tips;
        std::string shown;
        bool open = false, focusAsWanted = false;
        RunDialog(c.dialog.name, c.dialog.proc, [&](Window* dialog) {
            if (c.dialog.proc == CODESCHEIBEDLGPROC) {
                Click(dialog, CustomDisc);
            }
            for (const Entry& e : c.entries) {
                Fill(dialog, e.field, e.text);
            }
            Window* focusBefore = GetFocus();
            Click(dialog, c.command);
            Pump();
            tips = ControlTipLog();
            shown = ShownControlTip().text;
            open = IsWindowVisible(dialog) == 1;
            focusAsWanted = GetFocus() == (c.focus == Kept ? focusBefore : Item(dialog, c.focus));
            EndDialog(dialog, 0);
        });
        EXPECT_TRUE(open);
        EXPECT_TRUE(focusAsWanted);
        EXPECT_EQ(BeepLog().size(), c.beeps);
        if (c.tip.field == NoTip) {
            EXPECT_TRUE(tips.empty());
            continue;
        }
        ASSERT_EQ(tips.size(), 1u);
        EXPECT_EQ(tips[0].id, c.tip.field);
        EXPECT_EQ(tips[0].text, c.tip.text);
        EXPECT_EQ(shown, c.tip.text);
    }
}

}  // namespace
