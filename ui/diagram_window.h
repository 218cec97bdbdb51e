#pragma once

#include <cstdint>
#include <optional>

#include "platform/window.h"

// The track diagram window ("KMGWIN"): its paint goes to the diagram's drawing, its mouse
// messages to the mouse editing.

intptr_t EDITWINDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);

// The monitor's live shaft (a device position, or none): the marker in the diagram, and the
// status panel's position and track states for it.
void FollowLiveShaft(std::optional<uint16_t> p);
