#pragma once

#include <string>

// Descriptions of the program in memory (FileHeader, ViewRange, Program) for the command line.

// Every field of the header and the record as one JSON object, the tracks with their areas.
std::string ProgramInfoJson();

// The areas of every track that has any, one line per area with the angles of its edges.
std::string ProgramAreasTable();
