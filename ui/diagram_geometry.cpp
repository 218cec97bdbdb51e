#include "ui/diagram_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/grid.h"

uint16_t RulerTickStep(uint32_t q) {
    if (q < 2) {
        return 1;
    }
    if (q < 10) {
        return 10;
    }
    if (q < 25) {
        return 25;
    }
    if (q < 50) {
        return 50;
    }
    if (q < 100) {
        return 100;
    }
    // A window only a few pixels high: the table goes on with 1000.
    return 1000;
}

uint16_t RulerNumberStep(uint32_t shown) {
    if (shown < 100) {
        return 10;
    }
    if (shown < 500) {
        return 100;
    }
    if (shown < 1000) {
        return 500;
    }
    return 1000;
}

int RulerTickLength(uint32_t v) {
    // A thousand gets the short tick of fifty, so that it stands out from the hundreds.
    if (v % 1000 == 0) {
        return 5;
    }
    if (v % 500 == 0) {
        return 7;
    }
    if (v % 100 == 0) {
        return 6;
    }
    if (v % 50 == 0) {
        return 5;
    }
    if (v % 10 == 0) {
        return 4;
    }
    return 3;
}

uint32_t RulerNumber(uint32_t i, uint16_t positionCount) {
    if (positionCount == 0 || i <= positionCount) {
        return i;
    }
    // i − N up to 2 N; a view enlarged past the second revolution keeps counting from 1.
    return (i - 1) % positionCount + 1;
}

std::vector<uint32_t> RulerNumberIndexes(uint32_t from, uint32_t to, uint16_t positionCount,
                                         const std::function<int(uint32_t number)>& width,
                                         int gap) {
    const uint16_t step = RulerNumberStep(to >= from ? to - from : 0);
    std::vector<uint32_t> indexes;
    int64_t lastEnd = std::numeric_limits<int64_t>::min() / 2;
    for (uint32_t i = from; i <= to && i >= from; ++i) {
        const uint32_t v = RulerNumber(i, positionCount);
        if (v % step != 0 || i == 0) {
            continue;
        }
        const int64_t left = static_cast<int64_t>(i) - width(v);
        if (left >= static_cast<int64_t>(from) && left - gap >= lastEnd) {
            indexes.push_back(i);
            lastEnd = i;
        }
    }
    return indexes;
}

uint16_t LastViewFirst(uint16_t count, uint16_t positionCount) {
    const int last = 2 * positionCount - count;
    return static_cast<uint16_t>(std::max(last, 0));
}

uint16_t DiagramTrackCount(uint16_t trackCount) {
    return std::min<uint16_t>(trackCount, static_cast<uint16_t>(MaxTracks));
}

namespace {

int16_t ToInt16(double value) {
    if (!(value < std::numeric_limits<int16_t>::max())) {  // also NaN
        return std::numeric_limits<int16_t>::max();
    }
    return static_cast<int16_t>(std::max(value, 0.0));
}

}  // namespace

Cell CellUnderMouse(uint16_t x, uint16_t y, int width, int height, ViewRangeValue view,
                    uint16_t trackCount) {
    // A window of no width or height counts as one pixel, so that nothing divides by zero.
    const double w = std::max(width, 1);
    const double h = std::max(height, 1);
    const double position = std::trunc(view.count / w * x) + view.first;
    const double row = std::trunc((DiagramTrackCount(trackCount) + 1) / h * y);
    return Cell{ToInt16(position), ToInt16(row)};
}

bool GridLinesShown(uint8_t showGrid, uint16_t count, float gridRatio, int clientWidth) {
    if (showGrid == 0) {
        return false;
    }
    // Steps narrower than one position still put at most one line on each position, so their
    // density is that of the positions.
    const int16_t stepWidth = static_cast<int16_t>(std::max(gridRatio, 1.0f));
    const int16_t steps = static_cast<int16_t>(static_cast<int16_t>(count) / stepWidth);
    const int16_t halfWidth = static_cast<int16_t>(static_cast<int16_t>(clientWidth) / 2);
    return steps < halfWidth;
}

float GridStepStart(uint32_t index) {
    const uint32_t n = Program.PositionCount;
    const uint32_t length = std::min<uint32_t>(2 * n, GridMapSize);
    if (n == 0 || length == 0) {
        return 0.0f;
    }
    if (index < length) {
        return GridStartTable[index];
    }
    const uint32_t revolutions = (index - length) / n + 1;
    const uint32_t below = index - revolutions * n;
    return GridStartTable[below] + static_cast<float>(revolutions * n);
}

int32_t GridStepFirst(uint32_t index) {
    return RoundToIndex(GridStepStart(index));
}

int32_t GridStepEnd(uint32_t index) {
    return RoundToIndex(GridStepStart(index) + GridRatio);
}
