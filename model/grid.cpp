#include "model/grid.h"

#include <algorithm>

float GridRatio = 1.0f;
std::array<uint16_t, GridMapSize> GridMap{};
std::array<float, GridMapSize> GridStartTable{};

int16_t RoundToPosition(float x) {
    const int whole = static_cast<int>(x);
    const float fraction = x - static_cast<float>(whole);
    return static_cast<int16_t>(fraction > 0.5f ? whole + 1 : whole);
}

void RebuildGridMap() {
    // Loading and reading back refuse counts outside the table; the bounds here only keep the
    // map defined whatever the record holds.
    const std::size_t length =
        std::min(2 * static_cast<std::size_t>(Program.PositionCount), GridMapSize);
    const uint16_t gridSize = Program.GridSize == 0 ? 1 : Program.GridSize;
    GridRatio = static_cast<float>(Program.PositionCount) / static_cast<float>(gridSize);
    // The running sum stays a 32-bit float on purpose: its rounding errors shape the steps.
    float start = 0.0f;
    uint16_t step = 0;
    std::size_t i = 0;
    while (static_cast<std::size_t>(start) < length) {
        ++step;
        const float end = start + GridRatio;
        const int16_t endIndex = RoundToPosition(end);
        while (static_cast<int>(i) < endIndex) {
            GridStartTable[i] = start;
            GridMap[i] = step;
            if (++i == length) {
                return;
            }
        }
        start = end;
    }
}

uint16_t FirstPositionOfStep(uint16_t g) {
    for (std::size_t i = 0; i <= Program.PositionCount; ++i) {
        if (GridMap[i] == g) {
            return static_cast<uint16_t>(i + 1);
        }
    }
    return g;
}

uint16_t LastPositionOfStep(uint16_t h) {
    for (std::size_t i = 0; i <= Program.PositionCount; ++i) {
        if (GridMap[i] > h) {
            return static_cast<uint16_t>(i);
        }
    }
    return h;
}
