#pragma once

#include "platform/window.h"

enum class ReadOutcome { Read, Failed };

// What the main window does after a program was read back from the controller: the grid map
// rebuilt, the windows redrawn and laid out, and, after a read that took the controller's
// program, the title naming the current file's full path.
void AfterReadBack(Window* main, ReadOutcome outcome);
