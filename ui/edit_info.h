#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/program.h"
#include "ui/diagram_geometry.h"

// The mouse editing's arithmetic and texts, without any window.

enum EditModeValue : uint8_t { ModeIdle = 1, ModeSet = 2, ModeClear = 3, ModeView = 4 };

// The info line of a running drag: "Set track 1-3   Position12-40" and the like.
std::string DragInfoText(Cell anchor, Cell current, EditModeValue mode);
// The info line over track r (1 to 16): "Track 3:  B3"; nullopt for any other row.
std::optional<std::string> TrackInfoText(int row);

// The view a drag in the ruler strip from position a to e (ordered) chooses.
ViewRangeValue ViewFromDrag(int a, int e, uint16_t positionCount);

// The bits of the tracks top ... bottom (top below 1 counts as 1).
PositionWord TrackMask(int top, int bottom);

// The indexes a set or clear from position a to e writes: whole grid steps, end excluded; the
// entry of index i is i modulo N.
struct IndexSpan {
    int32_t from = 0, to = 0;

    friend bool operator==(const IndexSpan&, const IndexSpan&) = default;
};
IndexSpan GridStepSpan(int a, int e);
