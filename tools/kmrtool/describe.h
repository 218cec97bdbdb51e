#pragma once

#include <string>

#include "model/areas.h"
#include "tools/kmrtool/command_line.h"

// Descriptions of the program in memory (FileHeader, ViewRange, Program) for the command line.

// Every field of the header and the record as one JSON object, the tracks with their areas.
std::string ProgramInfoJson();

// The areas of every track that has any, one line per area with the angles of its edges.
std::string ProgramAreasTable();

// The program as lines of text that change only where the program does: the header's and the
// record's fields one a line, then per track its description and its cams (an area across the
// end of the revolution is one cam), each line naming its track, so that a diff of two programs
// shows each changed cam as one changed line.
std::string ProgramTextForm();

// The angle, in degrees, of the edge before position index i (0 at the start of the revolution).
double EdgeAngle(unsigned i);

// One area's line of that table: its first and last position and the angles of its edges in a
// revolution of positionCount positions, with its newline.
std::string AreaLineWithDegrees(ActiveArea area, uint16_t positionCount);

// "kmrtool info FILE", "kmrtool areas FILE" and "kmrtool text FILE".
void AddDescribeCommands(CLI::App& kmrtool, int& status);
