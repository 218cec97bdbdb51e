#pragma once

#include <cstdint>

#include "platform/window.h"
#include "ui/diagram_geometry.h"
#include "ui/edit_info.h"

// Mouse editing in the track diagram: set and clear areas by dragging over tracks, choose the
// view by dragging in the ruler strip, with rubber band, auto-scroll and the info line.

inline constexpr int SetCursorId = 106;
inline constexpr int ClearCursorId = 107;
inline constexpr int ViewCursorId = 108;

// The diagram's WM_CREATE and WM_DESTROY (the drag cursors) and its mouse messages.
intptr_t OnDiagramCreate();
intptr_t OnDiagramDestroy();
intptr_t OnDiagramMouse(Window* window, unsigned message, uint16_t x, uint16_t y);

enum class Band { Fresh, Shown };
// Inverts the band of the cells a and b, first erasing the one drawn before unless fresh.
void DrawRubberBand(Window* window, Cell a, Cell b, Band band);
// The info line for the cell under the mouse, by the drag that runs.
void ShowEditInfo(Cell anchor, Cell current, EditModeValue mode);

// What tests and the benchmark look at.
EditModeValue CurrentEditMode();
Cell CurrentDragAnchor();
// Back to the idle state of a new window (mode, click, anchor, band, info line).
void ResetMouseEditing();
