#pragma once

#include "tools/kmrtool/command_line.h"

// kmrtool render FILE -o OUT.png [--size WxH] [--view FIRST,COUNT]: the main window's client
// area as the editor shows it with that program loaded, drawn without a display. Status 0 done,
// 1 the file could not be loaded or the picture not written, 2 bad arguments.
void AddRenderCommand(CLI::App& kmrtool, int& status);
