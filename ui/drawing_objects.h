#pragma once

#include "platform/device_context.h"

// The drawing objects several windows share, made at start-up and deleted at the teardown.

extern Font* LabelFont;         // status panel and info window
extern Font* SmallFont;         // track diagram
extern Brush* RulerBrush;       // ruler of the track diagram
extern Brush* MonitorRedBrush;  // position monitor
extern Brush* MonitorGreyBrush;

void CreateSharedDrawingObjects();  // fonts and the ruler brush
void DeleteSharedDrawingObjects();
void CreateMonitorBrushes();
void DeleteMonitorBrushes();
