#pragma once

#include <cstdint>

#include "platform/window.h"

// The info strip ("KMGINFO") and the dial ("KMGKREIS") that shows which part of the revolution
// the diagram's view holds.

intptr_t INFOWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t KREISWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);

// The dial without its frame, through a context of its own.
void DrawDial(Window* dial);

// The ends of the wedge on the circle of radius 50 around (0, 0), y pointing down: the end of
// the view (where the arc starts) and its first position.
struct DialPoints {
    int endX, endY, startX, startY;

    friend bool operator==(const DialPoints&, const DialPoints&) = default;
};
DialPoints WedgePoints(uint16_t first, uint16_t count, uint16_t positionCount);
