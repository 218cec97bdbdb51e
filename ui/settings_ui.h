#pragma once

#include "platform/device_context.h"
#include "platform/window.h"

// The user-interface side of the settings: the track colours' brushes and commands, the
// opening of the serial port with its message (the "Data transmission" dialog is among the
// shell's dialogs) and the windows' places.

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

// The message that the port cannot be opened (885 with the device and the reason), owned by
// owner.
void TellPortFailure(Window* owner);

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
