#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "device/make_line.h"
#include "files/profile.h"
#include "files/settings.h"
#include "model/gray.h"
#include "model/program.h"
#include "model/variant.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "ui/shell.h"
#include "ui/windows.h"

// The editing dialogs as a user meets them: the editor started for real, each dialog opened
// through its menu command or its track button, filled in and confirmed, and the program saved;
// the file then holds what the dialog was to make.

namespace {

namespace fs = std::filesystem;

// Where the record starts in a program file of this variant: the header, then the view range.
constexpr std::size_t ViewRangeInFile = 116;
constexpr std::size_t RecordInFile = ViewRangeInFile + 4;

void Pump() {
    QApplication::processEvents();
}

Window* Item(Window* dialog, int id) {
    return GetDlgItem(dialog, id);
}

void Fill(Window* dialog, int id, std::string_view text) {
    SetDlgItemText(dialog, id, "");
    TypeText(Item(dialog, id), text);
}

void Click(Window* dialog, int id) {
    ClickControl(Item(dialog, id));
}

std::string Text(Window* dialog, int id) {
    char buffer[256] = {};
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

// Enter as the user presses it, and what the dialog posts to itself for it.
void PressEnter(Window* dialog) {
    PressKey(dialog, VK_RETURN);
    Pump();
}

// A real left click in the middle of a window, routed by Qt to whatever widget is there.
void MouseClick(Window* window) {
    Rect outer;
    GetWindowRect(window, &outer);
    const QPoint global((outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2);
    QWidget* target = QApplication::widgetAt(global);
    ASSERT_NE(target, nullptr);
    const QPointF local = target->mapFromGlobal(QPointF(global));
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// A saved program in the layout of the standard and S variants: header, view range, record.
struct SavedProgram {
    std::vector<uint8_t> bytes;

    uint16_t Word(std::size_t offset) const {
        return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
    }
    TrackWords Table() const {
        TrackWords table{};
        for (std::size_t i = 0; i < MaxPositions; ++i) {
            table[i] = Word(RecordInFile + RecordOffset::TrackTable + 2 * i);
        }
        return table;
    }
    uint16_t RecordWord(std::size_t field) const { return Word(RecordInFile + field); }
    uint8_t RecordByte(std::size_t field) const { return bytes.at(RecordInFile + field); }
};

// The test tower's file holds the record's first 203 bytes, then the table resampled to 72000
// words, word n holding position floor(n / step) with step = 72000 / PositionCount as a float,
// then the three grid fields: laid out again as the whole record.
std::vector<uint8_t> WholeRecordOfTestTowerFile(const std::vector<uint8_t>& file) {
    constexpr std::size_t head = RecordInFile + RecordOffset::TrackTable;
    constexpr std::size_t gridFields = ProgramRecordSize - RecordOffset::ShowGrid;
    std::vector<uint8_t> whole(file.begin(), file.begin() + head);
    whole.resize(RecordInFile + ProgramRecordSize);
    const std::size_t words = (file.size() - head - gridFields) / 2;
    const uint16_t positions =
        static_cast<uint16_t>(whole[RecordInFile + RecordOffset::PositionCount] |
                              whole[RecordInFile + RecordOffset::PositionCount + 1] << 8);
    const float step = static_cast<float>(72000.0 / positions);
    for (std::size_t n = 0; n < words; ++n) {
        const auto p = static_cast<std::size_t>(std::floor(static_cast<double>(n) / step));
        if (p < positions) {  // a word that rounding adds past the last position
            whole[head + 2 * p] = file[head + 2 * n];
            whole[head + 2 * p + 1] = file[head + 2 * n + 1];
        }
    }
    std::copy(file.end() - gridFields, file.end(),
              whole.begin() + RecordInFile + RecordOffset::ShowGrid);
    return whole;
}

// New asks the test tower for the code disc: Enter takes the 4096 positions it offers.
void ChooseNew() {
    if constexpr (IsTestTower) {
        ScriptDialog([](Window* dialog) { PressEnter(dialog); });
    }
    ChooseMenuItem(MainWindow, 2506);
}

class EditorDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kmr-dialogs-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
        ResetTestHooks();
        WritePrivateProfileString(SettingsSection, "COM1", SimulatorDevice, SettingsFilePath());
        // The built-in controller has no backend in the editor: its message, then the port
        // dialog, left with Cancel.
        ScriptMessageBoxAnswer(IDOK);
        ScriptDialog([](Window* dialog) { Click(dialog, IDCANCEL); });
        ASSERT_EQ(StartUp(), 1);
        started = true;
        ResetTestHooks();
    }

    void TearDown() override {
        if (started) {
            ::TearDown();
            Msg msg;
            while (PeekMessage(&msg) != 0) {
            }
        }
        ResetTestHooks();
        unsetenv("KMR_CONFIG_DIR");
        fs::remove_all(folder);
    }

    // Opens the dialog of a menu command with a scripted user. The test tower greys the grid
    // and the zero point in its menu: there the command goes to the main window directly, whose
    // handler is the same in every variant.
    void Menu(int command, std::function<void(Window*)> step) {
        ScriptDialog(std::move(step));
        if (ChooseMenuItem(MainWindow, command) == 0) {
            EXPECT_TRUE(IsTestTower) << command << " is greyed";
            SendMessage(MainWindow, WM_COMMAND, static_cast<uintptr_t>(command), 0);
        }
    }

    SavedProgram Save() {
        const std::string path = folder + "/SAVED." PROGRAM_EXTENSION;
        ScriptFileDialogAnswer(path);
        EXPECT_EQ(ChooseMenuItem(MainWindow, 1104), 1);
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
        return {IsTestTower ? WholeRecordOfTestTowerFile(bytes) : bytes};
    }

    std::string folder;
    bool started = false;
};

TEST_F(EditorDialogTest, TrackChoiceAndAreaDialogByKeyboardThenUndoChangesNothing) {
    bool secondOpened = false;
    ScriptDialog([](Window* dialog) {
        Fill(dialog, 101, "3");
        PressEnter(dialog);  // OK, the default button
    });
    ScriptDialog([&](Window* dialog) {
        secondOpened = true;
        TypeText(Item(dialog, 1003), "10");
        TypeText(Item(dialog, 1004), "20");
        PressEnter(dialog);  // New
        TypeText(Item(dialog, 1003), "15");
        TypeText(Item(dialog, 1004), "30");
        PressEnter(dialog);  // New again: the areas merge
        SelectListItem(Item(dialog, 1005), 0);
        SetDlgItemText(dialog, 1003, "12");
        SelectListItem(Item(dialog, 1005), 0);  // Delete is the default again
        Fill(dialog, 1003, "25");
        Fill(dialog, 1004, "26");
        Click(dialog, 106);  // Delete
        Fill(dialog, 2501, "Valve");
        PressEnter(dialog);  // OK
    });
    ChooseMenuItem(MainWindow, 1525);
    EXPECT_TRUE(secondOpened);
    EXPECT_EQ(Program.SelectedTrack, 3);
    const TrackWords edited = Program.TrackTable;
    ChooseMenuItem(MainWindow, 103);  // Undo right after: the snapshot holds the result
    EXPECT_EQ(Program.TrackTable, edited);

    TrackWords expected{};
    for (std::size_t i = 9; i < 30; ++i) {
        expected[i] = i == 24 || i == 25 ? 0 : 0x0004;
    }
    const SavedProgram saved = Save();
    EXPECT_EQ(saved.Table(), expected);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&saved.bytes[RecordInFile + 20])), "Valve");
    EXPECT_EQ(saved.RecordByte(RecordOffset::SelectedTrack), 3);
}

