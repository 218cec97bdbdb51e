#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device/device_busy.h"
#include "device/make_line.h"
#include "device/port.h"
#include "device/simulated_controller.h"
#include "dialogs/device/device_dialogs.h"
#include "dialogs/device/monitor.h"
#include "files/profile.h"
#include "files/settings.h"
#include "model/grid.h"
#include "model/program.h"
#include "model/variant.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "tests/dialogs/device/device_ui_fixture.h"
#include "tests/ui/main_window_size.h"
#include "tests/ui/window_keys.h"
#include "ui/diagram.h"
#include "ui/info_dial.h"
#include "ui/shell.h"
#include "ui/status_panel.h"
#include "ui/windows.h"

namespace {

namespace fs = std::filesystem;

QPushButton* VisibleButton(const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QPushButton* b : top->findChildren<QPushButton*>()) {
            if (b->isVisible() && b->text() == text) {
                return b;
            }
        }
    }
    return nullptr;
}

// Chooses a device command in the menu. The test tower greys these commands at start-up: there
// the menu refuses the choice, and the test sends the command to the main window instead, whose
// handler is the same in every variant.
void ChooseDeviceCommand(int command) {
    if constexpr (IsTestTower) {
        EXPECT_EQ(ChooseMenuItem(MainWindow, command), 0);
        SendMessage(MainWindow, WM_COMMAND, static_cast<uintptr_t>(command), 0);
    } else {
        EXPECT_EQ(ChooseMenuItem(MainWindow, command), 1);
    }
}

// The editor started as a user starts it, with COM1 the simulated controller; the line is then
// reopened on a controller without the 9600 baud timing, which the test can reach.
class DeviceStartUpTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kmr-device-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
        ResetTestHooks();
        WriteSetting("COM1", SimulatorDevice);
        ASSERT_EQ(StartUp(), 1);
        SetSerialLineFactory([this](std::string_view, const LineOptions&) {
            auto controller = std::make_unique<SimulatedController>();
            sim = controller.get();
            return controller;
        });
        ASSERT_EQ(OpenSelectedPort(), 0);
    }
    void TearDown() override {
        ::TearDown();
        QuitAfterPosted();
        SetSerialLineFactory(nullptr);
        ResetTestHooks();
        fs::remove_all(folder);
    }
    void WriteSetting(std::string_view key, std::string_view value) {
        WritePrivateProfileString(SettingsSection, key, value, SettingsFilePath());
    }

    std::string folder;
    SimulatedController* sim = nullptr;
};

TEST_F(DeviceStartUpTest, SendFromTheMenuCancelledByAClickOnCancel) {
    sim->SetFault({FaultKind::NoAnswer, 'W', 40});
    const ProgramRecord device = DeviceImage;
    bool clicked = false;
    QTimer timer;  // ends with the test, also when the dialog never comes
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (sim->ReplyIndex() <= 40) {
            return;
        }
        if (QPushButton* cancel = VisibleButton("Cancel")) {
            timer.stop();
            QTest::mouseClick(cancel, Qt::LeftButton);
            clicked = true;
        }
    });
    timer.start();
    int busy = -1;
    ScriptDialog([&](Window*) { busy = DeviceBusy; });
    ChooseDeviceCommand(1601);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(DeviceBusy, 0);
    EXPECT_TRUE(MessageBoxLog().empty());
    EXPECT_EQ(BeepLog(), std::vector<unsigned>{0});
    EXPECT_EQ(DeviceImage, device);
}

TEST_F(DeviceStartUpTest, ReadBackFromTheMenuRetitlesTheWindow) {
    ProgramRecord controller = Program;
    controller.TrackTable.fill(0x0003);
    sim->LoadProgram(controller);
    ChooseDeviceCommand(1602);
    EXPECT_EQ(Program.TrackTable[17], 0x0003);
    EXPECT_EQ(DeviceImage, Program);
    char title[128] = {};
    GetWindowText(MainWindow, title, sizeof title);
    EXPECT_EQ(std::string(title), std::string(Variant.programName) + "  -  ");
}

