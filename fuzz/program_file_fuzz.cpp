// Any bytes as a program file of this build's variant: a refused load changes nothing in
// memory; a load keeps to the model's limits, leaves the undo copy, the device image and the
// file name alone, and a save of what it loaded loads back to the same program.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "check.h"
#include "files/program_file.h"
#include "model/grid.h"
#include "model/program.h"
#include "tests/files/known_memory.h"

namespace {

// Start-up defaults with every field moved off them, so that a load that touches one shows.
void SetKnownMemory() {
    InitialiseProgram();
    FillMemoryWithOtherValues();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    SetKnownMemory();
    const Memory before = CurrentMemory();
    if (LoadProgramBytes(std::span<const uint8_t>(data, size)) != LoadResult::Loaded) {
        FUZZ_CHECK(CurrentMemory() == before);
        return 0;
    }
    FUZZ_CHECK(UndoCopy == before.undoCopy);
    FUZZ_CHECK(DeviceImage == before.deviceImage);
    FUZZ_CHECK(CurrentFileName == before.fileName);
    FUZZ_CHECK(ModifiedFlag == before.modified);
    FUZZ_CHECK(Program.PositionCount >= 1 && Program.PositionCount <= MaxPositions);
    FUZZ_CHECK(Program.TrackCount >= 1 && Program.TrackCount <= MaxTracks);
    FUZZ_CHECK(Program.GridSize >= 1 && Program.GridSize <= MaxGridSize);
    if (Program.TrackCount == 8) {
        for (const PositionWord word : Program.TrackTable) {
            FUZZ_CHECK((word & 0xFF00) == 0);
        }
    }
    RebuildGridMap();  // what the editor does with every loaded program

    const std::vector<uint8_t> saved = ProgramFileBytes();
    FUZZ_CHECK(!saved.empty());
    const Memory written = CurrentMemory();
    SetKnownMemory();
    FUZZ_CHECK(LoadProgramBytes(saved) == LoadResult::Loaded);
    FUZZ_CHECK(Program == written.record);
    FUZZ_CHECK(ViewRange == written.viewRange);
    FUZZ_CHECK(FileHeader == written.header);
    FUZZ_CHECK(ProgramFileBytes() == saved);
    return 0;
}
