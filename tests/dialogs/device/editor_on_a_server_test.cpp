// The editor after its real start-up with a device server on the network as its port: a server
// that trickles bytes and never answers, and one that serves a controller, is killed and comes
// back. Keys, clicks and the main loop go the way of a user's.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "device/port.h"
#include "dialogs/device/monitor.h"
#include "files/profile.h"
#include "files/settings.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/test_hooks.h"
#include "resources/strings.h"
#include "tests/dialogs/device/socket_server.h"
#include "tests/support/time_limit.h"
#include "tests/ui/main_window_size.h"
#include "tests/ui/window_keys.h"
#include "ui/shell.h"
#include "ui/windows.h"

// The test tower's editor greys its KMr menu and the port dialog, which these tests drive.
#if KMR_PRODUCT_VARIANT != 1

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Caption(Window* window) {
    char text[160] = {};
    GetWindowText(window, text, sizeof text);
    return text;
}

// The reason below the text of the last error box of a transfer, or nullopt.
std::optional<std::string> TransmissionErrorReason() {
    const std::string text = std::string(StringText(819)) + "\n\n";
    for (auto box = MessageBoxLog().rbegin(); box != MessageBoxLog().rend(); ++box) {
        if (box->text.starts_with(text)) {
            return box->text.substr(text.size());
        }
    }
    return std::nullopt;
}

// Saves a picture for the documentation when KMR_SCREENSHOT_DIR names a folder.
void SavePicture(const QImage& image, const char* name) {
    if (const char* folder = std::getenv("KMR_SCREENSHOT_DIR")) {
        image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
}

class EditorOnAServer : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kmr-server-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
        ResetTestHooks();
    }
    void TearDown() override {
        if (started) {
            ::TearDown();
            QuitAfterPosted();
        }
        ResetTestHooks();
        unsetenv("KMR_CONFIG_DIR");
        fs::remove_all(folder);
    }
    static void WriteSetting(std::string_view key, std::string_view value) {
        WritePrivateProfileString(SettingsSection, key, value, SettingsFilePath());
    }
    void Start() {
        ASSERT_EQ(StartUp(), 1);
        started = true;
    }

    std::string folder;
    bool started = false;
};

// The monitor on a server that is killed: the next poll marks it, and the mark goes when the
// server is back. A transfer while it is away names the server in its error box.
TEST_F(EditorOnAServer, MonitorMarksAKilledServerAndClearsTheMarkWhenItIsBack) {
    const TimeLimit limit(60);
    SocketServer server(SocketServer::Kind::Controller);
    server.Controller().SetShaftPosition(100);
    ASSERT_TRUE(server.Start());
    const std::string device = server.Value("tcp://");
    WriteSetting("COM1", device);
    Start();
    ASSERT_EQ(PortIdentifier, 0) << LastPortFailure().reason;

    SendMessage(MainWindow, WM_COMMAND, 109, 0);  // shown: probe and program read
    ASSERT_EQ(MonitorVisible, 1);
    RunEditorUntil([] { return MonitorDrawnPosition() == 100; }, 10000);
    EXPECT_EQ(MonitorDrawnPosition(), 100);
    EXPECT_EQ(Caption(MonitorWindow), "KMR-PC");

    server.Kill();
    RunEditorUntil([] { return Caption(MonitorWindow) != "KMR-PC"; }, 10000);
    EXPECT_TRUE(Caption(MonitorWindow).starts_with("KMR-PC  -  no connection since "))
        << Caption(MonitorWindow);
    RunEditorUntil([] { return false; }, 100);  // the greyed paint
    EXPECT_EQ(MonitorDrawnPosition(), 5000u);   // no hand shows a position
    SavePicture(SurfaceImage(MonitorWindow), "monitor-no-connection");

    // Send while it is away: the box names the server.
    ScriptMessageBoxAnswer(IDOK);
    EXPECT_EQ(ChooseMenuItem(MainWindow, 1601), 1);
    const std::optional<std::string> reason = TransmissionErrorReason();
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find(device), std::string::npos) << *reason;

    server.Controller().SetShaftPosition(2000);
    ASSERT_TRUE(server.Start(server.Port()));
    RunEditorUntil(
        [] { return Caption(MonitorWindow) == "KMR-PC" && MonitorDrawnPosition() == 2000; }, 10000);
    EXPECT_EQ(Caption(MonitorWindow), "KMR-PC");
    EXPECT_EQ(MonitorDrawnPosition(), 2000);
    SendMessage(MainWindow, WM_COMMAND, 109, 0);
}

