#pragma once

#include "platform/window.h"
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