TEST_F(EditorDialogTest, AllTracksThroughTheTrackChoiceWithAValueThatIsRefusedFirst) {
    Program.TrackTable[0] = 0x0001;
    PositionWord afterRefused = 0;
    std::string valueAfterRefused;
    ScriptDialog([](Window* dialog) {
        Click(dialog, 1008);  // "All"
        PressEnter(dialog);
    });
    ScriptDialog([&](Window* dialog) {
        TypeText(Item(dialog, 1003), "1");
        TypeText(Item(dialog, 1004), "8");
        TypeText(Item(dialog, 1006), "g1");  // typed letters turn upper case: "G1" is refused
        PressEnter(dialog);
        afterRefused = Program.TrackTable[0];
        char value[8] = {};
        GetDlgItemText(dialog, 1006, value, sizeof value);
        valueAfterRefused = value;
        Fill(dialog, 1006, "c3");
        PressEnter(dialog);
        Fill(dialog, 1003, "3");
        Fill(dialog, 1004, "4");
        Click(dialog, 106);
        Click(dialog, 1020);
    });
    ChooseMenuItem(MainWindow, 1525);
    EXPECT_EQ(afterRefused, 0x0001);
    EXPECT_EQ(valueAfterRefused, "G1");
    EXPECT_TRUE(BeepLog().empty());
    TrackWords expected{};
    for (std::size_t i = 0; i < 8; ++i) {
        expected[i] = i == 2 || i == 3 ? 0 : 0xC3;
    }
    EXPECT_EQ(Save().Table(), expected);
}

