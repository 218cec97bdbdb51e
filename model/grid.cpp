#include "model/grid.h"

#include <algorithm>
#include <cstdint>

float GridRatio = 1.0f;
std::array<uint16_t, GridMapSize> GridMap{};
std::array<float, GridMapSize> GridStartTable{};

int32_t RoundToIndex(float x) {
    const auto whole = static_cast<int32_t>(x);
    return x - static_cast<float>(whole) > 0.5f ? whole + 1 : whole;
}

int16_t RoundToPosition(float x) {
    return static_cast<int16_t>(RoundToIndex(x));
}

namespace {

// The indexes that the map holds for the current record.
std::size_t MapLength() {
    return std::min(2 * static_cast<std::size_t>(Program.PositionCount), GridMapSize);
}

// The searches look at indexes 0 to PositionCount, but never past the map.
std::size_t LastSearchedIndex() {
    return std::min(static_cast<std::size_t>(Program.PositionCount), GridMapSize - 1);
}

}  // namespace

void RebuildGridMap() {
    // Loading refuses counts outside the table; the bounds here keep the map defined and its
    // steps non-decreasing whatever the record holds (a read-back from the device, say).
    const std::size_t length = MapLength();
    const uint16_t gridSize = Program.GridSize == 0 ? 1 : Program.GridSize;
    GridRatio = static_cast<float>(Program.PositionCount) / static_cast<float>(gridSize);
    // The running sum stays a 32-bit float on purpose: its rounding errors shape the steps.
    float start = 0.0f;
    uint32_t step = 0;
    std::size_t i = 0;
    while (static_cast<std::size_t>(start) < length) {
        ++step;
        const float end = start + GridRatio;
        // A record from outside can carry a sum past 16 bits.
        const int32_t endIndex = RoundToIndex(end);
        // Steps beyond 16 bits (a grid far finer than 4096) stay at the largest number rather
        // than wrap round and run backwards.
        const auto mapped = static_cast<uint16_t>(std::min<uint32_t>(step, UINT16_MAX));
        while (static_cast<int32_t>(i) < endIndex) {
            GridStartTable[i] = start;
            GridMap[i] = mapped;
            if (++i == length) {
                return;
            }
        }
        start = end;
    }
}

uint16_t FirstPositionOfStep(uint16_t g) {
    for (std::size_t i = 0; i <= LastSearchedIndex(); ++i) {
        if (GridMap[i] == g) {
            return static_cast<uint16_t>(i + 1);
        }
    }
    return g;
}

uint16_t LastPositionOfStep(uint16_t h) {
    for (std::size_t i = 0; i <= LastSearchedIndex(); ++i) {
        if (GridMap[i] > h) {
            return static_cast<uint16_t>(i);
        }
    }
    return h;
}
