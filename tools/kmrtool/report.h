#pragma once

#include "tools/kmrtool/command_line.h"

// kmrtool report FILE -o OUT.pdf: a printable report of a program file on A4 pages: its header
// fields, the editor's track diagram of the whole revolution and a table of every track's areas,
// with the file's name, its modification time and the page number on each page. Status 0 done,
// 1 the file could not be loaded or the report not written, 2 bad arguments.
void AddReportCommand(CLI::App& kmrtool, int& status);
