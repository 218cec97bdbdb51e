#pragma once

#include "platform/device_context.h"

// A light grey box outlined in white whose top and left edges are drawn again in grey, so that
// it looks sunken; in the logical units of whatever mapping the caller has set. Shared by the
// info, dial and status windows and the position monitor.
void DrawSunkenFrame(DeviceContext* dc, int left, int top, int right, int bottom);
