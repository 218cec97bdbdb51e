#pragma once

#include <string>

#include "model/program.h"

// The limits a program from outside (a file, the controller) must keep for the record to hold
// it: PositionCount 1 to 4096, TrackCount 1 to 16, GridSize 1 to 4096. A ZeroPoint at or beyond
// PositionCount names the same place on the shaft as its remainder, so it is reduced, not
// refused: a program the controller holds then always reads back.
struct ProgramLimits {
    std::string refusal;  // the field out of range and its range; empty when the record is usable
    std::string note;     // what was changed to keep the record usable; empty when nothing was
    bool ok() const { return refusal.empty(); }
};

// Empty when positionCount lies in 1 to 4096, else the refusal that names it.
std::string PositionCountRefusal(uint16_t positionCount);

// Checks record; on success reduces its ZeroPoint modulo PositionCount. A refused record is left
// as it was.
ProgramLimits ApplyProgramLimits(ProgramRecord& record);
