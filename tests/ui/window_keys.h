#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/test_hooks.h"
#include "platform/window.h"

// Keys to a top-level window as the window system delivers them.

// The Qt window a top-level window of the platform lives in: events sent to it travel the way
// a user's keys and clicks do (shortcuts, focus, modal blocking).
inline QWindow* QtWindowOf(Window* window) {
    QWidget* frame = FrameWidget(window);
    return frame != nullptr ? frame->window()->windowHandle() : nullptr;
}

// Activation travels through the window system's queue.
inline bool Activate(QWindow* window) {
    window->requestActivate();
    return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window; }, 1000);
}

// A key as the window system delivers it; handled before this returns.
inline void PressOn(QWindow* window, Qt::Key key,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window, key, modifiers);
    QApplication::processEvents();
}
