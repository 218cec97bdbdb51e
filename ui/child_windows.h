#pragma once

#include "platform/window.h"

// The window classes of the editor and the creation and destruction of its windows.

inline constexpr int FirstScrollBarId = 1235;   // first visible position
inline constexpr int WidthScrollBarId = 1236;   // number of visible positions
inline constexpr int TrackButtonBaseId = 1236;  // track t has the button 1236 + t
inline constexpr int AllTracksButtonId = 1263;

// In the order the classes are registered; the monitor's class goes last at the teardown.
void RegisterWindowClasses();
void UnregisterMainWindowClasses();  // all but "KMRMONITOR"
void UnregisterMonitorClass();

// The main window at its first place and size; nullptr when it cannot be created.
Window* CreateMainWindow();
// The child windows of the main window, then the hidden position monitor.
void CreateChildWindows(Window* main);

// The main window's children, then the main window; windows already gone are skipped.
void DestroyMainWindows();
void DestroyMonitorWindow();
