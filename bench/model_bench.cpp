// What the editor does on every edit, load and save must stay far below what a user notices.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "files/program_file.h"
#include "model/areas.h"
#include "model/grid.h"
#include "model/program.h"

namespace {

// The word changes every 7 positions: 0 to 6 get 0x0055, 7 to 13 get 0x00FF, 14 to 20 get 0x0055
// again. Bits 1, 3, 5 and 7 therefore switch at each stripe, while bits 0, 2, 4 and 6 stay set
// throughout.
void FillWithStripes() {
    InitialiseProgram();
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        Program.TrackTable[i] = static_cast<PositionWord>((i / 7) % 2 ? 0x00FF : 0x0055);
    }
}

void BM_RebuildGridMap(benchmark::State& state) {
    InitialiseProgram();
    // Set after InitialiseProgram, so that the benchmark's argument is the size in force when the
    // loop starts.
    Program.GridSize = static_cast<uint16_t>(state.range(0));
    for (auto _ : state) {
        RebuildGridMap();
        benchmark::DoNotOptimize(GridMap.data());
    }
}
BENCHMARK(BM_RebuildGridMap)->Arg(360)->Arg(1000)->Arg(4096);

void BM_ListAreasOfBusyTrack(benchmark::State& state) {
    FillWithStripes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ListAreas(4));
    }
}
BENCHMARK(BM_ListAreasOfBusyTrack);

void BM_UndoSnapshotAndExchange(benchmark::State& state) {
    FillWithStripes();
    for (auto _ : state) {
        TakeUndoSnapshot();
        Undo();
        // Makes the compiler treat the stores to global memory as observed, so it cannot drop
        // them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UndoSnapshotAndExchange);

void BM_SaveAndLoad(benchmark::State& state) {
    FillWithStripes();
    const std::string path =
        (std::filesystem::temp_directory_path() / "kmr-bench-program.KMZ").string();
    for (auto _ : state) {
        // A failed save skips the load, so an older file is not read in its place.
        if (SaveProgramFile(path) != SaveResult::Saved ||
            LoadProgramFile(path) != LoadResult::Loaded) {
            state.SkipWithError("save or load failed");
            break;
        }
    }
    // Reached after a failure too, since the loop ends with break.
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveAndLoad);

}  // namespace
