#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "device/monitor_geometry.h"
#include "device/transfer_image.h"
#include "dialogs/device/device_dialogs.h"
#include "dialogs/device/monitor.h"
#include "files/settings.h"
#include "platform/dialog.h"
#include "resources/strings.h"
#include "tests/dialogs/device/device_ui_fixture.h"

namespace {

std::vector<Msg> mainCommands;

intptr_t RecordingMainProc(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_COMMAND) {
        mainCommands.push_back({window, message, wParam, lParam});
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

constexpr ColorRef Red = RGB(255, 0, 0);
constexpr ColorRef Grey = RGB(127, 127, 127);
// Red and the rings' grey under a hand, whose pen flips the seven low bits of each channel.
constexpr ColorRef HandOverRed = RGB(128, 127, 127);
constexpr ColorRef HandOverGrey = RGB(0, 0, 0);
// The lamps of a controller that stopped answering, greyed.
constexpr ColorRef StaleLampOn = RGB(208, 168, 168);
constexpr ColorRef StaleLampOff = RGB(176, 176, 176);

// A monitor window of its own class beside a stand-in main window that records its commands.
class MonitorTest : public DeviceUiTest {
  protected:
    void SetUp() override {
        DeviceUiTest::SetUp();
        mainCommands.clear();
        RegisterClass({"KMRMONITORTEST", RIDOVUDOZWNDPROC, CS_HREDRAW | CS_VREDRAW, nullptr,
                       GetSysColorBrush(COLOR_APPWORKSPACE), "", ""});
        RegisterClass(
            {"KMRMAINTEST", RecordingMainProc, CS_HREDRAW | CS_VREDRAW, nullptr, nullptr, "", ""});
        main = CreateWindow("KMRMAINTEST", "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, 0);
        monitor = CreateWindow("KMRMONITORTEST", "KMR-PC",
                               WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX, 0, 425,
                               700, 175, nullptr, 0);
        red = CreateSolidBrush(Red);
        grey = CreateSolidBrush(Grey);
        ConnectMonitor(monitor, main, red, grey);
        ResetMonitorState();
        MonitorVisible = 0;
        // The controller's program: tracks 1 and 3 on over 1000..1100, the shaft standing at
        // 1050.
        ProgramRecord controller = Program;
        controller.TrackTable.fill(0);
        for (int k = 1000; k <= 1100; ++k) {
            controller.TrackTable[static_cast<std::size_t>(k)] = 0b101;
        }
        sim->LoadProgram(controller);
        sim->SetSpeed(0);
        sim->SetShaftPosition(1050);
    }
    void TearDown() override {
        DestroyWindow(monitor);
        DestroyWindow(main);
        UnregisterClass("KMRMONITORTEST");
        UnregisterClass("KMRMAINTEST");
        DeleteObject(red);
        DeleteObject(grey);
        ConnectMonitor(nullptr, nullptr, nullptr, nullptr);
        DeviceUiTest::TearDown();
    }

    void Show() {
        ShowWindow(monitor, SW_SHOW);
        UpdateWindow(monitor);
        QApplication::processEvents();
    }

    // One idle poll, as soon as its pace lets it ask, and the paint it asks for.
    static void Poll() {
        ASSERT_TRUE(QTest::qWaitFor([] { return RunMonitorIdlePoll(); }, 5000));
        QApplication::processEvents();
    }

    // The device pixel of a logical point: the mapping is even, h / 2000 pixels a unit.
    QPoint Pixel(int x, int y) const {
        Rect client;
        GetClientRect(monitor, &client);
        return {(x + 1000) * client.bottom / 2000, (y + 1000) * client.bottom / 2000};
    }
    // Whether the colour is found within a pixel of the logical point.
    bool ColourNear(LogicalPoint p, ColorRef colour) const {
        const QPoint c = Pixel(p.x, p.y);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (SurfacePixel(monitor, c.x() + dx, c.y() + dy) == colour) {
                    return true;
                }
            }
        }
        return false;
    }
    ColorRef LampColour(int s) const {
        Rect client;
        GetClientRect(monitor, &client);
        const MonitorSpace space = MonitorSpaceOf(client.right, client.bottom);
        const LogicalRect r = LampRect(s, space.u);
        const QPoint c = Pixel((r.left + r.right) / 2, r.bottom - 60);
        return SurfacePixel(monitor, c.x(), c.y());
    }

    Window* main = nullptr;
    Window* monitor = nullptr;
    Brush* red = nullptr;
    Brush* grey = nullptr;
};

TEST_F(MonitorTest, ShownItReadsTheControllersProgramAndPaintsIt) {
    Show();
    EXPECT_EQ(MonitorVisible, 1);
    EXPECT_EQ(DeviceBusy, 0);
    EXPECT_EQ(DeviceImage.TrackTable[1050], 0b101);
    EXPECT_EQ(MonitorDrawnPosition(), 1050);
    // Lamps of TrackTable[1050]: 1 and 3 on.
    EXPECT_EQ(LampColour(0), Red);
    EXPECT_EQ(LampColour(1), Grey);
    EXPECT_EQ(LampColour(2), Red);
    // The run of track 1 in the outer ring, and the inverted hand across it.
    EXPECT_TRUE(ColourNear(DialPoint(875, 1020), Red));
    EXPECT_TRUE(ColourNear(DialPoint(875, 1050), HandOverRed));
    EXPECT_TRUE(ColourNear(DialPoint(825, 1050), HandOverGrey));  // a ring of track 2, off
    EXPECT_TRUE(ColourNear(DialPoint(875, 3000), Grey));
    // Zero point hand straight up, past the dial.
    EXPECT_TRUE(ColourNear(DialPoint(940, 0), RGB(0, 0, 0)));
    EXPECT_TRUE(MessageBoxLog().empty());
}

std::string Caption(Window* window) {
    char text[128] = {};
    GetWindowText(window, text, sizeof text);
    return text;
}

// The monitor only shows: a read with a damaged block takes the controller's program without a
// question, and the caption marks it until a good read or a send.
TEST_F(MonitorTest, DamagedReadIsMarkedInTheCaptionUntilAGoodRead) {
    const int blocks = static_cast<int>(VariantImageLayout.blocks());
    const std::string marked =
        "KMR-PC  -  damaged read: 1 of " + std::to_string(blocks) + " blocks";
    for (const int damaged : {0, blocks / 2, blocks - 1}) {
        SCOPED_TRACE(damaged);
        DeviceImage.TrackTable[1050] = 0;
        sim->SetFault({FaultKind::BadCheckByte, 'R', damaged});
        Show();
        EXPECT_EQ(DeviceImage.TrackTable[1050], 0b101);
        EXPECT_EQ(LampColour(0), Red);
        EXPECT_EQ(Caption(monitor), marked);
        EXPECT_TRUE(MessageBoxLog().empty());
        // A failed read keeps the image and its mark.
        ShowWindow(monitor, SW_HIDE);
        sim->SetFault({FaultKind::NoAnswer, 'R', 5});
        ScriptMessageBoxAnswer(IDOK);
        Show();
        EXPECT_EQ(Caption(monitor), marked);
        ShowWindow(monitor, SW_HIDE);
        sim->SetFault({});
        ResetTestHooks();
        Show();
        EXPECT_EQ(Caption(monitor), "KMR-PC");
        ShowWindow(monitor, SW_HIDE);
    }
    // A send puts a program the editor holds into the controller: no damaged read shows then.
    sim->SetFault({FaultKind::BadCheckByte, 'R', 3});
    Show();
    ASSERT_EQ(Caption(monitor), marked);
    EXPECT_EQ(DialogBox("DLG_SEND", nullptr, SENDTABPROC), 1);
    EXPECT_EQ(Caption(monitor), "KMR-PC");
}

TEST_F(MonitorTest, IdlePollMovesTheHandAndTheLamps) {
    Show();
    sim->SetShaftPosition(2000);
    sim->ClearLog();
    Poll();
    EXPECT_EQ(MonitorDrawnPosition(), 2000);
    EXPECT_EQ(Sent(), (std::vector<uint8_t>{STX, 'P', ETX}));
    EXPECT_EQ(LampColour(0), Grey);
    EXPECT_EQ(LampColour(2), Grey);
    EXPECT_TRUE(ColourNear(DialPoint(875, 1050), Red));  // the old hand is gone
    EXPECT_FALSE(ColourNear(DialPoint(875, 1050), HandOverRed));
    EXPECT_FALSE(ColourNear(DialPoint(825, 1050), HandOverGrey));
    EXPECT_TRUE(ColourNear(DialPoint(825, 2000), HandOverGrey));
}

TEST_F(MonitorTest, NoExchangeWhileAnotherRuns) {
    Show();
    DeviceBusy = 1;
    sim->ClearLog();
    RunMonitorIdlePoll();
    EXPECT_TRUE(sim->Log().empty());
    DeviceBusy = 0;
}

bool MarkedStale(const std::string& caption) {
    return std::regex_match(
        caption, std::regex("KMR-PC  -  no connection since [0-2][0-9]:[0-5][0-9]:[0-6][0-9]"));
}

// A controller that stops answering during the idle poll is marked in the caption, and its last
// lamps and values are greyed with no hand on the dial, until it answers again; nobody is told
// in a box. The reply to ETX does not matter there.
TEST_F(MonitorTest, IdlePollFailuresMarkTheValuesStaleUntilTheControllerAnswers) {
    struct Case {
        Fault fault;
        bool stale;
    };
    const Case cases[] = {{{FaultKind::NoAnswer, 0, 0}, true},
                          {{FaultKind::WrongByte, 'P', 1}, true},
                          {{FaultKind::NoAnswer, 'P', 3}, true},
                          {{FaultKind::WrongByte, 'P', 4}, false}};
    Show();
    const ProgramRecord controller = DeviceImage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.step);
        ShowWindow(monitor, SW_HIDE);
        ResetMonitorState();
        OpenSimulator();  // a fresh line: a failed exchange leaves bytes on the old one
        sim->LoadProgram(controller);
        sim->SetSpeed(0);
        sim->SetShaftPosition(1050);
        Show();
        ASSERT_EQ(LampColour(0), Red);
        EXPECT_EQ(LiveShaftPosition(), 1050);  // what the diagram marks
        sim->SetShaftPosition(3000);
        sim->SetFault(c.fault);
        Poll();
        if (!c.stale) {
            EXPECT_EQ(MonitorDrawnPosition(), 3000);
            EXPECT_EQ(Caption(monitor), "KMR-PC");
            continue;
        }
        EXPECT_TRUE(MarkedStale(Caption(monitor))) << Caption(monitor);
        // No shaft in the diagram from a stale line.
        EXPECT_EQ(LiveShaftPosition(), std::nullopt);
        EXPECT_EQ(LampColour(0), StaleLampOn);  // the lamps of 1050, where it was last seen
        EXPECT_EQ(LampColour(1), StaleLampOff);
        EXPECT_FALSE(ColourNear(DialPoint(875, 1050), HandOverRed));
        // A later failure keeps the mark; the next answer takes it away and shows 3000.
        sim->SetFault({FaultKind::NoAnswer, 0, 0});
        Poll();
        EXPECT_TRUE(MarkedStale(Caption(monitor)));
        sim->SetFault({});
        OpenSimulator();
        sim->LoadProgram(controller);
        sim->SetSpeed(0);
        sim->SetShaftPosition(3000);
        Poll();
        EXPECT_EQ(Caption(monitor), "KMR-PC");
        EXPECT_EQ(MonitorDrawnPosition(), 3000);
        EXPECT_EQ(LiveShaftPosition(), 3000);
        EXPECT_EQ(LampColour(0), Grey);
        EXPECT_TRUE(ColourNear(DialPoint(825, 3000), HandOverGrey));
    }
    EXPECT_TRUE(MessageBoxLog().empty());
}