// An edited program is offered for saving before the read replaces it, as before a load; Undo
// after the read gives back the edited program whole, and a second Undo the controller's.
TEST_F(DeviceStartUpTest, ReadBackAfterAnEditAsksAndUndoGivesTheEditedProgramBack) {
    ProgramRecord controller = Program;
    controller.TrackTable.fill(0x0003);
    controller.TrackDescription[0][0] = 'C';
    controller.ZeroPoint = 9;
    sim->LoadProgram(controller);
    const std::string path = folder + "/EDITED." + std::string(Variant.defaultExtension);

    enum class Answer { Cancel, No, YesSaveCancelled, YesSaved };
    struct Case {
        const char* name;
        Answer answer;
        bool reads;
    };
    const Case cases[] = {
        {"Cancel", Answer::Cancel, false},
        {"No", Answer::No, true},
        {"Yes, save cancelled", Answer::YesSaveCancelled, false},
        {"Yes, saved", Answer::YesSaved, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        Program.TrackTable.fill(0x0001);
        TakeUndoSnapshot();  // what a drag leaves: an older table in the undo copy
        Program.TrackTable[17] = 0x0005;
        Program.TrackDescription[0][0] = 'E';
        Program.ZeroPoint = 0;
        CurrentFileName.clear();
        const ProgramRecord edited = Program;
        ResetTestHooks();
        switch (c.answer) {
            case Answer::Cancel:
                ScriptMessageBoxAnswer(IDCANCEL);
                break;
            case Answer::No:
                ScriptMessageBoxAnswer(IDNO);
                break;
            case Answer::YesSaveCancelled:
                ScriptMessageBoxAnswer(IDYES);
                ScriptFileDialogAnswer("");
                break;
            case Answer::YesSaved:
                ScriptMessageBoxAnswer(IDYES);
                ScriptFileDialogAnswer(path);
                break;
        }
        const int exchanges = sim->ExchangesStarted();
        ChooseDeviceCommand(1602);
        ASSERT_FALSE(MessageBoxLog().empty());
        EXPECT_EQ(MessageBoxLog()[0].text, "Save actual file ?");
        EXPECT_EQ(sim->ExchangesStarted() > exchanges, c.reads);
        EXPECT_EQ(fs::exists(path), c.answer == Answer::YesSaved);
        if (!c.reads) {
            EXPECT_EQ(Program, edited);
            EXPECT_EQ(ModifiedFlag, 1);
            continue;
        }
        EXPECT_EQ(Program.TrackTable, controller.TrackTable);
        EXPECT_EQ(Program.ZeroPoint, 9);
        EXPECT_EQ(ModifiedFlag, c.answer == Answer::YesSaved ? 0 : 1);
        EXPECT_EQ(ChooseMenuItem(MainWindow, 103), 1);  // Undo
        EXPECT_EQ(Program, edited);
        EXPECT_EQ(ChooseMenuItem(MainWindow, 103), 1);  // and redo
        EXPECT_EQ(Program.TrackTable, controller.TrackTable);
        EXPECT_EQ(Program.TrackDescription[0][0], 'C');
    }
}

// The question about a damaged read-back, answered with Qt's own events: Enter takes the
// default No and leaves the program as it was, a click on Yes takes the controller's program.
TEST_F(DeviceStartUpTest, DamagedReadBackAnsweredWithEnterOrYes) {
    ProgramRecord controller = Program;
    controller.TrackTable.fill(0x0003);
    sim->LoadProgram(controller);
    sim->SetFault({FaultKind::BadCheckByte, 'R', 7});
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "Enter");
        ResetTestHooks();
        const ProgramRecord program = Program;
        bool answered = false;
        QTimer timer;  // ends with the case, also when the question never comes
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            timer.stop();
            if (yes) {
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            } else {
                QTest::keyClick(box, Qt::Key_Return);
            }
            answered = true;
        });
        timer.start();
        ChooseDeviceCommand(1602);
        EXPECT_TRUE(answered);
        EXPECT_EQ(DeviceBusy, 0);
        if (yes) {
            EXPECT_EQ(Program.TrackTable, controller.TrackTable);
            EXPECT_EQ(DeviceImage, Program);
        } else {
            EXPECT_EQ(Program, program);
        }
    }
}

TEST_F(DeviceStartUpTest, ZeroPointTypedWithTheKeyboard) {
    ScriptDialog([](Window* dialog) {
        Window* field = GetDlgItem(dialog, 101);
        SetDlgItemText(dialog, 101, "");
        TypeText(field, "2049");
        PressKey(dialog, VK_RETURN);
    });
    ChooseDeviceCommand(1604);
    EXPECT_EQ(Program.ZeroPoint, 2048);
    EXPECT_TRUE(sim->Log().empty());
}

