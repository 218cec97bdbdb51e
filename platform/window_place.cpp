#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/internal.h"
#include "platform/window.h"

namespace {

bool TopLevel(Window* window) {
    return window != nullptr && !window->destroyed && window->frame != nullptr &&
           window->frame->isWindow();
}

}  // namespace

int GetWindowPlacement(Window* window, WindowPlacement* placement) {
    if (!TopLevel(window) || placement == nullptr) {
        return 0;
    }
    QWidget* frame = window->frame;
    const QRect normal =
        frame->normalGeometry().isValid() ? frame->normalGeometry() : frame->geometry();
    placement->normalPosition = RectOf(normal);
    placement->showCommand = frame->isMaximized()   ? SW_SHOWMAXIMIZED
                             : frame->isMinimized() ? SW_SHOWMINIMIZED
                                                    : SW_SHOWNORMAL;
    return 1;
}

int SetWindowPlacement(Window* window, const WindowPlacement* placement) {
    if (!TopLevel(window) || placement == nullptr) {
        return 0;
    }
    QWidget* frame = window->frame;
    const Rect& r = placement->normalPosition;
    frame->setWindowState(Qt::WindowNoState);
    frame->setGeometry(r.left, r.top, std::max(r.right - r.left, 0), std::max(r.bottom - r.top, 0));
    if (placement->showCommand == SW_SHOWMAXIMIZED) {
        // Shown at once when visible, else when it is next shown.
        frame->setWindowState(Qt::WindowMaximized);
    }
    return 1;
}

std::vector<Rect> GetScreenWorkAreas() {
    std::vector<Rect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(RectOf(screen->availableGeometry()));
    }
    return areas;
}

int SetMinimumClientSize(Window* window, int width, int height) {
    if (!TopLevel(window) || window->widget == nullptr) {
        return 0;
    }
    window->widget->setMinimumSize(std::max(width, 0), std::max(height, 0));
    // The frame's own minimum follows from its layout (menu bar and client) at once, so that a
    // window smaller than that grows now rather than at the next event.
    if (QLayout* layout = window->frame->layout()) {
        layout->activate();
    }
    return 1;
}
