/*
 * Carries settings over to the screen and back: track colours become brushes, window places are
 * restored and saved, and a settings file or port that fails is reported to the user. ReadSettings
 * makes the brushes that the drawing code uses, ChooseTrackColour replaces them and
 * DeleteTrackBrushes frees them. The monitor's place is remembered together with the main
 * window's, so that the monitor can follow when it is shown again.
 */
#include "ui/settings_ui.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/port.h"
#include "files/settings.h"
#include "model/grid.h"
#include "model/variant.h"
#include "platform/dialog.h"
#include "platform/file_names.h"
#include "platform/services.h"
#include "resources/ids.h"
#include "resources/strings.h"
#include "ui/drawing_objects.h"
#include "ui/layout.h"
#include "ui/shell.h"
#include "ui/windows.h"

// Both brushes are owned here and are null until ReadSettings has run. Read the variable at each
// use: a colour change deletes the old brush, so a kept copy would dangle.
Brush* SetBrush = nullptr;
Brush* ClearedBrush = nullptr;

namespace {

ColorRef ToColorRef(Colour colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

Colour FromColorRef(ColorRef colour) {
    return Colour{static_cast<uint8_t>(GetRValue(colour)), static_cast<uint8_t>(GetGValue(colour)),
                  static_cast<uint8_t>(GetBValue(colour))};
}

// Takes the pointer by reference so the global itself changes. The old brush is deleted first, so
// it must not be selected in a device context at that moment.
void ReplaceBrush(Brush*& brush, Colour colour) {
    if (brush != nullptr) {
        DeleteObject(brush);
    }
    brush = CreateSolidBrush(ToColorRef(colour));
}

// A settings file that cannot be used is told once at start-up; the run goes on with the
// defaults and leaves the file as it is.
void TellSettingsRefusal() {
    const FileFailure* refusal = SettingsRefusal();
    if (refusal == nullptr) {
        return;
    }
    const std::string text = "The settings file cannot be used; the default settings apply.\n\n" +
                             FileNameText(refusal->path) + ": " + refusal->reason;
    MessageBox(MainWindow, text, Variant.programName, MB_OK | MB_ICONEXCLAMATION);
}

enum class Maximizable { No, Yes };
struct PlacedWindow {
    std::string_view key;
    // The address of the global, not its value: the table is a compile-time constant, and the
    // window exists only later.
    Window* const* window;
    Maximizable maximizable;
};
// The monitor has no maximize box: it opens at its place only.
constexpr PlacedWindow PlacedWindows[] = {
    {MainWindowPlaceKey, &MainWindow, Maximizable::Yes},
    {MonitorPlaceKey, &MonitorWindow, Maximizable::No},
};

// The main window's and the monitor's outer rectangles when the monitor's place was last taken.
struct MonitorBeside {
    Rect main, monitor;
};
// Empty until KeepMonitorPlace has read both windows; until then PlaceMonitorByMainWindow does
// nothing.
std::optional<MonitorBeside> MonitorPlace;

// Turns edges into origin and size: left 100, top 50, right 500, bottom 350 becomes 100, 50, 400,
// 300.
Placement ToPlacement(const Rect& r) {
    return Placement{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void RestorePlace(const PlacedWindow& placed) {
    const std::optional<WindowPlace> saved = ReadWindowPlace(placed.key);
    if (!saved) {
        return;
    }
    std::vector<Placement> screens;
    for (const Rect& area : GetScreenWorkAreas()) {
        screens.push_back(ToPlacement(area));
    }
    // A place that no longer fits the present screens, say after one was unplugged, is ignored and
    // the window stays where it is.
    if (!PlaceFitsScreens(Placement{saved->x, saved->y, saved->width, saved->height}, screens)) {
        return;
    }
    WindowPlacement placement;
    const bool maximized =
        saved->state == WindowState::Maximized && placed.maximizable == Maximizable::Yes;
    // The normal rectangle is set even when the window opens maximized, so that restoring it later
    // leads back to the saved place.
    placement.showCommand = maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement.normalPosition =
        Rect{saved->x, saved->y, saved->x + saved->width, saved->y + saved->height};
    SetWindowPlacement(*placed.window, &placement);
}

void SavePlace(std::string_view key, Window* window) {
    WindowPlacement placement;
    // If the placement cannot be read, nothing is written for this window.
    if (GetWindowPlacement(window, &placement) == 0) {
        return;
    }
    // The normal position is the restored rectangle, so a maximized window does not save the full
    // screen as its size.
    const Placement p = ToPlacement(placement.normalPosition);
    // A window closed minimized opens as it was before.
    const WindowState state =
        placement.showCommand == SW_SHOWMAXIMIZED ? WindowState::Maximized : WindowState::Normal;
    WriteWindowPlace(key, WindowPlace{p.x, p.y, p.width, p.height, state});
}

// The fixed text, then what was tried and why it failed, so the user can act on it.
std::string PortFailureMessage() {
    const PortFailure& failure = LastPortFailure();
    std::string text(StringText(StringId::PortFailureText));
    text += "\n\n";
    // With device "COM3" and reason "in use" this gives "COM3: in use"; without a device the
    // reason stands alone.
    text += failure.device.empty() ? failure.reason : failure.device + ": " + failure.reason;
    if (!failure.hint.empty()) {
        text += "\n" + failure.hint;
    }
    return text;
}

}  // namespace

void TellPortFailure(Window* owner) {
    MessageBeep(MB_ICONASTERISK);
    MessageBox(owner, PortFailureMessage(), StringText(StringId::TipCaption),
               MB_OK | MB_ICONINFORMATION);
}

void RestoreWindowPlaces() {
    for (const PlacedWindow& placed : PlacedWindows) {
        RestorePlace(placed);
    }
    // Makes the restored places the reference, so later moves of the main window are measured from
    // here.
    KeepMonitorPlace();
}

// Where a window stands, as its saved place is read and written.
std::optional<Rect> NormalPlace(Window* window) {
    WindowPlacement placement;
    if (GetWindowPlacement(window, &placement) == 0) {
        return std::nullopt;
    }
    return placement.normalPosition;
}

void KeepMonitorPlace() {
    const std::optional<Rect> main = NormalPlace(MainWindow);
    const std::optional<Rect> monitor = NormalPlace(MonitorWindow);
    // Both rectangles or neither: a pair from different moments would give a wrong offset. If one
    // cannot be read, the earlier pair stays.
    if (main && monitor) {
        MonitorPlace = MonitorBeside{*main, *monitor};
    }
}

void PlaceMonitorByMainWindow() {
    const std::optional<Rect> main = NormalPlace(MainWindow);
    if (!MonitorPlace || !main) {
        return;
    }
    const Rect& before = MonitorPlace->main;
    const Rect& monitor = MonitorPlace->monitor;
    // Only the top left corner counts; resizing the main window at its right or bottom edge does
    // not move the monitor.
    if (main->left == before.left && main->top == before.top) {
        return;
    }
    // If the main window went from 100, 100 to 150, 80, dx is 50 and dy is -20, and a monitor at
    // left 600 goes to 650. The shift starts from the remembered rectangle, so a repeated call
    // gives the same place.
    const int dx = main->left - before.left, dy = main->top - before.top;
    const Rect moved{monitor.left + dx, monitor.top + dy, monitor.right + dx, monitor.bottom + dy};
    std::vector<Placement> screens;
    for (const Rect& area : GetScreenWorkAreas()) {
        screens.push_back(ToPlacement(area));
    }
    // Rather than follow the main window off the screens, the monitor keeps its place.
    if (!PlaceFitsScreens(ToPlacement(moved), screens)) {
        return;
    }
    WindowPlacement placement;
    placement.showCommand = SW_SHOWNORMAL;
    placement.normalPosition = moved;
    SetWindowPlacement(MonitorWindow, &placement);
}

void SaveWindowPlaces() {
    for (const PlacedWindow& placed : PlacedWindows) {
        SavePlace(placed.key, *placed.window);
    }
}

void ReadSettings() {
    // Comes first, because the refusal and the colours used below result from it.
    ReadStartupSettings();
    TellSettingsRefusal();
    ReplaceBrush(SetBrush, SetColour);
    ReplaceBrush(ClearedBrush, ClearedColour);
    RebuildGridMap();
}

void OpenStartupPort() {
    OpenSelectedPort();
    // A negative identifier means that no port is open. The user is told why, then gets the data
    // transmission command as if chosen from the menu; SendMessage returns only once it has been
    // handled.
    if (PortIdentifier < 0) {
        LayoutMainWindow(MainWindow);
        TellPortFailure(MainWindow);
        SendMessage(MainWindow, WM_COMMAND, MenuCommand::DataTransmission, 0);
    }
}

void ChooseTrackColour(int command) {
    // Needed because the code below takes every command other than SetTrackColour for the cleared
    // colour.
    if (command != MenuCommand::SetTrackColour && command != MenuCommand::ClearedTrackColour) {
        return;
    }
    ChooseColour request;
    request.owner = MainWindow;
    request.initial = RGB(0, 0, 0);
    for (ColorRef& custom : request.customColours) {
        custom = RGB(255, 255, 255);
    }
    // Zero means that the user cancelled: brush and stored colour stay as they were. Otherwise
    // both change together, so that the drawing and the settings agree.
    if (ChooseColor(&request) != 0) {
        const Colour chosen = FromColorRef(request.result);
        const bool set = command == MenuCommand::SetTrackColour;
        ReplaceBrush(set ? SetBrush : ClearedBrush, chosen);
        StoreTrackColour(set ? TrackColour::Set : TrackColour::Cleared, chosen);
    }
    RedrawWindow(DiagramWindow);
    RedrawWindow(StatusWindow);
}

// Setting the pointers to null makes a second call harmless and lets ReplaceBrush create new
// brushes afterwards.
void DeleteTrackBrushes() {
    for (Brush** brush : {&ClearedBrush, &SetBrush}) {
        if (*brush != nullptr) {
            DeleteObject(*brush);
            *brush = nullptr;
        }
    }
}