TEST_F(EditorDialogTest, TrackButtonsOpenTheAreaDialogsOnARealClick) {
    ScriptDialog([](Window* dialog) {
        Fill(dialog, 1003, "100");
        Fill(dialog, 1004, "200");
        Click(dialog, 2506);
        Click(dialog, 1020);
    });
    MouseClick(GetDlgItem(ButtonBarWindow, 1238));  // track 2
    EXPECT_EQ(Program.SelectedTrack, 2);

    ScriptDialog([](Window* dialog) {
        Fill(dialog, 1003, "150");
        Fill(dialog, 1004, "160");
        Fill(dialog, 1006, "81");
        PressEnter(dialog);  // New, after the focus was in the fields
        Click(dialog, 1020);
    });
    MouseClick(GetDlgItem(ButtonBarWindow, 1263));  // "1..8" or "1..16"

    // A button of a track the program does not have (the S variant's 9 to 16) opens nothing.
    if (Program.TrackCount < MaxTracks) {
        Program.SelectedTrack = 2;
        ClickControl(GetDlgItem(ButtonBarWindow, 1237 + Program.TrackCount));
        EXPECT_EQ(Program.SelectedTrack, 2);
    }

    TrackWords expected{};
    for (std::size_t i = 99; i < 200; ++i) {
        expected[i] = i >= 149 && i < 160 ? 0x81 : 0x02;
    }
    EXPECT_EQ(Save().Table(), expected);
    ChooseMenuItem(MainWindow, 103);
    EXPECT_EQ(Program.TrackTable, expected);
}

// Descriptions are typed as characters and stored as Windows-1252 bytes: seven characters are
// seven bytes, and a character without a byte keeps the dialog open with a beep.
TEST_F(EditorDialogTest, TypedDescriptionsAreStoredAsWindows1252BytesOfSevenCharacters) {
    const struct {
        int button;
        const char* typed;
        const char* stored;  // the slot's bytes up to its terminator
    } cases[] = {
        {1237, "Düsenkopf", "D\xFCsenko"},
        {1238, "äöüäöüäö", "\xE4\xF6\xFC\xE4\xF6\xFC\xE4"},
        {1239, "€ 5", "\x80 5"},
    };
    for (const auto& c : cases) {
        ScriptDialog([&](Window* dialog) {
            Fill(dialog, 2501, c.typed);
            PressEnter(dialog);
        });
        MouseClick(GetDlgItem(ButtonBarWindow, c.button));
    }
    // "Ω" has no byte: Enter beeps, the dialog stays with the field to mend, and OK then takes
    // what the field holds.
    std::size_t beepsAfterRefused = 0;
    bool focusInField = false;
    uint8_t modifiedAfterRefused = 1;
    ModifiedFlag = 0;
    ScriptDialog([&](Window* dialog) {
        Fill(dialog, 2501, "Ωmega");
        PressEnter(dialog);
        beepsAfterRefused = BeepLog().size();
        focusInField = GetFocus() == Item(dialog, 2501);
        modifiedAfterRefused = ModifiedFlag;
        Fill(dialog, 2501, "Omega");
        PressEnter(dialog);
    });
    MouseClick(GetDlgItem(ButtonBarWindow, 1240));
    EXPECT_EQ(beepsAfterRefused, 1u);
    EXPECT_TRUE(focusInField);
    EXPECT_EQ(modifiedAfterRefused, 0);

    const SavedProgram saved = Save();
    const auto slot = [&](std::size_t track) {
        return std::string(reinterpret_cast<const char*>(
            &saved.bytes[RecordInFile + RecordOffset::TrackDescription + 10 * (track - 1)]));
    };
    for (std::size_t track = 1; track <= 3; ++track) {
        EXPECT_EQ(slot(track), cases[track - 1].stored) << track;
    }
    EXPECT_EQ(slot(4), "Omega");
    // The way back: the dialog shows the stored bytes as the characters they are.
    std::string shown;
    ScriptDialog([&](Window* dialog) {
        shown = Text(dialog, 2501);
        Click(dialog, IDCANCEL);
    });
    MouseClick(GetDlgItem(ButtonBarWindow, 1237));
    EXPECT_EQ(shown, "Düsenko");
}

