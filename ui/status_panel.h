#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"
#include "ui/layout.h"

// The status panel ("KMGSTATUS"): the cell under the mouse, zero point, code rise, the view's
// width and range, and the two scroll bars that scroll and zoom the diagram.

intptr_t STATUSWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);

enum class Force { No, Yes };

void PaintStatusPanel(Window* panel);
// Redraws the position fields and the track states that changed since they were last drawn.
void UpdatePositionFields(Window* panel, Force force);
void ShowViewFields(Window* panel);
void UpdateScrollBars();
void PlaceScrollBars(Window* panel);

// The last position reported (65535: none yet) and what the fields show; for tests.
uint16_t ReportedPosition();
// Back to the state of a new run: no position reported, nothing shown.
void ResetStatusPanel();

// What each box of the panel needs: its labels and the widest values a program can bring, in
// the panel's fonts. The main window's minimum width follows from them.
std::vector<StatusLine> StatusPanelLines(Window* panel);
