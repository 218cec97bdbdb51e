#pragma once

#include "tools/kmrtool/command_line.h"

// "kmrtool export FILE -o AREAS.csv" writes the cam table of a program file as CSV; "kmrtool
// import AREAS.csv -o FILE (--base FILE | --positions N --tracks T)" builds a program file from
// such a table. A table or a file that is refused ends with 1 and nothing written.
void AddCsvCommands(CLI::App& kmrtool, int& status);
