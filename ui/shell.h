#pragma once

#include <string>

#include "platform/window.h"

// The application shell: start-up, the message loop and the teardown.

// The help file's name (string 888); help requests name it.
extern std::string HelpFile;

// Start-up up to the message loop; 0 when the main window could not be created.
int StartUp();
// The message loop; returns the quit message's code. While the position monitor is shown its
// idle poll runs whenever no message waits; while it is hidden the loop sleeps until the next
// event arrives.
int RunEditor();
void TearDown();

// The position monitor's idle poll, set by the monitor; nullptr: none. It returns false when
// it wants no call before the next event (its port is gone and it waits for a retry time), so
// that the loop sleeps instead of spinning.
using IdlePoll = bool (*)();
void SetMonitorIdlePoll(IdlePoll poll);

intptr_t MAINWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);
