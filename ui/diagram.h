#pragma once

#include <cstdint>

#include "platform/device_context.h"
#include "platform/window.h"

// The drawing of the track diagram ("KMGWIN"): tracks over positions with the ruler strip on
// top. Its window procedure and the mouse editing both draw through it.

// The full paint, inside a begin-paint / end-paint pair.
void PaintDiagram(Window* window);

// The rows of an area after a mouse edit, through a context of their own.
struct RowArea {
    int16_t start = 0, top = 0, end = 0, bottom = 0;  // only the rows are used
};
void RepaintRows(Window* window, const RowArea& area);

// Ticks and numbers of positions from ... to, between the logical y top and top + height.
void DrawRuler(DeviceContext* dc, uint16_t from, uint16_t to, int top, int height);

// The paint draws each track's row once as one device row copied down its height, so that it
// costs what its pixels cost, however many runs there are. One outlined rectangle per run and
// each grid line on its own is the reference it matches pixel for pixel, kept for the tests
// and the benchmark.
enum class RunDrawing { Rows, OnePerRun };
extern RunDrawing DiagramRunDrawing;

// The diagram's mapping: one unit per position across, 10 units per row down.
void SetUpDiagramMapping(Window* window, DeviceContext* dc);
