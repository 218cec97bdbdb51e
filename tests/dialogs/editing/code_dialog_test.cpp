/*
 * Drives the code calculation dialog as a user would and checks what OK does to the program. A
 * helper fills the fields, presses OK and takes the dialog's closing as acceptance; the tests then
 * read the globals behind it: track table, undo copy, modified flag and grid. Tables of cases
 * cover accepted and refused entries, and the last test reopens the dialog to see what carries
 * over. Those globals outlive a dialog, so SetUp() runs again before each case.
 */
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "dialogs/editing/dialogs.h"
#include "model/variant.h"
#include "platform/services.h"
#include "resources/strings.h"

namespace {

constexpr int StartTrackField = 1004;
constexpr int ResolutionField = 1032;
constexpr int WidthField = 1033;

using CodeDialogTest = DialogTest;

struct Entry {
    int typeButton;  // 1028 Gray, 1029 binary, 1030 BCD, 1031 strobe
    // The numbers stay text so that a case can type something that is no number, such as "36o".
    const char* startTrack;
    const char* resolution;
    const char* width;
    bool centred = false;
};

// Fills and presses OK; leaves with Cancel when the dialog stays open.
bool Calculate(const Entry& e) {
    bool closed = false;
    RunDialog("DLG_CODEBERECHNEN", CODEBERECHNENDLGPROC, [&](Window* dialog) {
        Click(dialog, e.typeButton);
        if (e.centred) {
            Click(dialog, 1040);
        }
        Fill(dialog, StartTrackField, e.startTrack);
        Fill(dialog, ResolutionField, e.resolution);
        Fill(dialog, WidthField, e.width);
        Click(dialog, IDOK);
        // Read before Cancel, which would hide the dialog too and make a refused OK look accepted.
        closed = !IsWindowVisible(dialog);
        if (!closed) {
            Click(dialog, IDCANCEL);
        }
    });
    return closed;
}

TEST_F(CodeDialogTest, EachCodeKindWritesItsWordsOntoTheTracks) {
    struct Word {
        std::size_t index;
        PositionWord word;
    };
    struct Case {
        const char* name;
        Entry entry;
        std::vector<Word> words;
    };
    // A step starts at its index times 4096 / resolution without the fraction: step 1 of 360 at 11
    // (11.38), of 1000 at 4 (4.096). Binary and BCD count from 1 and the start track shifts the
    // word, so step 1 on track 3 is 1 << 2 = 4. Gray 360 takes the middle of 512 codes: (512 -
    // 360) / 2 = 76, and 76 ^ 38 = 0x6A. Strobe width 0 fills every position; width 3 centred on
    // 11 covers 10 to 12.
    const Case cases[] = {
        {"Gray 4096", {1028, "1", "4096", "0"}, {{0, 0}, {1, 1}, {2, 3}, {3, 2}, {4095, 0x800}}},
        {"Gray 360", {1028, "1", "360", "0"}, {{0, 0x6A}, {10, 0x6A}, {11, 0x6B}, {4095, 0x16A}}},
        {"binary quarters", {1029, "1", "4", "0"}, {{0, 1}, {1023, 1}, {1024, 2}, {3072, 4}}},
        {"binary on track 3", {1029, "3", "4", "0"}, {{0, 4}, {1024, 8}, {4095, 16}}},
        {"BCD 1000", {1030, "1", "1000", "0"}, {{0, 0x0001}, {4, 0x0002}, {4095, 0x1000}}},
        {"strobe everywhere", {1031, "2", "360", "0"}, {{0, 2}, {5, 2}, {4095, 2}}},
        {"strobe left",
         {1031, "1", "360", "3"},
         {{0, 1}, {2, 1}, {3, 0}, {10, 0}, {11, 1}, {14, 0}}},
        {"strobe centred",
         {1031, "1", "360", "3", true},
         {{4095, 1}, {0, 1}, {1, 1}, {2, 0}, {9, 0}, {10, 1}, {12, 1}, {13, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The filler differs from the empty table, so a zero here afterwards shows that this OK
        // took a snapshot.
        UndoCopy.fill(0x1111);
        ModifiedFlag = 0;
        EXPECT_TRUE(Calculate(c.entry));
        for (const Word& w : c.words) {
            EXPECT_EQ(Program.TrackTable[w.index], w.word) << "index " << w.index;
        }
        // The snapshot of the empty table, the mark; the grid belongs to GridSize again.
        EXPECT_EQ(UndoCopy[0], 0);
        EXPECT_EQ(ModifiedFlag, 1);
        EXPECT_EQ(Program.GridSize, 4096);
        EXPECT_EQ(GridMap[11], 12);
    }
}

TEST_F(CodeDialogTest, InvalidEntriesKeepTheDialogOpenAndOnlyAnOddGrayResolutionIsTold) {
    struct Case {
        const char* name;
        Entry entry;
        bool told;
    };
    // A named string, because the case below holds only its c_str() pointer; the number is one
    // past the last track.
    const std::string lastTrack = std::to_string(Program.TrackCount + 1);
    // Width 12 is refused because a step has only 4096 / 360 = 11.38 positions.
    const Case cases[] = {
        {"odd Gray", {1028, "1", "361", "0"}, true},
        {"resolution above positions", {1029, "1", "4097", "0"}, false},
        {"start track 0", {1029, "0", "360", "0"}, false},
        {"start track above the count", {1029, lastTrack.c_str(), "360", "0"}, false},
        {"resolution 0", {1029, "1", "0", "0"}, false},
        {"resolution not a number", {1029, "1", "36o", "0"}, false},
        {"width above the step", {1031, "1", "360", "12"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A word other than zero, so that a refused OK that cleared the table would show.
        Program.TrackTable[5] = 0x0100;
        const TrackWords before = Program.TrackTable;
        if (c.told) {
            ScriptMessageBoxAnswer(IDOK);
        }
        EXPECT_FALSE(Calculate(c.entry));
        EXPECT_EQ(Program.TrackTable, before);
        EXPECT_EQ(Program.GridSize, 4096);
        if (c.told) {
            ASSERT_EQ(MessageBoxLog().size(), 1u);
            EXPECT_EQ(MessageBoxLog()[0].text, StringText(883));
            EXPECT_EQ(MessageBoxLog()[0].caption, "TIP");
            EXPECT_EQ(MessageBoxLog()[0].flags, MB_OK | MB_ICONINFORMATION);
            EXPECT_EQ(BeepLog(), std::vector<unsigned>{MB_ICONASTERISK});
        } else {
            EXPECT_TRUE(MessageBoxLog().empty());
            EXPECT_TRUE(BeepLog().empty());
        }
    }
}

TEST_F(CodeDialogTest, TheNumbersOfTheLastOkAreShownAtTheNextOpening) {
    // With the calculation settings cleared by SetUp(), the resolution field offers the grid size.
    Program.GridSize = 720;
    struct Shown {
        std::string track, resolution, width;
        bool gray, left;
    };
    const auto open = [] {
        Shown shown;
        RunDialog("DLG_CODEBERECHNEN", CODEBERECHNENDLGPROC, [&](Window* dialog) {
            shown = {Text(dialog, StartTrackField), Text(dialog, ResolutionField),
                     Text(dialog, WidthField), Checked(dialog, 1028), Checked(dialog, 1039)};
            Click(dialog, IDCANCEL);
        });
        return shown;
    };
    Shown first = open();
    EXPECT_EQ(first.track, "1");
    EXPECT_EQ(first.resolution, "720");
    EXPECT_EQ(first.width, "0");
    EXPECT_TRUE(first.gray && first.left);

    // A failed OK still keeps what was typed.
    EXPECT_FALSE(Calculate({1031, "2", "100", "99", true}));
    // A step has 4096 / 100 = 40.96 positions, so width 99 was refused; the entries survive the
    // Cancel that followed.
    Shown kept = open();
    EXPECT_EQ(kept.track, "2");
    EXPECT_EQ(kept.resolution, "100");
    EXPECT_EQ(kept.width, "99");
    EXPECT_TRUE(kept.gray && kept.left);  // the code kind is not kept

    // A resolution above the positions is not offered again.
    EXPECT_FALSE(Calculate({1029, "1", "5000", "0"}));
    EXPECT_EQ(open().resolution, "720");
}

}  // namespace