// The idle poll asks a controller that answers at once no faster than a 9600 baud line could
// carry the exchanges: 120 a second, here in the link's virtual time.
TEST_F(MonitorTest, IdlePollKeepsThePaceOfTheLine) {
    Show();
    constexpr int Polls = 40;
    const int before = sim->ExchangesStarted();
    const uint64_t start = clock.Microseconds();
    for (int i = 0; i < Polls; ++i) {
        Poll();
    }
    EXPECT_EQ(sim->ExchangesStarted() - before, Polls);
    EXPECT_GE(clock.Microseconds() - start, (Polls - 1) * 1'000'000ull / 120);
}

TEST_F(MonitorTest, AltWithAKeyActivatesTheMainWindow) {
    ShowWindow(main, SW_SHOW);
    Show();
    QWidget* monitorWidget = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == "KMR-PC") {
            monitorWidget = top;
        }
    }
    ASSERT_NE(monitorWidget, nullptr);
    QWidget* target =
        monitorWidget->focusWidget() != nullptr ? monitorWidget->focusWidget() : monitorWidget;
    QTest::keyClick(target, Qt::Key_X, Qt::AltModifier);
    QApplication::processEvents();
    Window* focus = GetFocus();
    EXPECT_TRUE(focus == main || IsChild(main, focus)) << focus << " monitor " << monitor;
}

