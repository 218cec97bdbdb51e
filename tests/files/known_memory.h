#pragma once

// The editor's memory set off every hand-made or fuzzed program file, and a copy of it, shared by
// the file tests and the program file fuzz target.

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/program_file.h"
#include "model/program.h"

// Memory that differs from every hand-made file, so that a load that touches it shows.
inline void FillMemoryWithOtherValues() {
    for (std::size_t n = 0; n < MaxTracks; ++n) {
        SetSlotText(Program.TrackDescription[n], "Mem");
    }
    Program.PositionCount = 1000;
    Program.TrackCount = 16;
    Program.ZeroPoint = 999;
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        Program.TrackTable[i] = static_cast<uint16_t>(0x5A5A ^ i);
    }
    Program.SpareBytes.fill(0x44);
    Program.GridSize = 100;
    ViewRange = {7, 77};
    FileHeader[50] = 0x99;
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        UndoCopy[i] = static_cast<uint16_t>(0x3C3C ^ i);
    }
    DeviceImage.PositionCount = 777;
    DeviceImage.TrackTable[9] = 0x9999;
    CurrentFileName = "/somewhere/MEMORY.KMZ";
    ModifiedFlag = 1;
}

// What a load writes, and what it must leave alone whatever happens.
struct Memory {
    FileHeaderBytes header;
    ViewRangeValue viewRange;
    ProgramRecord record;
    TrackWords undoCopy;
    ProgramRecord deviceImage;
    std::string fileName;
    uint8_t modified;

    friend bool operator==(const Memory&, const Memory&) = default;
};

inline Memory CurrentMemory() {
    return {FileHeader, ViewRange, Program, UndoCopy, DeviceImage, CurrentFileName, ModifiedFlag};
}
