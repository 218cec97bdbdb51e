/*
 * Gives a window's client widget or its picture, or null when Usable rejects the window.
 */
#include "platform/window_picture.h"

#include "platform/internal.h"

QImage GrabClientArea(Window* window) {
    return Usable(window) ? window->widget->grab().toImage() : QImage();
}

QWidget* ClientWidget(Window* window) {
    return Usable(window) ? window->widget.data() : nullptr;
}
