#pragma once

#include <cstdint>

#include "platform/window.h"

// The track diagram window ("KMGWIN"): its paint goes to the diagram's drawing, its mouse
// messages to the mouse editing.

intptr_t EDITWINDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);
