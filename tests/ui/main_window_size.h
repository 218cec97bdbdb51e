#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "platform/window.h"
#include "ui/shell.h"
#include "ui/windows.h"

// Handles what is posted; true when the quit message came up among it.
inline bool QuitAfterPosted() {
    bool quit = false;
    Msg msg;
    while (PeekMessage(&msg) != 0) {
        if (msg.message == WM_QUIT) {
            quit = true;
        } else {
            DispatchMessage(&msg);
        }
    }
    return quit;
}

// Runs the editor's main loop until done() holds, looking after every pass through Qt's events,
// or for at most the given time; then handles what is left posted.
inline void RunEditorUntil(const std::function<bool()>& done, int milliseconds) {
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done()) {
            look.stop();
            PostQuitMessage(0);
        }
    });
    look.start(0);
    QTimer::singleShot(milliseconds, [] { PostQuitMessage(0); });
    RunEditor();
    QuitAfterPosted();
}

// Sets the main window's client area to width x height: the frame around it (menu bar,
// borders) is measured after a first try.
inline void SetMainClientSize(int width, int height) {
    int outerWidth = width, outerHeight = height;
    for (int attempt = 0; attempt < 2; ++attempt) {
        MoveWindow(MainWindow, 0, 0, outerWidth, outerHeight, 1);
        QuitAfterPosted();
        Rect client;
        GetClientRect(MainWindow, &client);
        outerWidth += width - client.right;
        outerHeight += height - client.bottom;
    }
}