TEST_F(EditorDialogTest, CopyMoveInvertAndRepeatThroughTheMenuEachUndoneRightAfter) {
    for (std::size_t i = 0; i < 5; ++i) {
        Program.TrackTable[i] = 0x01;  // track 1 on at 1..5
    }
    struct Step {
        int command;
        std::vector<std::pair<int, const char*>> fields;
    };
    const Step steps[] = {
        {1526, {{104, "1"}, {108, "3"}}},  // 3 := 1
        {104, {{104, "3"}, {106, "-2"}}},  // 3 at 4095..3
        {116, {{101, "8"}}},               // 8 everywhere
        {113,
         {{1021, "1"}, {1022, "1"}, {1023, "10"}, {1025, "11"}, {1026, "2"}}},  // 11..15, 21..25
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        const TrackWords before = Program.TrackTable;
        Menu(s.command, [&](Window* dialog) {
            for (const auto& [id, text] : s.fields) {
                Fill(dialog, id, text);
            }
            PressEnter(dialog);
        });
        EXPECT_NE(Program.TrackTable, before);
        const TrackWords after = Program.TrackTable;
        ChooseMenuItem(MainWindow, 103);
        EXPECT_EQ(Program.TrackTable, before);
        ChooseMenuItem(MainWindow, 103);  // and back
        EXPECT_EQ(Program.TrackTable, after);
    }
    TrackWords expected{};
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        const std::size_t p = i + 1;
        const bool one = p <= 5 || (p >= 11 && p <= 15) || (p >= 21 && p <= 25);
        const bool three = p <= 3 || p >= 4095;
        expected[i] = static_cast<PositionWord>((one ? 0x01 : 0) | (three ? 0x04 : 0) | 0x80);
    }
    EXPECT_EQ(Save().Table(), expected);
    EXPECT_EQ(Program.SelectedTrack, 8);
}

