#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/program.h"

// What the track diagram and its mouse editing compute without drawing: the ruler's steps, the
// cell under the mouse, the grid-line density rule and the grid map read at any index.

// Tick step of the ruler from q = shown positions ÷ (client height ÷ 2).
uint16_t RulerTickStep(uint32_t q);
// Number step of the ruler from the number of positions shown.
uint16_t RulerNumberStep(uint32_t shown);
// Length of the tick at number v, in tenths of the ruler's height.
int RulerTickLength(uint32_t v);
// The number the ruler shows at index i: N itself is N, the indexes above it count from 1 again.
uint32_t RulerNumber(uint32_t i, uint16_t positionCount);

// The indexes from ... to at which the ruler writes its numbers: those whose number is a multiple
// of the number step, each number ending at its index. A number that would reach left of from,
// or come closer than gap to the number before it, is left out. width gives a number's width,
// gap and width in positions.
std::vector<uint32_t> RulerNumberIndexes(uint32_t from, uint32_t to, uint16_t positionCount,
                                         const std::function<int(uint32_t number)>& width, int gap);

// The first position of a view of count positions scrolled as far right as it goes: the view
// ends with the second revolution, or starts at 0 when it is wider than both revolutions (a
// program of fewer than 5 positions with the minimum view of 10), so that first stays below 2 N.
uint16_t LastViewFirst(uint16_t count, uint16_t positionCount);

// The rows the diagram draws: the program's tracks, at most the 16 bits of a position word.
uint16_t DiagramTrackCount(uint16_t trackCount);

// A position index (from 0, possibly in the second revolution) and a row (0 the ruler strip,
// 1 ... TrackCount the tracks; −1 the ruler strip during a drag).
struct Cell {
    int16_t position = 0;
    int16_t row = 0;

    friend bool operator==(const Cell&, const Cell&) = default;
};

// The cell under client point (x, y), both read as unsigned 16-bit numbers, in a client area of
// width × height pixels. A point left of or above the client area gives a position or row past
// the view; the callers' edge rules replace it. Values beyond 16 bits stop at the largest one.
Cell CellUnderMouse(uint16_t x, uint16_t y, int width, int height, ViewRangeValue view,
                    uint16_t trackCount);

// Whether grid lines are drawn: ShowGrid on and fewer grid steps in view than half the pixels of
// the client width, so that no two lines lie closer than two pixels.
bool GridLinesShown(uint8_t showGrid, uint16_t count, float gridRatio, int clientWidth);

// The start (in float positions) of the grid step that holds index i, for any i: indexes of a
// third revolution and beyond repeat the second one, N positions further on.
float GridStepStart(uint32_t index);
// The first index of the grid step that holds index i, and the first index after it; both by
// RoundToPosition's rule, without its 16-bit limit.
int32_t GridStepFirst(uint32_t index);
int32_t GridStepEnd(uint32_t index);