TEST_F(DeviceStartUpTest, AdjustmentEndsWithEscAndTheDeviceImageFollowsTheProgram) {
    DeviceImage.ZeroPoint = 77;
    sim->SetSpeed(0);
    sim->SetShaftPosition(1234);
    std::string before, field;
    ScriptDialog([&](Window* dialog) {
        before = FieldText(dialog, 101);
        ClickControl(GetDlgItem(dialog, 2002));  // Start
        // The 100 ms timer's first reading, however late it comes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return FieldText(dialog, 101) == "1235"; }, 10000));
        field = FieldText(dialog, 101);
        PressKey(dialog, VK_ESCAPE);
    });
    SendMessage(MainWindow, WM_COMMAND, 1603, 0);
    EXPECT_EQ(before, "1");
    EXPECT_EQ(field, "1235");
    EXPECT_EQ(Program.ZeroPoint, 0);
    EXPECT_GE(sim->CompletedExchanges(), 1);
    EXPECT_EQ(DeviceImage, Program);
    EXPECT_EQ(DeviceBusy, 0);
}

// The main loop polls the controller only while the monitor is visible: with the monitor
// hidden, many passes through the loop start no exchange; with it shown, each idle pass polls.
TEST_F(DeviceStartUpTest, MainLoopPollsOnlyWhileTheMonitorIsShown) {
    constexpr int Passes = 50;
    const auto runPasses = [] {
        int passes = 0;
        RunEditorUntil([&] { return ++passes == Passes; }, 10000);
        return passes;
    };
    ASSERT_EQ(runPasses(), Passes);
    EXPECT_EQ(sim->ExchangesStarted(), 0);

    SendMessage(MainWindow, WM_COMMAND, 109, 0);  // show: probe and program read
    ASSERT_EQ(MonitorVisible, 1);
    const int before = sim->ExchangesStarted();
    sim->SetSpeed(0);
    sim->SetShaftPosition(1000);
    RunEditorUntil([&] { return sim->ExchangesStarted() > before + 10; }, 10000);
    EXPECT_GT(sim->ExchangesStarted(), before + 10);
    EXPECT_EQ(MonitorDrawnPosition(), 1000);

    SendMessage(MainWindow, WM_COMMAND, 109, 0);  // hide
    const int hidden = sim->ExchangesStarted();
    ASSERT_EQ(runPasses(), Passes);
    EXPECT_EQ(sim->ExchangesStarted(), hidden);
}

// Against a controller that answers at once, the main loop's idle poll keeps the pace of a
// 9600 baud line, 120 exchanges a second: however slow the machine, n polls take at least
// n - 1 intervals of the real clock.
TEST_F(DeviceStartUpTest, MonitorPollsNoFasterThanTheLineCouldAnswer) {
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
    ASSERT_EQ(MonitorVisible, 1);
    sim->SetSpeed(0);
    constexpr int Polls = 60;
    const int before = sim->ExchangesStarted();
    const auto start = std::chrono::steady_clock::now();
    RunEditorUntil([&] { return sim->ExchangesStarted() >= before + Polls; }, 20000);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const int polls = sim->ExchangesStarted() - before;
    ASSERT_GE(polls, Polls);
    EXPECT_GE(took.count(), (polls - 1) / 120.0);
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
}

