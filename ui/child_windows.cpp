/*
 * Registers the editor's window classes, creates its windows, lays them out and takes them down
 * again. The classes come first, then CreateMainWindow, then CreateChildWindows, which fills the
 * window globals and records the windows with their handles in MainWindows and Monitor. The
 * children are made without a size and get their places from LayoutMainWindow. The teardown goes
 * by the recorded handles and not by the globals, so windows that have already closed are passed
 * over.
 */
#include "ui/child_windows.h"

#include <string>
#include <vector>

#include "dialogs/device/monitor.h"
#include "dialogs/editing/dialogs.h"
#include "model/program.h"
#include "model/variant.h"
#include "platform/services.h"
#include "ui/diagram_window.h"
#include "ui/drawing_objects.h"
#include "ui/info_dial.h"
#include "ui/layout.h"
#include "ui/shell.h"
#include "ui/status_panel.h"
#include "ui/windows.h"

Window* MainWindow = nullptr;
Window* DiagramWindow = nullptr;
Window* StatusWindow = nullptr;
Window* ButtonBarWindow = nullptr;
Window* InfoWindow = nullptr;
Window* DialWindow = nullptr;
Window* MonitorWindow = nullptr;

namespace {

Cursor CrossCursor() {
    static const Cursor cross = LoadCursor(IDC_CROSS);
    return cross;
}

// A class added here needs its name in one of the two unregister functions too, or it stays
// registered after the teardown.
std::vector<WindowClass> EditorClasses() {
    return {
        {"KMRMONITOR", RIDOVUDOZWNDPROC, CS_HREDRAW | CS_VREDRAW, nullptr,
         GetSysColorBrush(COLOR_APPWORKSPACE), "", ""},
        {"KMGMAIN", MAINWNDPROC, CS_HREDRAW | CS_VREDRAW, nullptr,
         GetSysColorBrush(COLOR_APPWORKSPACE), "ICON_1", "HAUPTMENU"},
        {"KMGWIN", EDITWINDPROC, CS_HREDRAW | CS_VREDRAW, CrossCursor(),
         GetSysColorBrush(COLOR_APPWORKSPACE), "", ""},
        {"KMGSTATUS", STATUSWNDPROC, CS_HREDRAW | CS_VREDRAW, nullptr,
         GetSysColorBrush(COLOR_BTNFACE), "", ""},
        {"KMGBUTTON", BUTTONWINDPROC, CS_HREDRAW | CS_VREDRAW, nullptr,
         GetSysColorBrush(COLOR_BTNTEXT), "", ""},
        {"KMGINFO", INFOWNDPROC, CS_HREDRAW | CS_VREDRAW, nullptr, GetSysColorBrush(COLOR_BTNFACE),
         "", ""},
        {"KMGKREIS", KREISWNDPROC, CS_HREDRAW | CS_VREDRAW, nullptr,
         GetSysColorBrush(COLOR_BTNFACE), "", ""},
    };
}

// A window global with the handle it had when it was made: a window that went away with its
// parent (a plain close of the main window) is then recognised without touching it.
struct TrackedWindow {
    Window** global;
    uint16_t handle;
};
std::vector<TrackedWindow> MainWindows;  // in the order of destruction
TrackedWindow Monitor{&MonitorWindow, 0};

// Looks the window up by its handle and destroys it only if it is still there; the global is
// cleared either way, so that it does not point to a window that has gone.
void Destroy(const TrackedWindow& tracked) {
    Window* window = WindowFromHandle(tracked.handle);
    if (window != nullptr) {
        DestroyWindow(window);
    }
    if (tracked.global != nullptr) {
        *tracked.global = nullptr;
    }
}

constexpr uint32_t ChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
constexpr uint32_t ScrollBarStyle = WS_CHILD | WS_VISIBLE | SBS_HORZ | SBS_BOTTOMALIGN;
constexpr uint32_t ButtonStyle = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;

// The buttons have no globals and are found later by id, track 3 under 1236 + 3 = 1239. Their
// handles go to the caller, which puts them into the order of destruction.
void CreateTrackButtons(Window* bar, std::vector<TrackedWindow>& buttons) {
    for (int t = 1; t <= TrackButtonCount; ++t) {
        Window* button = CreateWindow("BUTTON", std::to_string(t), ButtonStyle, 0, 0, 0, 0, bar,
                                      TrackButtonBaseId + t);
        buttons.push_back({nullptr, WindowHandle(button)});
    }
    Window* all = CreateWindow("BUTTON", IsSVariant ? "1..8" : "1..16", ButtonStyle, 0, 0, 0, 0,
                               bar, AllTracksButtonId);
    buttons.push_back({nullptr, WindowHandle(all)});
}

// The status panel's texts stay apart down to the minimum width; the fonts do not change in a
// run, so they are measured once. The height follows the track count of the program.
void KeepMinimumSize(Window* main) {
    // 0 means not measured yet: until the label font and the status window exist no minimum is
    // set, and the next layout tries again.
    static int minimumWidth = 0;
    if (minimumWidth == 0 && LabelFont != nullptr && StatusWindow != nullptr) {
        minimumWidth = MinimumClientWidth(StatusPanelLines(StatusWindow));
    }
    if (minimumWidth != 0) {
        SetMinimumClientSize(main, minimumWidth, MinimumClientHeight(Program.TrackCount));
    }
}

void Place(Window* window, const Placement& p) {
    SetWindowPos(window, p.x, p.y, p.width, p.height);
}

}  // namespace

