#pragma once

#include "platform/device_context.h"
#include "platform/window.h"

// The user-interface side of the settings: the track colours' brushes and commands, the
// "Data transmission" dialog and the opening of the serial port with its message.

extern Brush* SetBrush;      // set tracks
extern Brush* ClearedBrush;  // cleared tracks

// Start-up: colours (brushes created), port choice, monitor flags, then the port is opened;
// when it cannot be, the user is told (message 885 with the device and the reason) and the
// "Data transmission" dialog follows.
void ReadSettings();

// Commands 111 and 112; the diagram and the status panel are redrawn whatever the answer.
void ChooseTrackColour(int command);

// Command 1401: the dialog, then the port re-opened when the choice changed, and the choice
// written to the settings.
void DataTransmissionCommand();
intptr_t DUEDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// The main window and the position monitor open where they were last closed: their places are
// read before they are shown (a missing place, or one off every screen or absurd, leaves the
// first place) and written at the teardown, before they are destroyed.
void RestoreWindowPlaces();
void SaveWindowPlaces();

// The teardown's part: the brushes deleted.
void DeleteTrackBrushes();