// A device typed for COM 2 in "Data transmission...", with keys and clicks, and COM 2 chosen:
// the next read-back comes from that server.
TEST_F(EditorOnAServer, DeviceTypedInThePortDialogServesTheNextExchange) {
    const TimeLimit limit(60);
    SocketServer first(SocketServer::Kind::Controller);
    SocketServer second(SocketServer::Kind::Controller);
    InitialiseProgram();
    ProgramRecord controller = Program;
    controller.TrackTable.fill(0x0005);
    second.Controller().LoadProgram(controller);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    WriteSetting("COM1", first.Value("tcp://"));
    Start();
    ASSERT_EQ(PortIdentifier, 0);

    const std::string typed = second.Value("tcp://");
    bool typedIn = false;
    ScriptDialog([&](Window* dialog) {
        QWindow* window = QtWindowOf(dialog);
        ASSERT_TRUE(Activate(window));
        QTest::mouseClick(ClientWidget(GetDlgItem(dialog, 112)), Qt::LeftButton);
        PressOn(window, Qt::Key_A, Qt::ControlModifier);
        for (const char c : typed) {
            QTest::keyClick(window, c);
        }
        QApplication::processEvents();
        char text[64] = {};
        GetDlgItemText(dialog, 112, text, sizeof text);
        typedIn = text == typed;
        SavePicture(GrabWindow(dialog), "port-dialog");
        QTest::mouseClick(ClientWidget(GetDlgItem(dialog, 102)), Qt::LeftButton);
        PressOn(window, Qt::Key_Return);
    });
    EXPECT_EQ(ChooseMenuItem(MainWindow, 1401), 1);
    EXPECT_TRUE(typedIn);
    EXPECT_EQ(SelectedPort, PortCom2);
    EXPECT_EQ(PortDevice(PortCom2), typed);
    EXPECT_EQ(GetPrivateProfileString(SettingsSection, "COM2", "", 64, SettingsFilePath()), typed);

    EXPECT_EQ(ChooseMenuItem(MainWindow, 1602), 1);  // read back
    EXPECT_EQ(Program.TrackTable[0], 0x0005);
    EXPECT_EQ(second.Connections(), 1);
    EXPECT_TRUE(TransmissionErrorReason() == std::nullopt);
}

// The start-up port a server that sends a byte every 10 ms and never answers: the main window
// is painted before the port is even asked, the open ends within its bound, and the window
// then answers its menu; a transfer says why it failed.
TEST(EditorOnATricklingServer, WindowIsPaintedBeforeThePortAndAnswersTheMenu) {
    const TimeLimit limit(60);
    char pattern[] = "/tmp/kmr-trickle-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
    ResetTestHooks();
    SocketServer server(SocketServer::Kind::Trickle);
    ASSERT_TRUE(server.Start());
    const std::string device = server.Value("rfc2217://");
    WritePrivateProfileString(SettingsSection, "COM1", device, SettingsFilePath());

    class FirstPaint : public QObject {
      public:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && !at) {
                at = Clock::now();
            }
            return false;
        }
        std::optional<Clock::time_point> at;
    } firstPaint;
    QApplication::instance()->installEventFilter(&firstPaint);
    // The open fails: its message, then the port dialog, left with Cancel.
    ScriptMessageBoxAnswer(IDOK);
    ScriptDialog([](Window* dialog) { ClickControl(GetDlgItem(dialog, IDCANCEL)); });
    ASSERT_EQ(StartUp(), 1);
    QApplication::instance()->removeEventFilter(&firstPaint);

    ASSERT_TRUE(firstPaint.at.has_value());
    ASSERT_GE(server.Connections(), 1);
    EXPECT_LT(*firstPaint.at, server.FirstAccept());
    EXPECT_EQ(IsWindowVisible(MainWindow), 1);
    ASSERT_FALSE(MessageBoxLog().empty());
    EXPECT_NE(MessageBoxLog()[0].text.find(device), std::string::npos) << MessageBoxLog()[0].text;

    ResetTestHooks();
    QWindow* main = QtWindowOf(MainWindow);
    ASSERT_TRUE(Activate(main));
    PressOn(main, Qt::Key_F1);  // Help, Contents
    EXPECT_EQ(HelpRequests().size(), 1u);
    WinHelp(MainWindow, HelpFile, HELP_QUIT, 0);

    ScriptMessageBoxAnswer(IDOK);
    EXPECT_EQ(ChooseMenuItem(MainWindow, 1601), 1);  // send
    const std::optional<std::string> reason = TransmissionErrorReason();
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find(device), std::string::npos) << *reason;

    ::TearDown();
    QuitAfterPosted();
    ResetTestHooks();
    unsetenv("KMR_CONFIG_DIR");
    fs::remove_all(folder);
}

}  // namespace

#endif
