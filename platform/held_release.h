#pragma once

#include "platform/window.h"

// One pass of a wait that keeps a dialog alive: Qt's pending events are handled and the posted
// messages dispatched, except that a release of the left button over a control of the dialog
// (at any depth) is held back. That release reaches no one, so a pressed button shows released
// again without sending its command; 1 is returned then, else 0.
int HandleEventsHoldingControlRelease(Window* dialog);