TEST_F(MonitorTest, SilentControllerHidesTheMonitorAgain) {
    sim->SetFault({FaultKind::NoAnswer, 0, 0});
    ScriptMessageBoxAnswer(IDOK);
    MonitorVisible = 1;  // as at start-up
    Show();
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    EXPECT_EQ(MessageBoxLog()[0].text,
              std::string(StringText(887)) + "\n\nno answer within 3.6 s at the opening handshake");
    EXPECT_EQ(MessageBoxLog()[0].caption, StringText(820));
    ASSERT_EQ(mainCommands.size(), 1u);
    EXPECT_EQ(mainCommands[0].wParam, 109u);
    EXPECT_EQ(DeviceBusy, 0);
    EXPECT_EQ(DeviceImage.TrackTable[1], 0x1234);  // no read
}

TEST_F(MonitorTest, ProbeWantsTheAcknowledgementOfEtx) {
    sim->SetFault({FaultKind::WrongByte, 'P', 4});
    ScriptMessageBoxAnswer(IDOK);
    Show();
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    EXPECT_EQ(MessageBoxLog()[0].text, std::string(StringText(887)) +
                                           "\n\na wrong byte (0x15 instead of ACK) at the "
                                           "closing handshake");
}

TEST_F(MonitorTest, FullRingOfAnAlwaysOnTrackIsOneRadialLine) {
    ProgramRecord controller = Program;
    controller.TrackTable.fill(0x0001);
    sim->LoadProgram(controller);
    Show();
    EXPECT_TRUE(ColourNear(DialPoint(875, 2048), Grey));
    EXPECT_FALSE(ColourNear(DialPoint(875, 2048), Red));
}

