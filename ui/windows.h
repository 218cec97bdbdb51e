#pragma once

#include "platform/window.h"

// The editor's windows, created at start-up and alive for the whole run.
extern Window* MainWindow;
extern Window* DiagramWindow;    // "KMGWIN", the track diagram
extern Window* StatusWindow;     // "KMGStatus", the status panel
extern Window* ButtonBarWindow;  // "KMGBUTTON", the track button bar
extern Window* InfoWindow;       // "KMGInfo"
extern Window* DialWindow;       // "KMGKreis"
extern Window* MonitorWindow;    // "KMRMONITOR", the position monitor

// Invalidates the whole client area without erasing and updates the window at once.
void RedrawWindow(Window* window);

// Places the child windows in the main window's client area.
void LayoutMainWindow(Window* main);
