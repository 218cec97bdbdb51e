// The grid map of any record (a program read back from a device is not checked like a file):
// it stays inside its tables, every index of it is written, its steps never run backwards, and
// the step searches give what the map says.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "check.h"
#include "model/grid.h"
#include "model/program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    InitialiseProgram();
    Program.PositionCount = input.ConsumeIntegral<uint16_t>();
    Program.GridSize = input.ConsumeIntegral<uint16_t>();
    GridMap.fill(0);
    RebuildGridMap();

    const std::size_t length = std::min<std::size_t>(2u * Program.PositionCount, GridMapSize);
    for (std::size_t i = 0; i < length; ++i) {
        FUZZ_CHECK(GridMap[i] >= 1);
        FUZZ_CHECK(i == 0 || GridMap[i - 1] <= GridMap[i]);
        FUZZ_CHECK(i == 0 || GridStartTable[i - 1] <= GridStartTable[i]);
    }
    if (length == 0) {
        return 0;
    }
    const std::size_t searched = std::min<std::size_t>(Program.PositionCount, GridMapSize - 1);
    while (input.remaining_bytes() > 0) {
        const auto step = input.ConsumeIntegral<uint16_t>();
        const auto* found = std::find(GridMap.begin(), GridMap.begin() + searched + 1, step);
        const uint16_t first = FirstPositionOfStep(step);
        FUZZ_CHECK(found == GridMap.begin() + searched + 1 ? first == step
                                                           : first == found - GridMap.begin() + 1);
        const auto* after = std::find_if(GridMap.begin(), GridMap.begin() + searched + 1,
                                         [step](uint16_t s) { return s > step; });
        const uint16_t last = LastPositionOfStep(step);
        FUZZ_CHECK(after == GridMap.begin() + searched + 1 ? last == step
                                                           : last == after - GridMap.begin());
    }
    return 0;
}
