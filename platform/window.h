#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/messages.h"

// Windows with window procedures, messages sent and posted, and the message loop.

struct Window;
struct Brush;
struct Menu;
struct CursorData;
using Cursor = const CursorData*;

using WindowProc = intptr_t (*)(Window* window, unsigned message, uintptr_t wParam,
                                intptr_t lParam);

struct Point {
    int x = 0, y = 0;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Msg {
    Window* window = nullptr;
    unsigned message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

struct WindowClass {
    std::string_view name;  // compared without regard to case
    WindowProc proc = nullptr;
    uint32_t style = CS_HREDRAW | CS_VREDRAW;
    Cursor cursor = nullptr;      // nullptr: arrow
    Brush* background = nullptr;  // nullptr: no erasing
    std::string_view icon;        // resource name of the icon; empty: standard icon
    std::string_view menu;        // name of the class menu; empty: none
};

// Classes. Registering a name twice fails (0).
int RegisterClass(const WindowClass& windowClass);
int UnregisterClass(std::string_view name);

// Windows. Besides the registered classes, "BUTTON" (push button) and "SCROLLBAR" are known.
// Sizes are client sizes; WM_CREATE reaches the procedure before CreateWindow returns.
Window* CreateWindow(std::string_view className, std::string_view text, uint32_t style, int x,
                     int y, int width, int height, Window* parent, int id);
int DestroyWindow(Window* window);
int ShowWindow(Window* window, int command);
int IsWindowVisible(Window* window);
int MoveWindow(Window* window, int x, int y, int width, int height, int repaint);
int SetWindowPos(Window* window, int x, int y, int width, int height);
int EnableWindow(Window* window, int enable);
int IsWindowEnabled(Window* window);
void SetWindowText(Window* window, std::string_view text);
// Copies at most size − 1 characters and a terminating zero; returns the number copied.
int GetWindowText(Window* window, char* buffer, int size);
Window* GetParent(Window* window);
int IsChild(Window* parent, Window* window);  // at any depth
int GetDlgCtrlID(Window* window);
Window* GetDlgItem(Window* window, int id);
Window* SetFocus(Window* window);  // returns the window that had the focus
Window* GetFocus();

// A window's 16-bit number, as it travels in the long parameter of WM_COMMAND and WM_HSCROLL.
uint16_t WindowHandle(Window* window);
Window* WindowFromHandle(uint16_t handle);

// Messages. Sending runs the procedure at once; posting queues the message, which is handled
// after the current one, in the order of posting.
intptr_t SendMessage(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);
int PostMessage(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int exitCode);
intptr_t DefWindowProc(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);
// Takes the next posted message without waiting, after handling what Qt has pending.
int PeekMessage(Msg* msg);
intptr_t DispatchMessage(const Msg* msg);
// Runs until the quit message; idle runs whenever nothing is pending. Returns the exit code.
int RunMessageLoop(void (*idle)());

// Geometry, in pixels.
void GetClientRect(Window* window, Rect* rect);
void GetWindowRect(Window* window, Rect* rect);  // outer rectangle in screen coordinates
void ClientToScreen(Window* window, Point* point);
void ScreenToClient(Window* window, Point* point);

// Places of top-level windows on the screen, in pixels, without the window system's border.
// The normal position is where the window shows when neither maximized nor minimized.
struct WindowPlacement {
    int showCommand = SW_SHOWNORMAL;  // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED
    Rect normalPosition;
};
int GetWindowPlacement(Window* window, WindowPlacement* placement);
// Moves the window to its normal position; a maximized one shows maximized again, a hidden one
// takes the state when it is next shown.
int SetWindowPlacement(Window* window, const WindowPlacement* placement);
// The work area of each screen (without task bars and panels).
std::vector<Rect> GetScreenWorkAreas();
// The smallest client area the user can give the window; its menu bar comes on top.
int SetMinimumClientSize(Window* window, int width, int height);

// Painting. An invalid area is painted at the next WM_PAINT; erasing fills it with the class
// background first. UpdateWindow sends WM_PAINT at once when anything is invalid.
void InvalidateRect(Window* window, const Rect* rect, int erase);  // rect nullptr: all
void ValidateRect(Window* window, const Rect* rect);
void UpdateWindow(Window* window);

// Mouse capture and the cursor.
Window* SetCapture(Window* window);
void ReleaseCapture();
Window* GetCapture();
void GetCursorPos(Point* point);  // screen coordinates
void SetCursorPos(int x, int y);

// Timers: WM_TIMER with the timer's id as the word parameter.
int SetTimer(Window* window, int id, unsigned milliseconds);
int KillTimer(Window* window, int id);
