#pragma once

#include <QImage>

#include "platform/window.h"

class QWidget;

// A window's client area as the screen shows it, for whoever takes pictures of the editor's
// windows: kmrtool's drawings and reports, the benchmarks and the tests.

// The client area with the child windows in it (no menu bar or frame); a null image for a
// window that is gone.
QImage GrabClientArea(Window* window);
// The Qt widget of the client area, whose paints the picture shows; null for a window that is
// gone.
QWidget* ClientWidget(Window* window);
