#pragma once

#include <string>

#include "tools/kmrtool/command_line.h"

// Descriptions of the program in memory (FileHeader, ViewRange, Program) for the command line.

// Every field of the header and the record as one JSON object, the tracks with their areas.
std::string ProgramInfoJson();

// The areas of every track that has any, one line per area with the angles of its edges.
std::string ProgramAreasTable();

// The angle, in degrees, of the edge before position index i (0 at the start of the revolution).
double EdgeAngle(unsigned i);

// "kmrtool info FILE" and "kmrtool areas FILE".
void AddDescribeCommands(CLI::App& kmrtool, int& status);
