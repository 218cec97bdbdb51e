#pragma once

#include <array>
#include <cstdint>

#include "model/program.h"

// The grid map over two revolutions: which grid step (from 1) each position index falls in, and
// where (in float positions) that step starts. Derived from PositionCount and GridSize.
inline constexpr std::size_t GridMapSize = 2 * MaxPositions;
// The finest grid: one step per position of the largest table.
inline constexpr uint16_t MaxGridSize = 4096;

extern float GridRatio;  // positions per grid step
extern std::array<uint16_t, GridMapSize> GridMap;
extern std::array<float, GridMapSize> GridStartTable;

void RebuildGridMap();

// The unit of the numbers the editing dialogs show and take (their checkbox 1033).
enum class Units : uint8_t { Positions, GridSteps };

// Rounds a float position to a whole one; halves round down, negatives truncate toward zero.
int16_t RoundToPosition(float x);
// The same rule in 32 bits, for sums and indexes that can pass 16 bits.
int32_t RoundToIndex(float x);

// First position (from 1) of grid step g, or g itself when no position carries that step.
uint16_t FirstPositionOfStep(uint16_t g);
// Last position (from 1) of grid step h, or h itself when there is none after it.
uint16_t LastPositionOfStep(uint16_t h);
