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

#include "device/device_busy.h"
#include "device/make_line.h"
#include "device/port.h"
#include "device/simulated_controller.h"
#include "device/ui/device_dialogs.h"
#include "device/ui/monitor.h"
#include "files/profile.h"
#include "files/settings.h"
#include "model/program.h"
#include "model/variant.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "tests/device_ui/device_ui_fixture.h"
#include "ui/shell.h"
#include "ui/windows.h"

namespace {

namespace fs = std::filesystem;

void HandlePosted() {
    Msg msg;
    while (PeekMessage(&msg) != 0) {
        if (msg.message != WM_QUIT) {
            DispatchMessage(&msg);
        }
    }
}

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
        HandlePosted();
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

// Runs the main loop until done() holds, looking after every pass through Qt's events, or for at
// most the given time.
void RunEditorUntil(const std::function<bool()>& done, int milliseconds) {
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done()) {
            look.stop();
            PostQuitMessage(0);
        }
    });
    look.start(0);
    QTimer::singleShot(milliseconds, [] { PostQuitMessage(0); });
    RunEditor();
    HandlePosted();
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

}  // namespace
