#include "ui/shell.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include "device/comm.h"
#include "device/make_line.h"
#include "device/port.h"
#include "dialogs/device/monitor.h"
#include "dialogs/editing/dialog_common.h"
#include "files/settings.h"
#include "model/program.h"
#include "model/variant.h"
#include "platform/drop_files.h"
#include "platform/menu.h"
#include "resources/ids.h"
#include "ui/child_windows.h"
#include "ui/diagram_window.h"
#include "ui/drawing_objects.h"
#include "ui/help.h"
#include "ui/info_dial.h"
#include "ui/settings_ui.h"
#include "ui/text.h"
#include "ui/windows.h"

std::string HelpFile;

namespace {

IdlePoll MonitorIdlePoll = nullptr;

// Commands the test tower's controller does not offer.
constexpr int TestTowerGreyedCommands[] = {MenuCommand::Grid,
                                           MenuCommand::Monitor,
                                           MenuCommand::SendData,
                                           MenuCommand::ReceiveData,
                                           MenuCommand::ZeroPointAdjustment,
                                           MenuCommand::ZeroPoint,
                                           MenuCommand::MonitorOption,
                                           MenuCommand::DataTransmission};

void GreyTestTowerCommands(Window* main) {
    Menu* menu = GetMenu(main);
    for (int command : TestTowerGreyedCommands) {
        EnableMenuItem(menu, command, MF_BYCOMMAND | MF_GRAYED);
    }
}

void ShowMonitorAtStart(Window* main) {
    CheckMenuItem(GetMenu(main), 109, MF_BYCOMMAND | MF_CHECKED);
    ShowWindow(MonitorWindow, SW_SHOW);
    UpdateWindow(MonitorWindow);
}

// The start-up port is opened only once the main window has been painted: a device server that
// is slow to answer then holds up the port, not the window. Keys and clicks wait until the port
// is open, so that no exchange comes before it; a window that is never painted (started
// minimized) waits a second at most.
void AwaitFirstPaint() {
    constexpr int LongestWaitMilliseconds = 1000;
    class PaintWatch : public QObject {
      public:
        explicit PaintWatch(QEventLoop& loop) : loop(loop) {}
        bool eventFilter(QObject*, QEvent* event) override {
            // Once this paint has gone to the screen. The first paint is enough: every widget
            // of the window paints in the same pass, and a quit posted for each would wake the
            // event loop as often.
            if (!painted && event->type() == QEvent::Paint) {
                painted = true;
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
            }
            return false;
        }

      private:
        QEventLoop& loop;
        bool painted = false;
    };
    QEventLoop loop;
    PaintWatch watch(loop);
    QCoreApplication::instance()->installEventFilter(&watch);
    QTimer::singleShot(LongestWaitMilliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::instance()->removeEventFilter(&watch);
}

// An idle editor sleeps in the event loop instead of polling an empty queue.
void EditorIdle() {
    if (MonitorVisible == 1 && MonitorIdlePoll != nullptr && MonitorIdlePoll()) {
        return;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

void SetMonitorIdlePoll(IdlePoll poll) {
    MonitorIdlePoll = poll;
}

int StartUp() {
    RegisterWindowClasses();
    // The dialogs take the look of the platform's own style; there is no 3-D library to register.
    CreateSharedDrawingObjects();
    Window* main = CreateMainWindow();
    if (main == nullptr) {
        return 0;
    }
    // Program files dropped from the desktop load as with Load.
    DragAcceptFiles(main, 1);
    CreateChildWindows(main);
    CreateMonitorBrushes();
    ConnectMonitor(MonitorWindow, main, MonitorRedBrush, MonitorGreyBrush);
    SetMonitorIdlePoll(RunMonitorIdlePoll);
    SetLiveShaftDisplay(FollowLiveShaft);
    SetControllerPositionSource(AskControllerPosition);
    if constexpr (IsTestTower) {
        GreyTestTowerCommands(main);
    }
    // Laid out once for the minimum size, then where the user last had the windows.
    LayoutMainWindow(main);
    RestoreWindowPlaces();
    ShowWindow(main, SW_SHOWNORMAL);  // a window closed maximized shows maximized again

    InstallHelpPages();
    // Known before the settings are read, so that the port dialog of a failed start-up opening
    // already names the help file.
    HelpFile = std::string(LoadText(StringId::HelpFileName, 1));
    // The built-in controller takes as long per byte as the real line does.
    LineOptions lineOptions;
    lineOptions.simulatorLineTiming = true;
    PortLink().SetOptions(lineOptions);
    SetSerialLineFactory(MakeLine);
    SetPortNoticeDisplay(ShowInfoText);
    InitialiseProgram();
    ReadSettings();  // also rebuilds the grid map for the defaults
    ReplyTimeout = 200;

    LayoutMainWindow(main);
    UpdateWindow(main);
    AwaitFirstPaint();
    OpenStartupPort();
    if (MonitorVisible == 1) {
        ShowMonitorAtStart(main);
    }
    return 1;
}

int RunEditor() {
    return RunMessageLoop(EditorIdle);
}

void TearDown() {
    SaveWindowPlaces();
    DeleteSharedDrawingObjects();
    DeleteTrackBrushes();
    DestroyMainWindows();
    UnregisterMainWindowClasses();
    DeleteMonitorBrushes();
    DestroyMonitorWindow();
    UnregisterMonitorClass();
    WriteMonitorSetting();
}