// The controller's shaft in the diagram while the monitor runs, at one pixel per position: a
// two-pixel strip in the shaft colour at the simulator's position, moved without a full paint
// when the shaft turns, gone when the monitor is hidden; the status panel follows it.
TEST_F(DeviceStartUpTest, LiveShaftMarksTheControllersPositionInTheDiagram) {
    SetMainClientSize(1000, 600);
    Rect client;
    GetClientRect(DiagramWindow, &client);
    ASSERT_GE(client.right, 600);
    ViewRange = {0, static_cast<uint16_t>(client.right)};
    RedrawWindow(DiagramWindow);
    const int y = client.bottom * 3 / (2 * (Program.TrackCount + 1));  // inside track 1
    const ColorRef shaft = RGB(ShaftColour.red, ShaftColour.green, ShaftColour.blue);
    const ColorRef track = SurfacePixel(DiagramWindow, 100, y);
    ASSERT_NE(track, shaft);
    const auto turnTo = [&](uint16_t p) {
        sim->SetShaftPosition(p);
        RunEditorUntil([&] { return MonitorDrawnPosition() == p; }, 10000);
        ASSERT_EQ(MonitorDrawnPosition(), p);
    };

    sim->SetSpeed(0);
    sim->SetShaftPosition(300);
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
    ASSERT_EQ(MonitorVisible, 1);
    turnTo(300);
    QuitAfterPosted();
    EXPECT_EQ(SurfacePixel(DiagramWindow, 299, y), shaft);
    EXPECT_EQ(SurfacePixel(DiagramWindow, 300, y), shaft);
    EXPECT_EQ(SurfacePixel(DiagramWindow, 302, y), track);
    EXPECT_EQ(ReportedPosition(), 300);

    // A mark of the test's own on the surface: a full paint of the diagram would wipe it.
    DeviceContext* dc = GetDC(DiagramWindow);
    const ColorRef mark = RGB(1, 2, 3);
    SetPixelRows(dc, 700, y, y + 1, &mark, 1);
    ReleaseDC(DiagramWindow, dc);
    turnTo(500);
    EXPECT_EQ(SurfacePixel(DiagramWindow, 499, y), shaft);
    EXPECT_EQ(SurfacePixel(DiagramWindow, 500, y), shaft);
    EXPECT_EQ(SurfacePixel(DiagramWindow, 299, y), track);
    EXPECT_EQ(SurfacePixel(DiagramWindow, 300, y), track);
    EXPECT_EQ(SurfacePixel(DiagramWindow, 700, y), mark);
    EXPECT_EQ(ReportedPosition(), 500);

    SendMessage(MainWindow, WM_COMMAND, 109, 0);  // hidden
    EXPECT_EQ(LiveShaftPosition(), std::nullopt);
    EXPECT_TRUE(LiveShaftColumns().empty());
    EXPECT_EQ(SurfacePixel(DiagramWindow, 500, y), track);
}

// Teach-in in both area dialogs, opened from the track button bar: Ctrl+1 and Ctrl+2 pressed as
// the user presses them, and a click on the buttons, take the simulator's position into Start
// and End, counted as the dialog counts; a silent controller leaves the fields and says why.
TEST_F(DeviceStartUpTest, TakePositionFillsStartAndEndFromTheController) {
    constexpr int TakeStartButtonId = 1041, TakeEndButtonId = 1042;
    struct Case {
        const char* name;
        int button;  // of the track button bar: track 1, or all tracks
        bool grid;
        const char* start;
        const char* end;
    };
    // 1000 and 1500 of 4096 positions are the grid steps 88 and 132 of 360.
    const Case cases[] = {
        {"one track, positions", 1237, false, "1001", "1501"},
        {"one track, grid steps", 1237, true, "88", "132"},
        {"all tracks, positions", 1263, false, "1001", "1501"},
        {"all tracks, grid steps", 1263, true, "88", "132"},
    };
    sim->SetSpeed(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program.GridSize = c.grid ? 360 : 4096;
        RebuildGridMap();
        GridInput = c.grid;
        std::string start, end, startTip, endTip;
        ScriptDialog([&](Window* dialog) {
            QWindow* window = QtWindowOf(dialog);
            ASSERT_TRUE(Activate(window));
            sim->SetShaftPosition(1000);
            PressOn(window, Qt::Key_1, Qt::ControlModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return FieldText(dialog, 1003) == c.start; }, 5000));
            start = FieldText(dialog, 1003);
            sim->SetShaftPosition(1500);
            ClickControl(GetDlgItem(dialog, TakeEndButtonId));
            end = FieldText(dialog, 1004);
            const auto tipOf = [dialog](int id) {
                auto* button = qobject_cast<QPushButton*>(ClientWidget(GetDlgItem(dialog, id)));
                return button != nullptr ? button->toolTip().toStdString() : std::string();
            };
            startTip = tipOf(TakeStartButtonId);
            endTip = tipOf(TakeEndButtonId);
            PressKey(dialog, VK_ESCAPE);
        });
        SendMessage(ButtonBarWindow, WM_COMMAND, static_cast<uintptr_t>(c.button), 0);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_NE(startTip.find("Ctrl+1"), std::string::npos) << startTip;
        EXPECT_NE(endTip.find("Ctrl+2"), std::string::npos) << endTip;
    }
    GridInput = false;

    // A controller that does not answer: the fields stay empty and the tip says why.
    sim->SetFault({FaultKind::NoAnswer, 'P', 1});
    ResetTestHooks();
    std::string start = "unread";
    ScriptDialog([&](Window* dialog) {
        ClickControl(GetDlgItem(dialog, TakeStartButtonId));
        start = FieldText(dialog, 1003);
        PressKey(dialog, VK_ESCAPE);
    });
    SendMessage(ButtonBarWindow, WM_COMMAND, 1237, 0);
    EXPECT_EQ(start, "");
    ASSERT_EQ(ControlTipLog().size(), 1u);
    EXPECT_EQ(ControlTipLog()[0].id, TakeStartButtonId);
    EXPECT_NE(ControlTipLog()[0].text.find("does not answer"), std::string::npos);
}

