#pragma once

#include "platform/window.h"

// What the main window does after a program was read back from the controller: the grid map
// rebuilt, the windows redrawn and laid out, and the title naming the current file's full path.
void AfterReadBack(Window* main);
