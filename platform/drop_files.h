#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

// Files dropped from the desktop. A window that accepts them gets WM_DROPFILES, posted, with the
// drop in the word parameter; the procedure reads the names and then releases the drop.

inline constexpr unsigned WM_DROPFILES = 0x0233;

void DragAcceptFiles(Window* window, int accept);
int DragQueryFileCount(uintptr_t drop);
// The full path of the file at index, in the system's bytes; empty for an index outside the drop.
std::string DragQueryFile(uintptr_t drop, int index);
void DragFinish(uintptr_t drop);