// A send or read that took the program across is told in the info strip with the port, its
// device and the time, until the program changes; a failed one tells nothing.
TEST_F(DeviceStartUpTest, InfoStripTellsATransferUntilTheProgramChanges) {
    const auto told = [](const std::string& start) {
        const std::string& line = ShownTransferLine();
        // "HH:MM:SS" after the start.
        return line.rfind(start, 0) == 0 && line.size() == start.size() + 8 &&
               line[start.size() + 2] == ':' && line[start.size() + 5] == ':';
    };
    ChooseDeviceCommand(1601);
    EXPECT_TRUE(told("Sent to COM1 (simulator) at ")) << ShownTransferLine();
    RedrawWindow(InfoWindow);  // a repaint keeps it
    EXPECT_TRUE(told("Sent to COM1 (simulator) at ")) << ShownTransferLine();

    ProgramRecord controller = Program;
    controller.TrackTable.fill(0x0003);
    sim->LoadProgram(controller);
    ChooseDeviceCommand(1602);
    EXPECT_TRUE(told("Read from COM1 (simulator) at ")) << ShownTransferLine();

    EXPECT_EQ(ChooseMenuItem(MainWindow, 103), 1);  // Undo: another program
    EXPECT_EQ(ShownTransferLine(), "");

    sim->SetFault({FaultKind::WrongByte, 'W', 1});
    ScriptMessageBoxAnswer(IDOK);  // the error box
    ChooseDeviceCommand(1601);
    EXPECT_EQ(ShownTransferLine(), "");
}

// Shown after the main window moved, the monitor comes up where it stood from the main window,
// not at its old place on the screen.
TEST_F(DeviceStartUpTest, MonitorOpensBesideTheMovedMainWindow) {
    const auto placeOf = [](Window* window) {
        WindowPlacement placement;
        GetWindowPlacement(window, &placement);
        return placement.normalPosition;
    };
    SendMessage(MainWindow, WM_COMMAND, 109, 0);  // shown once and hidden: its place is known
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
    const Rect main = placeOf(MainWindow), monitor = placeOf(MonitorWindow);
    WindowPlacement moved;
    moved.showCommand = SW_SHOWNORMAL;
    moved.normalPosition = Rect{main.left + 40, main.top + 30, main.right + 40, main.bottom + 30};
    SetWindowPlacement(MainWindow, &moved);
    QuitAfterPosted();
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
    ASSERT_EQ(MonitorVisible, 1);
    const Rect shown = placeOf(MonitorWindow);
    EXPECT_EQ(shown.left, monitor.left + 40);
    EXPECT_EQ(shown.top, monitor.top + 30);
    EXPECT_EQ(shown.right - shown.left, monitor.right - monitor.left);
    EXPECT_EQ(shown.bottom - shown.top, monitor.bottom - monitor.top);
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
}

// The Grid dialog and the test tower's code disc (asked for by New) open where the other editing
// dialogs open, not over the menu bar.
TEST_F(DeviceStartUpTest, SettingDialogsOpenWhereTheOtherDialogsOpen) {
    const auto placeOf = [](int command, unsigned key) {
        Rect place{-1, -1, -1, -1};
        ScriptDialog([&place, key](Window* dialog) {
            GetWindowRect(dialog, &place);
            PressKey(dialog, key);
        });
        SendMessage(MainWindow, WM_COMMAND, static_cast<uintptr_t>(command), 0);
        return place;
    };
    const Rect range = placeOf(1201, VK_ESCAPE);
    ASSERT_GE(range.left, 0);
    std::vector<std::pair<const char*, Rect>> dialogs{{"Grid", placeOf(108, VK_ESCAPE)}};
    if constexpr (IsTestTower) {
        dialogs.emplace_back("code disc", placeOf(2506, VK_RETURN));  // it has no Cancel
    }
    for (const auto& [name, place] : dialogs) {
        EXPECT_EQ(place.left, range.left) << name;
        EXPECT_EQ(place.top, range.top) << name;
    }
}

}  // namespace