void RegisterWindowClasses() {
    for (const WindowClass& windowClass : EditorClasses()) {
        RegisterClass(windowClass);
    }
}

void UnregisterMainWindowClasses() {
    for (const char* name :
         {"KMGMAIN", "KMGWIN", "KMGSTATUS", "KMGBUTTON", "KMGINFO", "KMGKREIS"}) {
        UnregisterClass(name);
    }
}

void UnregisterMonitorClass() {
    UnregisterClass("KMRMONITOR");
}

Window* CreateMainWindow() {
    Window* main = CreateWindow("KMGMAIN", Variant.programName,
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 425, nullptr, 0);
    MainWindow = main;
    return main;
}

void CreateChildWindows(Window* main) {
    // Made in the order of the description, destroyed bar first and main window last.
    std::vector<TrackedWindow> made;
    // Sets the global at once, because later windows name earlier ones as their parent, and
    // appends to made, whose order the indexes below rely on.
    const auto make = [&made](Window* window, Window** global) {
        if (global != nullptr) {
            *global = window;
        }
        made.push_back({global, WindowHandle(window)});
    };
    make(CreateWindow("KMGWIN", "", ChildStyle | WS_BORDER, 0, 0, 0, 0, main, 0), &DiagramWindow);
    make(CreateWindow("KMGStatus", "", ChildStyle, 0, 0, 0, 0, main, 0), &StatusWindow);
    std::vector<TrackedWindow> scrollBars;
    // The scroll bars are children of the status window, which must exist by now; they are kept
    // out of made so that its indexes do not shift.
    for (int id : {FirstScrollBarId, WidthScrollBarId}) {
        Window* bar = CreateWindow("SCROLLBAR", "", ScrollBarStyle, 0, 0, 0, 0, StatusWindow, id);
        scrollBars.push_back({nullptr, WindowHandle(bar)});
    }
    make(CreateWindow("KMGBUTTON", "", ChildStyle | WS_BORDER, 0, 0, 0, 0, main, 0),
         &ButtonBarWindow);
    std::vector<TrackedWindow> buttons;
    CreateTrackButtons(ButtonBarWindow, buttons);
    make(CreateWindow("KMGInfo", "", ChildStyle | WS_BORDER, 0, 0, 0, 0, main, 0), &InfoWindow);
    SetEditorWindows(DiagramWindow, StatusWindow);
    make(CreateWindow("KMGKreis", "", ChildStyle, 0, 0, 0, 0, main, 0), &DialWindow);

    // From here the list is put into destruction order. Buttons and scroll bars stand before the
    // window that holds them, and the main window stands last, since destroying a parent takes its
    // children with it.
    MainWindows.clear();
    const TrackedWindow& diagram = made[0];
    const TrackedWindow& status = made[1];
    const TrackedWindow& bar = made[2];
    const TrackedWindow& info = made[3];
    const TrackedWindow& dial = made[4];
    MainWindows.insert(MainWindows.end(), buttons.begin(), buttons.end());
    MainWindows.push_back(bar);
    MainWindows.insert(MainWindows.end(), scrollBars.begin(), scrollBars.end());
    MainWindows.push_back(dial);
    MainWindows.push_back(status);
    MainWindows.push_back(diagram);
    MainWindows.push_back(info);
    MainWindows.push_back({&MainWindow, WindowHandle(main)});

    // Created without a parent, so it does not go away with the main window and is tracked on its
    // own. Its y of 425 is where the main window's first height ends, and without WS_VISIBLE it
    // starts hidden.
    MonitorWindow =
        CreateWindow("KMRMONITOR", "KMR-PC",
                     WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                     0, 425, 700, 175, nullptr, 0);
    Monitor = {&MonitorWindow, WindowHandle(MonitorWindow)};
}

void DestroyMainWindows() {
    for (const TrackedWindow& tracked : MainWindows) {
        Destroy(tracked);
    }
    // A second call then finds nothing to destroy.
    MainWindows.clear();
}

void DestroyMonitorWindow() {
    Destroy(Monitor);
    Monitor = {&MonitorWindow, 0};
}

void RedrawWindow(Window* window) {
    // The 0 asks for no background erase; UpdateWindow then paints at once, without waiting for
    // the message loop.
    InvalidateRect(window, nullptr, 0);
    UpdateWindow(window);
}

// Sizes and places follow from the client area and the program's track count, so it has to run
// again after either changes.
void LayoutMainWindow(Window* main) {
    KeepMinimumSize(main);
    Rect client;
    GetClientRect(main, &client);
    const MainLayout layout = ComputeMainLayout(client.right, client.bottom, Program.TrackCount);
    Place(StatusWindow, layout.statusPanel);
    Place(ButtonBarWindow, layout.buttonBar);
    // Tracks count from 1 and the layout's array from 0: track 1 takes trackButtons[0].
    for (int t = 1; t <= TrackButtonCount; ++t) {
        Place(GetDlgItem(ButtonBarWindow, TrackButtonBaseId + t),
              layout.trackButtons[static_cast<size_t>(t - 1)]);
    }
    Place(GetDlgItem(ButtonBarWindow, AllTracksButtonId), layout.allTracksButton);
    Place(DiagramWindow, layout.diagram);
    Place(InfoWindow, layout.info);
    Place(DialWindow, layout.dial);
}
