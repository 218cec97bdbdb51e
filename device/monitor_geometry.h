#pragma once

#include <cstdint>
#include <string>

#include "model/program.h"

// The position monitor's geometry as pure functions: the logical space over the client area,
// the dial's angles, the display index of a position, the panels and the texts.

struct MonitorSpace {
    bool drawable = false;  // false for a client area without height (minimized)
    int X = 0;              // logical width; the height is always 2000
    int u = 0;              // lamp unit
};
// X = w / h × 2000, truncated; u = (X − 2000) / 177, and 0 when the window is too narrow for the
// lamp area (X below 2000), where the unsigned arithmetic would throw the lamps far off.
MonitorSpace MonitorSpaceOf(int width, int height);

struct LogicalPoint {
    int x = 0, y = 0;
};
// The point at radius r for dial position q (0 at the top, clockwise), coordinates truncated.
LogicalPoint DialPoint(int radius, int q);
double DialAngle(int q);

// The index of TrackTable that the lamps and the position text show for device position p.
uint16_t DisplayIndex(uint16_t p, uint16_t zeroPoint, char codeRise);

struct LogicalRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
LogicalRect LampPanelRect(int s, int u);
LogicalRect LampRect(int s, int u);

// "%d    -    %.2f°" with d + 1 and its angle; a revolution of no positions shows 0.00°.
std::string MonitorPositionText(uint16_t d, uint16_t positionCount);

// The dial angles of one run f..l of a track, in the order a1 (start), a2 (end).
struct RunAngles {
    int q1, q2;  // dial positions of a1 and a2
};
RunAngles RunDialPositions(int first, int last, uint16_t zeroPoint, char codeRise);
