/*
 * Works the area dialog of one track, the value dialog of all tracks, the track choice and the
 * track buttons through scripted input, and compares what they show and what they leave in the
 * program. New and Delete write to Program.TrackTable while the dialog is open; Cancel puts the
 * table back, and OK keeps it and takes the undo snapshot. Scripts therefore copy the live state
 * into locals before they close the dialog, and the checks run after it has returned. Table-driven
 * tests that need a fresh program call SetUp again for each case, so state set up for a case must
 * come after that call.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "dialogs/editing/dialogs.h"
#include "files/program_file.h"
#include "model/areas.h"
#include "model/value_areas.h"
#include "model/variant.h"
#include "platform/services.h"

namespace {

// The area and value dialogs share these ids, but ValueField exists in the value dialog alone, and
// tests use its presence to tell which of the two has opened. The track choice has its own
// numbering: there 102 is the spin control, not TrackField.
constexpr int StartField = 1003;
constexpr int EndField = 1004;
constexpr int AreaList = 1005;
constexpr int ValueField = 1006;
constexpr int TrackField = 102;
constexpr int DescriptionField = 2501;
constexpr int NewButton = 2506;
constexpr int DeleteButton = 106;
constexpr int OkButton = 1020;
constexpr int GridBox = 1033;
constexpr int GridText = 1035;

intptr_t RunAreaDialog(std::function<void(Window*)> step) {
    return RunDialog("DLG_NOCKENEDIT", NOCKENEDITDLGPROC, std::move(step));
}
intptr_t RunValueDialog(std::function<void(Window*)> step) {
    return RunDialog("DLG_NOCKENEDITALLE", NOCKENEDITALLEDLGPROC, std::move(step));
}

// Adds to what the track already holds and clears nothing, so the caller has to start from an
// empty track to get exactly these areas.
void SetAreas(unsigned track, const std::vector<ActiveArea>& areas) {
    for (const ActiveArea& area : areas) {
        SetArea(track, area);
    }
}

void UseGrid(uint16_t positions, uint16_t gridSize) {
    Program.PositionCount = positions;
    Program.GridSize = gridSize;
    // Rebuilt last, so that the map is made from both new sizes and not from one new and one old.
    RebuildGridMap();
}

using AreaDialogTest = DialogTest;

TEST_F(AreaDialogTest, OpeningShowsTheTrackItsDescriptionItsAreasAndTheGrid) {
    struct Case {
        const char* name;
        std::vector<ActiveArea> areas;
        bool grid;
        std::vector<std::string> lines;
    };
    // Areas are listed in ascending order whatever the order of setting, and an area up to 4096 is
    // not joined with one that begins at 1. With 360 steps on 4096 positions a step is about 11.4
    // positions wide: step 2 begins at 12 and step 3 ends at 34, so 12 to 34 is listed as 2 to 3.
    const Case cases[] = {
        {"whole revolution", {{1, 4096}}, false, {"  0001   -   4096"}},
        {"no wrap", {{4000, 4096}, {1, 100}}, false, {"  0001   -   0100", "  4000   -   4096"}},
        {"single position", {{7, 7}}, false, {"  0007   -   0007"}},
        {"in grid steps", {{12, 34}}, true, {"  0002   -   0003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        UseGrid(4096, 360);
        GridInput = c.grid;
        Program.SelectedTrack = 3;
        // Tracks count from one and the description slots from zero, so track 3 has slot 2.
        SetSlotText(Program.TrackDescription[2], "Valve");
        SetAreas(3, c.areas);
        SetArea(2, {1, 4096});  // other tracks do not show
        std::vector<std::string> lines;
        std::string track, description, gridText;
        bool gridBox = false;
        RunAreaDialog([&](Window* dialog) {
            lines = ListLines(dialog, AreaList);
            track = Text(dialog, TrackField);
            description = Text(dialog, DescriptionField);
            gridText = Text(dialog, GridText);
            gridBox = Checked(dialog, GridBox);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(track, "3");
        EXPECT_EQ(description, "Valve");
        EXPECT_EQ(gridText, "1...360");
        EXPECT_EQ(gridBox, c.grid);
    }
}

TEST_F(AreaDialogTest, NewAndDeleteChangeTheTrackLiveOrIgnoreAnInvalidRangeSilently) {
    struct Case {
        const char* name;
        std::vector<ActiveArea> before;
        const char* start;
        const char* end;
        int command;
        bool grid;
        uint16_t positions, gridSize;
        std::vector<ActiveArea> after;       // same as before: nothing happened
        // Needed because a changed table is otherwise the sign that the fields must be cleared:
        // this entry is accepted, and clears them, with `after` equal to `before`.
        bool acceptedWithoutChange = false;  // a valid entry that converts to an empty range
    };
    const std::vector<ActiveArea> one{{10, 20}};
    // The expected grid results agree with step n ending at n * positions / steps, rounded, and
    // the next step beginning one later. Step 2 of 360 on 4096 runs from 11.4 to 22.8, so from 12
    // to 23; on 1000 positions steps 3 to 4 give 7 to 11. With 4096 steps on 360 positions, steps
    // 6 to 18 give 1 to 2, while step 1 ends at 0 and is empty. The upper bound of an entry is the
    // position count even in steps: 361 passes on 4096 positions and 4097 does not.
    const Case cases[] = {
        {"one position set", {}, "5", "5", NewButton, false, 4096, 4096, {{5, 5}}},
        {"one position cleared",
         {{1, 10}},
         "5",
         "5",
         DeleteButton,
         false,
         4096,
         4096,
         {{1, 4}, {6, 10}}},
        {"over an area", one, "5", "25", NewButton, false, 4096, 4096, {{5, 25}}},
        {"two areas and the gap",
         {{10, 20}, {30, 40}},
         "15",
         "35",
         NewButton,
         false,
         4096,
         4096,
         {{10, 40}}},
        {"middle deleted",
         {{1, 100}},
         "40",
         "60",
         DeleteButton,
         false,
         4096,
         4096,
         {{1, 39}, {61, 100}}},
        {"blanks and sign", {}, " +7", "8x", NewButton, false, 4096, 4096, {{7, 8}}},
        {"only four characters", {}, "00012", "0003", NewButton, false, 4096, 4096, {{1, 3}}},
        {"start 0", one, "0", "0", DeleteButton, false, 4096, 4096, one},
        {"empty", one, "", "", DeleteButton, false, 4096, 4096, one},
        {"end empty", one, "5", "", NewButton, false, 4096, 4096, one},
        {"start above end", one, "30", "25", NewButton, false, 4096, 4096, one},
        {"end above the positions", {}, "1", "361", NewButton, false, 360, 360, {}},
        {"negative", one, "-1", "30", DeleteButton, false, 4096, 4096, one},
        {"grid: whole revolution", {}, "1", "360", NewButton, true, 4096, 360, {{1, 4096}}},
        {"grid: one step", {}, "2", "2", NewButton, true, 4096, 360, {{12, 23}}},
        {"grid: bound checked in steps", {}, "1", "4097", NewButton, true, 4096, 360, {}},
        // A step that no position ends is taken as a position.
        {"grid: step beyond the grid", {}, "1", "361", NewButton, true, 4096, 360, {{1, 361}}},
        {"grid: 1000 positions", {}, "3", "4", NewButton, true, 1000, 360, {{7, 11}}},
        // More steps than positions: the typed steps are positions' steps, and a range whose
        // last step ends before its first does nothing.
        {"grid above positions", {}, "6", "18", NewButton, true, 360, 4096, {{1, 2}}},
        {"grid above positions, empty range", one, "1", "1", DeleteButton, true, 360, 4096, one,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        UseGrid(c.positions, c.gridSize);
        GridInput = c.grid;
        Program.SelectedTrack = 2;
        SetAreas(2, c.before);
        // Has to be read inside the script, because Cancel undoes the command before the checks
        // run.
        std::vector<ActiveArea> live;
        std::vector<std::string> lines;
        std::string start, end;
        bool focusInStart = false;
        RunAreaDialog([&](Window* dialog) {
            Fill(dialog, StartField, c.start);
            Fill(dialog, EndField, c.end);
            Click(dialog, c.command);
            live = ListAreas(2);
            lines = ListLines(dialog, AreaList);
            start = Text(dialog, StartField);
            end = Text(dialog, EndField);
            focusInStart = GetFocus() == Item(dialog, StartField);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(live, c.after);
        EXPECT_EQ(lines.size(), c.after.size());
        EXPECT_TRUE(BeepLog().empty());
        // Cleared fields with the focus back in Start are the sign of an accepted entry. An
        // ignored one leaves the typed text as it was, character for character, so the user can
        // correct it.
        if (c.after != c.before || c.acceptedWithoutChange) {
            EXPECT_EQ(start, "");
            EXPECT_EQ(end, "");
            EXPECT_TRUE(focusInStart);
        } else {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(end, c.end);
        }
        EXPECT_EQ(ListAreas(2), c.before);  // Cancel put the table back
    }
}

TEST_F(AreaDialogTest, EnterRunsTheDefaultCommandThatFollowsTheFocusAndTheSelection) {
    Program.SelectedTrack = 1;
    SetArea(1, {50, 60});
    std::vector<ActiveArea> afterNew, afterDelete;
    // The flags start with the opposite of what is expected, so a script that did not run cannot
    // pass the checks.
    bool newDefault = false, okDefaultAtFirst = true, deleteDefault = false, okDefault = false;
    std::string selectedStart, selectedEnd;
    const intptr_t result = RunAreaDialog([&](Window* dialog) {
        // The focus in Start makes New the default.
        newDefault = HasDefaultButtonStyle(Item(dialog, NewButton)) == 1;
        okDefaultAtFirst = HasDefaultButtonStyle(Item(dialog, OkButton)) == 1;
        // Enter is pressed as a key and no button is clicked: which command runs depends on the
        // default button alone, and that is what the test is about.
        TypeText(Item(dialog, StartField), "1");
        TypeText(Item(dialog, EndField), "10");
        PressKey(dialog, VK_RETURN);
        Pump();
        afterNew = ListAreas(1);
        // Selecting the second line fills the fields and makes Delete the default.
        SelectListItem(Item(dialog, AreaList), 1);
        selectedStart = Text(dialog, StartField);
        selectedEnd = Text(dialog, EndField);
        deleteDefault = HasDefaultButtonStyle(Item(dialog, DeleteButton)) == 1 &&
                        HasDefaultButtonStyle(Item(dialog, NewButton)) == 0;
        PressKey(dialog, VK_RETURN);
        Pump();
        afterDelete = ListAreas(1);
        // Typing into the description makes OK the default.
        Fill(dialog, DescriptionField, "Pump");
        okDefault = HasDefaultButtonStyle(Item(dialog, OkButton)) == 1;
        // With OK as the default this Enter also closes the dialog, which is why the script needs
        // no closing click.
        PressKey(dialog, VK_RETURN);
        Pump();
    });
    EXPECT_TRUE(newDefault);
    EXPECT_FALSE(okDefaultAtFirst);
    EXPECT_EQ(afterNew, (std::vector<ActiveArea>{{1, 10}, {50, 60}}));
    EXPECT_EQ(selectedStart, "50");
    EXPECT_EQ(selectedEnd, "60");
    EXPECT_TRUE(deleteDefault);
    EXPECT_EQ(afterDelete, (std::vector<ActiveArea>{{1, 10}}));
    EXPECT_TRUE(okDefault);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(SlotText(Program.TrackDescription[0]), "Pump");
    EXPECT_EQ(ListAreas(1), (std::vector<ActiveArea>{{1, 10}}));
}

TEST_F(AreaDialogTest, SelectingALineInGridUnitsShowsItsSteps) {
    UseGrid(4096, 360);
    GridInput = true;
    Program.SelectedTrack = 1;
    SetArea(1, {12, 34});
    std::string start, end;
    RunAreaDialog([&](Window* dialog) {
        SelectListItem(Item(dialog, AreaList), 0);
        start = Text(dialog, StartField);
        end = Text(dialog, EndField);
        Click(dialog, IDCANCEL);
    });
    // The grid map turns the positions 12 and 34 back into steps 2 and 3, the reverse of what New
    // does with typed steps.
    EXPECT_EQ(start, "2");
    EXPECT_EQ(end, "3");
}

TEST_F(AreaDialogTest, CancelAfterSeveralCommandsRestoresTheTableAndKeepsEverythingElse) {
    Program.SelectedTrack = 4;
    SetArea(4, {100, 200});
    SetArea(1, {1, 50});
    // A recognisable pattern that the dialog would not produce by chance, so a snapshot taken in
    // spite of Cancel shows up in the comparison.
    UndoCopy.fill(0x00AA);
    ModifiedFlag = 0;
    const TrackWords before = Program.TrackTable;
    const TrackWords undoBefore = UndoCopy;
    const intptr_t result = RunAreaDialog([&](Window* dialog) {
        // Class template deduction turns the string literals into const char*, so the tuples have
        // one common type although the texts differ in length. The commands build on each other:
        // the whole revolution is set first, then parts are cut out, so Cancel must return to the
        // table as it was at opening and not just take back the last command.
        for (const auto& [start, end, command] :
             {std::tuple{"1", "4096", NewButton}, std::tuple{"150", "160", DeleteButton},
              std::tuple{"1", "99", DeleteButton}, std::tuple{"4000", "4001", NewButton}}) {
            Fill(dialog, StartField, start);
            Fill(dialog, EndField, end);
            Click(dialog, command);
        }
        Fill(dialog, DescriptionField, "Changed");
        Click(dialog, GridBox);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Program.TrackTable, before);
    EXPECT_EQ(UndoCopy, undoBefore);
    EXPECT_EQ(ModifiedFlag, 0);
    // "B4" is the text the slot had before the dialog, so the typed "Changed" was dropped, as was
    // the click on the grid box.
    EXPECT_EQ(SlotText(Program.TrackDescription[3]), "B4");
    EXPECT_FALSE(GridInput);
}

TEST_F(AreaDialogTest, OkSnapshotsTheChangedTableCutsTheDescriptionAndKeepsTheGridChoice) {
    Program.SelectedTrack = 2;
    SetArea(2, {10, 20});
    RunAreaDialog([&](Window* dialog) {
        Fill(dialog, StartField, "30");
        Fill(dialog, EndField, "40");
        Click(dialog, NewButton);
        // Ten characters are typed and seven are stored, which leaves "Ten cha".
        Fill(dialog, DescriptionField, "Ten chars!");
        Click(dialog, GridBox);
        Click(dialog, OkButton);
    });
    const TrackWords after = Program.TrackTable;
    EXPECT_EQ(ListAreas(2), (std::vector<ActiveArea>{{10, 20}, {30, 40}}));
    EXPECT_EQ(SlotText(Program.TrackDescription[1]), "Ten cha");
    EXPECT_TRUE(GridInput);
    EXPECT_EQ(ModifiedFlag, 1);
    // The snapshot holds the dialog's result, so Undo shows no change.
    Undo();
    EXPECT_EQ(Program.TrackTable, after);
}

// Every byte of a description comes back unchanged from a load, OK in the dialog that shows it
// (the field left as it is) and a save; seven bytes in each of the 16 slots per round.
TEST_F(AreaDialogTest, EveryDescriptionByteSurvivesLoadOkAndSave) {
    // Sixteen slots of seven bytes hold 112 bytes, exactly the size of the second and the third
    // range; the 31 control bytes fill four slots and three bytes of a fifth. Byte 0 is left out
    // because it fills the unused rest of a slot.
    const struct {
        const char* name;
        int first, last;
    } cases[] = {
        {"controls", 0x01, 0x1F},
        {"ASCII and the first of Windows-1252", 0x20, 0x8F},
        {"the rest of Windows-1252", 0x90, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        int byte = c.first;
        for (TrackDescriptionSlot& slot : Program.TrackDescription) {
            slot.fill('\0');
            for (std::size_t i = 0; i < 7 && byte <= c.last; ++i) {
                slot[i] = static_cast<char>(byte++);
            }
        }
        const std::vector<uint8_t> file = ProgramFileBytes();
        // The program is wiped between saving and loading, so the descriptions the dialogs show
        // can come from the file bytes alone.
        InitialiseProgram();
        ASSERT_EQ(LoadProgramBytes(file), LoadResult::Loaded);
        const uint8_t selected = Program.SelectedTrack;
        // Each dialog shows one description, so it takes one pass per track to send all slots
        // through the field and back.
        for (uint8_t track = 1; track <= MaxTracks; ++track) {
            Program.SelectedTrack = track;
            RunAreaDialog([](Window* dialog) { Click(dialog, OkButton); });
        }
        // The dialogs chose the track and marked the program changed; nothing else may differ.
        Program.SelectedTrack = selected;
        ModifiedFlag = 0;
        EXPECT_EQ(ProgramFileBytes(), file);
    }
}

// What a user types is stored as Windows-1252 bytes, at most seven characters of it; a
// character without a byte beeps and keeps the dialog open with nothing changed.
TEST_F(AreaDialogTest, TypedDescriptionIsCutInCharactersAndRefusedWithoutAByte) {
    // The limit counts characters and not the bytes of the source text: eight umlauts take sixteen
    // bytes in UTF-8, and seven of them are stored as seven Windows-1252 bytes. In "Abcdefg Ω" the
    // Omega is the ninth character and is cut off before it could be refused; in "Düse Ω" it is
    // the sixth and refuses the whole entry.
    const struct {
        const char* typed;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"Düsenkopf", "D\xFCsenko"},
        {"äöüäöüäö", "\xE4\xF6\xFC\xE4\xF6\xFC\xE4"},
        {"€ 5", "\x80 5"},
        {"Abcdefg Ω", "Abcdefg"},  // only seven characters are read
        {"Ω", nullptr},
        {"Düse Ω", nullptr},
        {"ДА", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        Program.SelectedTrack = 2;
        SetArea(2, {10, 20});
        ModifiedFlag = 0;
        const TrackWords undoBefore = UndoCopy;
        std::size_t beeps = 0;
        bool focusInField = false;
        RunAreaDialog([&](Window* dialog) {
            Fill(dialog, DescriptionField, c.typed);
            Click(dialog, OkButton);
            // Beeps and focus are taken before Cancel, so they describe the answer to OK. For a
            // stored text the dialog has already closed here, and the focus is then not checked.
            beeps = BeepLog().size();
            focusInField = GetFocus() == Item(dialog, DescriptionField);
            if (c.stored == nullptr) {
                Click(dialog, IDCANCEL);  // the refused dialog is still open
            }
        });
        const std::string description = SlotText(Program.TrackDescription[1]);
        if (c.stored != nullptr) {
            EXPECT_EQ(description, c.stored);
            EXPECT_EQ(beeps, 0u);
            EXPECT_EQ(ModifiedFlag, 1);
        } else {
            EXPECT_EQ(description, "B2");
            EXPECT_EQ(beeps, 1u);
            EXPECT_TRUE(focusInField);
            EXPECT_EQ(ModifiedFlag, 0);
            EXPECT_EQ(UndoCopy, undoBefore);
        }
    }
}

TEST_F(AreaDialogTest, TrackChoiceOpensTheAreaDialogOfAValidTrackAndBeepsOtherwise) {
    struct Case {
        const char* typed;
        bool all;
        bool beeps;
        int opened;  // 1 one track, 2 all tracks, 0 none
        uint8_t selected;
    };
    // Two characters of the field are read, so "123" means track 12, while "17" is read in full
    // and is out of range. With all tracks chosen the number is not looked at: "x" opens the value
    // dialog without a beep, and the selected track stays 5.
    const Case cases[] = {
        {"0", false, true, 0, 5},     {"17", false, true, 0, 5},   {"", false, true, 0, 5},
        {"123", false, false, 1, 12}, {"16", false, false, 1, 16}, {"9", false, false, 1, 9},
        {"5", true, false, 2, 5},     {"x", true, false, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        Program.SelectedTrack = 5;
        int opened = 0;
        std::string trackShown;
        // Two scripts are queued because OK can open a second dialog: the first serves the track
        // choice, the second the area or value dialog that follows. After a beep no second dialog
        // comes up, and `opened` keeps its 0.
        ScriptDialog([&](Window* dialog) {
            Fill(dialog, 101, c.typed);
            if (c.all) {
                Click(dialog, 1008);
            }
            Click(dialog, IDOK);
            Click(dialog, IDCANCEL);  // still open only after a beep
        });
        ScriptDialog([&](Window* dialog) {
            if (GetDlgItem(dialog, ValueField) != nullptr) {
                opened = 2;
            } else {
                opened = 1;
                trackShown = Text(dialog, TrackField);
            }
            Click(dialog, IDCANCEL);
        });
        const intptr_t result = DialogBox("BAHNWAHL_DLG", nullptr, BAHNWAHLDLGPROC);
        // Here the result does carry information: 1 when a dialog was opened, 0 when the choice
        // was cancelled after a beep.
        EXPECT_EQ(result, c.opened != 0 ? 1 : 0);
        EXPECT_EQ(BeepLog().size(), c.beeps ? 1u : 0u);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(Program.SelectedTrack, c.selected);
        if (c.opened == 1) {
            EXPECT_EQ(trackShown, std::to_string(c.selected));
        }
    }
}

TEST_F(AreaDialogTest, TrackChoiceCorrectsTheSelectedTrackAndSpinsWithinOneToSixteen) {
    struct Case {
        uint8_t selected;
        const char* shown;
    };
    // The stored number is corrected as soon as the dialog opens, and the correction stays
    // although the script cancels: 0 becomes 1 and 40 becomes 16.
    for (const Case& c : {Case{0, "1"}, Case{40, "16"}, Case{7, "7"}}) {
        SCOPED_TRACE(c.shown);
        Program.SelectedTrack = c.selected;
        std::string shown;
        RunDialog("BAHNWAHL_DLG", BAHNWAHLDLGPROC, [&](Window* dialog) {
            shown = Text(dialog, 101);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(std::to_string(Program.SelectedTrack), c.shown);
    }
    struct Spin {
        const char* before;
        uintptr_t code;
        const char* after;
    };
    // A line step changes the number first and limits it to 1...16 afterwards: 40 down is 39 and
    // so becomes 16, not 15. Line up counts upwards, and a page code leaves the number alone.
    const Spin spins[] = {{"16", SB_LINEUP, "16"}, {"1", SB_LINEDOWN, "1"},
                          {"40", SB_LINEUP, "16"}, {"40", SB_LINEDOWN, "16"},
                          {"5", SB_LINEUP, "6"},   {"5", SB_LINEDOWN, "4"},
                          {"5", SB_PAGEUP, "5"}};
    std::vector<std::string> results;
    RunDialog("BAHNWAHL_DLG", BAHNWAHLDLGPROC, [&](Window* dialog) {
        for (const Spin& s : spins) {
            SetDlgItemText(dialog, 101, s.before);
            ScrollBarAction(Item(dialog, 102), s.code);
            results.push_back(Text(dialog, 101));
        }
        Click(dialog, IDCANCEL);
    });
    for (std::size_t i = 0; i < std::size(spins); ++i) {
        EXPECT_EQ(results[i], spins[i].after) << spins[i].before << " code " << spins[i].code;
    }
}

using ValueDialogTest = DialogTest;

// The value as the list shows it in this variant.
std::string Hex(PositionWord word) {
    char text[8];
    // The S variant shows two hexadecimal digits and the others four, so expected texts must be
    // built here and not written out: 0x21 is "21" or "0021".
    std::snprintf(text, sizeof text, IsSVariant ? "%.2X" : "%.4X", unsigned{word});
    return text;
}

TEST_F(ValueDialogTest, NewWritesTheWordOverAllTracksAndAnInvalidEntryDoesNothing) {
    struct Case {
        const char* name;
        const char* start;
        const char* end;
        const char* value;
        int command;
        std::vector<ValueArea> after;  // empty when nothing is to happen
    };
    const std::vector<ValueArea> before{{1, 200, 0x0005}};
    // A word has one bit per track, track 1 lowest: 0x81 is tracks 1 and 8, and 0x05 is tracks 1
    // and 3. New replaces the whole word in the range and adds nothing to the old bits, so 81 over
    // 05 gives 81 and an empty value gives 0. Delete does not look at the value, which is why even
    // "*" passes with it. Rows that expect `before` are those where the entry must be ignored.
    const Case cases[] = {
        {"tracks 1 and 8", "1", "100", "81", NewButton, {{1, 100, 0x81}, {101, 200, 0x05}}},
        {"empty value clears", "1", "100", "", NewButton, {{101, 200, 0x05}}},
        {"delete splits the run", "50", "60", "81", DeleteButton, {{1, 49, 0x05}, {61, 200, 0x05}}},
        {"one digit padded", "1", "200", "F", NewButton, {{1, 200, 0x0F}}},
        {"typed lower case", "1", "200", "ab", NewButton, {{1, 200, 0xAB}}},
        {"digits beyond the field count",
         "1",
         "200",
         "123",
         NewButton,
         {{1, 200, static_cast<PositionWord>(IsSVariant ? 0x12 : 0x123)}}},
        {"not hexadecimal", "1", "100", "G1", NewButton, before},
        {"not hexadecimal in the second digit", "1", "100", "1Z", NewButton, before},
        {"not hexadecimal, but delete", "1", "100", "*", DeleteButton, {{101, 200, 0x05}}},
        {"invalid range", "0", "100", "81", NewButton, before},
        {"end before start", "100", "99", "81", NewButton, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The same run as in `before`; the two must be changed together, or both the ignored rows
        // and the check after Cancel fail.
        FillRange({1, 200}, 0x0005);
        std::vector<ValueArea> live;
        std::vector<std::string> lines;
        std::string value;
        RunValueDialog([&](Window* dialog) {
            Fill(dialog, StartField, c.start);
            Fill(dialog, EndField, c.end);
            Fill(dialog, ValueField, c.value);
            Click(dialog, c.command);
            live = ListValueAreas();
            lines = ListLines(dialog, AreaList);
            value = Text(dialog, ValueField);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(live, c.after);
        ASSERT_EQ(lines.size(), c.after.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            char line[40];
            std::snprintf(line, sizeof line, " %.4i  -  %.4i :    %s", c.after[i].first,
                          c.after[i].last, Hex(c.after[i].word).c_str());
            EXPECT_EQ(lines[i], line);
        }
        // An accepted command empties the value field and an ignored one keeps it. This works as a
        // check because the ignored rows all type a value.
        EXPECT_EQ(value.empty(), c.after != before);
        EXPECT_TRUE(BeepLog().empty());
        EXPECT_EQ(ListValueAreas(), before);
    }
}

// 0x01 and 0x03 both switch track 1, and still the list starts a new line at 11, because a run
// ends where the word changes and not where a single track does.
TEST_F(ValueDialogTest, AdjacentRunsOfDifferentWordsAreTwoLines) {
    FillRange({1, 10}, 0x01);
    FillRange({11, 20}, 0x03);
    std::vector<std::string> lines;
    RunValueDialog([&](Window* dialog) {
        lines = ListLines(dialog, AreaList);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(lines, (std::vector<std::string>{" 0001  -  0010 :    " + Hex(1),
                                               " 0011  -  0020 :    " + Hex(3)}));
}

TEST_F(ValueDialogTest, SelectionFillsTheFieldsAndEnterThenDeletes) {
    UseGrid(4096, 360);
    GridInput = true;
    FillRange({12, 34}, 0x21);
    std::string start, end, value;
    bool deleteDefault = false;
    // Starts at a number the list cannot have after the delete, so the expected 0 has to come from
    // the script.
    std::size_t linesAfterDelete = 99;
    const intptr_t result = RunValueDialog([&](Window* dialog) {
        SelectListItem(Item(dialog, AreaList), 0);
        start = Text(dialog, StartField);
        end = Text(dialog, EndField);
        value = Text(dialog, ValueField);
        deleteDefault = HasDefaultButtonStyle(Item(dialog, DeleteButton)) == 1;
        // Enter deletes the typed steps 2 to 3, converted back to positions. They must give 12 to
        // 34 again in full, since a single position left over would still make a line.
        PressKey(dialog, VK_RETURN);
        Pump();
        linesAfterDelete = ListLines(dialog, AreaList).size();
        Click(dialog, OkButton);
    });
    EXPECT_EQ(start, "2");
    EXPECT_EQ(end, "3");
    EXPECT_EQ(value, Hex(0x21));
    EXPECT_TRUE(deleteDefault);
    EXPECT_EQ(linesAfterDelete, 0u);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ListValueAreas().empty());
    EXPECT_TRUE(GridInput);
}

TEST_F(ValueDialogTest, CancelRestoresAndOkSnapshotsTheResult) {
    FillRange({1, 100}, 0x11);
    UndoCopy.fill(0x0F);
    const TrackWords before = Program.TrackTable;
    // Shared by both runs so that Cancel and OK are tested on the same edits: all positions to FF,
    // then 10 to 20 cleared, then position 30 set to 7.
    const auto commands = [](Window* dialog) {
        for (const auto& [start, end, value, command] :
             {std::tuple{"1", "4096", "FF", NewButton}, std::tuple{"10", "20", "", DeleteButton},
              std::tuple{"30", "30", "7", NewButton}}) {
            Fill(dialog, StartField, start);
            Fill(dialog, EndField, end);
            Fill(dialog, ValueField, value);
            Click(dialog, command);
        }
    };
    EXPECT_EQ(RunValueDialog([&](Window* dialog) {
                  commands(dialog);
                  Click(dialog, GridBox);
                  Click(dialog, IDCANCEL);
              }),
              1);
    EXPECT_EQ(Program.TrackTable, before);
    EXPECT_EQ(UndoCopy[0], 0x0F);
    EXPECT_EQ(ModifiedFlag, 0);
    EXPECT_FALSE(GridInput);

    RunValueDialog([&](Window* dialog) {
        commands(dialog);
        Click(dialog, OkButton);
    });
    const TrackWords after = Program.TrackTable;
    // The table counts from zero, so index 29 is position 30 with its new word, and index 15 is
    // position 16 inside the deleted range.
    EXPECT_EQ(after[29], 0x07);
    EXPECT_EQ(after[15], 0);
    EXPECT_EQ(ModifiedFlag, 1);
    Undo();
    // OK took its snapshot after the edits, so Undo brings back the same table and not the one
    // from before the dialog.
    EXPECT_EQ(Program.TrackTable, after);
}

// A window that counts its paints, standing for the diagram and the status panel.
int Paints = 0;
intptr_t CountPaints(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_PAINT) {
        ++Paints;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(AreaDialogTest, TrackButtonsOpenTheAreaDialogsAndRedrawAfterwards) {
    WindowClass barClass;
    barClass.name = "TESTBAR";
    barClass.proc = BUTTONWINDPROC;
    RegisterClass(barClass);
    WindowClass paintClass;
    paintClass.name = "TESTPAINTS";
    paintClass.proc = CountPaints;
    RegisterClass(paintClass);
    // The main window is of the counting class too, so a repaint of it would add to the two paints
    // expected from the diagram and the status panel.
    Window* main = CreateWindow("TESTPAINTS", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, 0);
    Window* bar = CreateWindow("TESTBAR", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 300, main, 0);
    Window* diagram =
        CreateWindow("TESTPAINTS", "", WS_CHILD | WS_VISIBLE, 50, 0, 250, 150, main, 0);
    Window* status =
        CreateWindow("TESTPAINTS", "", WS_CHILD | WS_VISIBLE, 50, 150, 250, 150, main, 0);
    SetEditorWindows(diagram, status);
    // The ids from 1237 on stand for the tracks in order, so 1237 + 7 is track 8 and 1237 + 8 is
    // track 9; 1263 opens the dialog for all tracks. The buttons are children of the bar, whose
    // window procedure is the one under test.
    for (int id : {1237, 1237 + 7, 1237 + 8, 1263}) {
        CreateWindow("BUTTON", std::to_string(id), WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, bar, id);
    }
    struct Case {
        int button;
        int opened;  // 1 one track, 2 all tracks, 0 none
        uint8_t selected;
    };
    const bool sixteen = Program.TrackCount > 8;
    // With eight tracks or fewer the button for track 9 must do nothing: no dialog, no repaint,
    // and the selected track stays 3. The button for all tracks leaves the selection alone as
    // well.
    const Case cases[] = {
        {1237, 1, 1},
        {1237 + 7, 1, 8},
        {1237 + 8, sixteen ? 1 : 0, static_cast<uint8_t>(sixteen ? 9 : 3)},
        {1263, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ResetTestHooks();
        Program.SelectedTrack = 3;
        int opened = 0;
        std::string track;
        ScriptDialog([&](Window* dialog) {
            opened = GetDlgItem(dialog, ValueField) != nullptr ? 2 : 1;
            track = Text(dialog, TrackField);
            Click(dialog, IDCANCEL);
        });
        // Set to 0 right before the click, so that paints from creating the windows or from the
        // previous case do not count.
        Paints = 0;
        ClickControl(GetDlgItem(bar, c.button));
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(Program.SelectedTrack, c.selected);
        if (c.opened == 1) {
            EXPECT_EQ(track, std::to_string(c.selected));
        }
        EXPECT_EQ(Paints, c.opened != 0 ? 2 : 0);
    }
    ResetTestHooks();
    // The editor has to forget the two windows before they are destroyed, or it would keep
    // pointers to them for later tests. The classes go last, after the windows that use them.
    SetEditorWindows(nullptr, nullptr);
    DestroyWindow(main);
    UnregisterClass("TESTBAR");
    UnregisterClass("TESTPAINTS");
}

}  // namespace