TEST_F(EditorDialogTest, CodeCalculationOfEachKindIsSavedAsThePositionsDescribeIt) {
    struct Case {
        const char* name;
        int kind;
        const char* track;
        const char* resolution;
        const char* width;
        bool centred;
        std::function<PositionWord(std::size_t)> word;  // of index i
    };
    const auto bcd = [](unsigned v) {
        return static_cast<PositionWord>((v / 1000) << 12 | (v / 100 % 10) << 8 |
                                         (v / 10 % 10) << 4 | v % 10);
    };
    const Case cases[] = {
        {"Gray, 4096 steps", 1028, "1", "4096", "0", false,
         [](std::size_t i) { return GrayEncode(static_cast<uint16_t>(i)); }},
        {"binary quarters on track 2", 1029, "2", "4", "0", false,
         [](std::size_t i) { return static_cast<PositionWord>((i / 1024 + 1) << 1); }},
        {"BCD, 1024 steps of 4 positions", 1030, "1", "1024", "0", false,
         [&](std::size_t i) { return bcd(static_cast<unsigned>(i / 4 + 1)); }},
        {"strobe at the start of each quarter", 1031, "4", "4", "3", false,
         [](std::size_t i) { return static_cast<PositionWord>(i % 1024 < 3 ? 0x08 : 0); }},
        {"strobe centred on each quarter's start", 1031, "4", "4", "3", true,
         [](std::size_t i) {
             return static_cast<PositionWord>(i % 1024 < 2 || i % 1024 == 1023 ? 0x08 : 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModifiedFlag = 0;
        ChooseNew();
        Menu(114, [&](Window* dialog) {
            Click(dialog, c.kind);
            if (c.centred) {
                Click(dialog, 1040);
            }
            Fill(dialog, 1004, c.track);
            Fill(dialog, 1032, c.resolution);
            Fill(dialog, 1033, c.width);
            PressEnter(dialog);
        });
        EXPECT_EQ(ModifiedFlag, 1);
        TrackWords expected{};
        for (std::size_t i = 0; i < MaxPositions; ++i) {
            expected[i] = c.word(i);
        }
        const SavedProgram saved = Save();
        EXPECT_EQ(saved.Table(), expected);
        EXPECT_EQ(saved.RecordWord(RecordOffset::GridSize), 4096);
    }
}

// The grid and the code rise count as changes of the program; the view does not.
TEST_F(EditorDialogTest, GridRangeAndCodeRiseAreSavedWithTheProgram) {
    Menu(108, [](Window* dialog) {
        Click(dialog, 1009);
        Click(dialog, 1018);
        PressEnter(dialog);
    });
    EXPECT_EQ(ModifiedFlag, 1);
    ModifiedFlag = 0;
    Menu(1201, [](Window* dialog) {
        Fill(dialog, 101, "4000");
        Fill(dialog, 102, "100");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(ModifiedFlag, 0);
    Menu(1520, [](Window* dialog) {
        Click(dialog, 103);
        PressEnter(dialog);
    });
    EXPECT_EQ(ModifiedFlag, 1);
    const SavedProgram saved = Save();
    EXPECT_EQ(saved.RecordWord(RecordOffset::GridSize), 360);
    EXPECT_EQ(saved.RecordWord(RecordOffset::GridChoice), 1009);
    EXPECT_EQ(saved.RecordByte(RecordOffset::ShowGrid), 1);
    EXPECT_EQ(saved.Word(ViewRangeInFile), 3999);
    EXPECT_EQ(saved.Word(ViewRangeInFile + 2), 197);
    EXPECT_EQ(saved.RecordByte(RecordOffset::CodeRise), '1');
    EXPECT_EQ(saved.Table(), TrackWords{});
}

// The dialogs that take no snapshot mark the program when OK changed the record, and only then.
TEST_F(EditorDialogTest, SettingDialogsMarkTheProgramOnlyWhenTheyChangeIt) {
    const auto choose = [](int button) {
        return [button](Window* dialog) {
            Click(dialog, button);
            PressEnter(dialog);
        };
    };
    const auto zeroPoint = [](const char* typed) {
        return [typed](Window* dialog) {
            Fill(dialog, 101, typed);
            PressEnter(dialog);
            if (IsWindowVisible(dialog)) {
                PressKey(dialog, VK_ESCAPE);  // refused: the user gives up
            }
        };
    };
    struct Case {
        const char* name;
        int command;
        std::function<void(Window*)> step;
        bool modified;
    };
    const Case cases[] = {
        {"code rise to the left", 1520, choose(103), true},
        {"code rise as it was", 1520, choose(104), false},
        {"code rise cancelled", 1520,
         [](Window* dialog) {
             Click(dialog, 103);
             PressKey(dialog, VK_ESCAPE);
         },
         false},
        {"grid of 360", 108, choose(1009), true},
        {"grid as it was", 108, choose(1014), false},
        {"zero point 100", 1604, zeroPoint("100"), true},
        {"zero point as it was", 1604, zeroPoint("1"), false},
        {"zero point refused", 1604, zeroPoint("0"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModifiedFlag = 0;
        ChooseNew();  // code rise right, zero point 1, grid 4096
        Menu(c.command, c.step);
        EXPECT_EQ(ModifiedFlag, c.modified ? 1 : 0);
    }
}

TEST_F(EditorDialogTest, EveryEditingCommandOpensItsDialogAndCancelChangesNothing) {
    struct Case {
        int command;
        const char* caption;
    };
    const Case cases[] = {
        {104, "Move track"},           {108, "Grid"},
        {113, "Repeat area"},          {114, "Calculate code"},
        {116, "Invert tracks"},        {1201, "Range"},
        {1520, "Code rise direction"}, {1525, "Edit tracks..."},
        {1526, "Copy track"},
    };
    Program.TrackTable[10] = 0x0003;
    const ProgramRecord before = Program;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::string caption;
        Menu(c.command, [&](Window* dialog) {
            char text[64] = {};
            GetWindowText(dialog, text, sizeof text);
            caption = text;
            PressKey(dialog, VK_ESCAPE);
        });
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(Program, before);
        EXPECT_EQ(ModifiedFlag, 0);
    }
}

// New in the test tower asks for the code disc before it clears the program; the other
// variants keep their positions and ask nothing.
TEST_F(EditorDialogTest, NewAsksForTheCodeDiscInTheTestTowerOnly) {
    Program.TrackTable[7] = 0x0101;
    bool asked = false;
    ScriptDialog([&](Window* dialog) {
        char caption[64] = {};
        GetWindowText(dialog, caption, sizeof caption);
        asked = std::string(caption) == "Auswahl Codescheibe";
        Click(dialog, 1015);
        Fill(dialog, 1017, "0");
        PressEnter(dialog);  // refused, silently
        Fill(dialog, 1017, "1000");
        PressEnter(dialog);
    });
    ChooseMenuItem(MainWindow, 2506);
    EXPECT_EQ(asked, IsTestTower);
    EXPECT_EQ(Program.PositionCount, IsTestTower ? 1000 : 4096);
    EXPECT_EQ(Program.TrackTable[7], 0);
    EXPECT_EQ(ViewRange.first, 0);
    EXPECT_LE(ViewRange.count, Program.PositionCount);
    EXPECT_TRUE(BeepLog().empty());
    if constexpr (!IsTestTower) {
        ResetTestHooks();  // the dialog that was never asked for
    }
}

}  // namespace
