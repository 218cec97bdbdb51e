#pragma once

#include <string>
#include <string_view>

#include "platform/device_context.h"
#include "platform/window.h"

// The user-interface side of the settings: the track colours' brushes and commands, the
// "Data transmission" dialog and the opening of the serial port with its message.

extern Brush* SetBrush;      // set tracks
extern Brush* ClearedBrush;  // cleared tracks

// Start-up: colours (brushes created), port choice and monitor flags.
void ReadSettings();
// Start-up, once the main window is on the screen: the port is opened; when it cannot be, the
// user is told (message 885 with the device and the reason) and the "Data transmission" dialog
// follows.
void OpenStartupPort();

// Commands 111 and 112; the diagram and the status panel are redrawn whatever the answer.
void ChooseTrackColour(int command);

// Command 1401: the dialog, then the port re-opened when the choice changed, and the choice
// written to the settings. Beside each port's radio button the dialog shows the device the port
// stands for (its key "COM1" ... of the settings); a device changed there is checked with
// CheckPortDevice and written under the key on OK.
void DataTransmissionCommand();
intptr_t DUEDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// Whether a device typed for a port is taken: the built-in controller, a well-formed serial
// device server's address and a device the user may open are; an empty or malformed value is
// refused; a device that is missing or that the user may not open is doubtful, with what to do
// about it (the same diagnosis as "kmrtool ports"), and taken only when the user says so.
enum class DeviceVerdict { Taken, Doubtful, Refused };
struct DeviceCheck {
    DeviceVerdict verdict = DeviceVerdict::Taken;
    std::string why;
};
DeviceCheck CheckPortDevice(std::string_view device);

// The main window and the position monitor open where they were last closed: their places are
// read before they are shown (a missing place, or one off every screen or absurd, leaves the
// first place) and written at the teardown, before they are destroyed.
void RestoreWindowPlaces();
void SaveWindowPlaces();
// The monitor keeps its place beside the main window: where it stands from the main window is
// taken when its place is restored and when it is hidden, and when it is shown after the main
// window moved, it comes up at that place from the main window (if that is on a screen).
void KeepMonitorPlace();
void PlaceMonitorByMainWindow();

// The teardown's part: the brushes deleted.
void DeleteTrackBrushes();