TEST_F(MonitorTest, NoHeightNoTroubleAndATooNarrowWindow) {
    Show();
    for (auto [w, h] : {std::pair{300, 0}, std::pair{100, 175}, std::pair{0, 0}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        SetWindowPos(monitor, 0, 425, w, h);
        InvalidateRect(monitor, nullptr, 0);
        UpdateWindow(monitor);
        sim->SetShaftPosition(static_cast<uint16_t>(w + 7));
        Poll();
        EXPECT_EQ(MonitorCurrentPosition(), w + 7);
    }
}

TEST(MonitorGeometry, SpaceTextsAndAngles) {
    EXPECT_FALSE(MonitorSpaceOf(700, 0).drawable);
    const MonitorSpace normal = MonitorSpaceOf(700, 175);
    EXPECT_EQ(normal.X, 8000);
    EXPECT_EQ(normal.u, 33);
    EXPECT_EQ(MonitorSpaceOf(100, 175).u, 0);  // too narrow: lamps collapse, no far-off unit
    EXPECT_EQ(MonitorPositionText(0, 4096), "1    -    0.09\u00B0");
    EXPECT_EQ(MonitorPositionText(4095, 4096), "4096    -    360.00\u00B0");
    EXPECT_EQ(MonitorPositionText(5, 0), "6    -    0.00\u00B0");  // no divide by zero
    EXPECT_EQ(DisplayIndex(0, 0, '2'), 0);
    EXPECT_EQ(DisplayIndex(0, 0, '1'), 4095);
    EXPECT_EQ(DisplayIndex(5, 10, '2'), 4091);
    const LogicalPoint top = DialPoint(900, 0);
    EXPECT_EQ(top.x, 0);
    EXPECT_EQ(top.y, -900);
    const LogicalPoint right = DialPoint(900, 1024);
    EXPECT_EQ(right.x, 900);
    EXPECT_EQ(right.y, 0);
    const RunAngles cw = RunDialPositions(10, 20, 100, '2');
    EXPECT_EQ(cw.q1, 110);
    EXPECT_EQ(cw.q2, 120);
    const RunAngles ccw = RunDialPositions(10, 20, 0, '1');
    EXPECT_EQ(ccw.q1, 4075);
    EXPECT_EQ(ccw.q2, 4085);
}

}  // namespace
