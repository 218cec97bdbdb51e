/*
 * Turns the text of the track dialogs into numbers and steps such numbers under the spin arrows.
 * Both readers go through StandardDecimal and differ in the type its result is cut to. The
 * steppers return the new number and store nothing; the shift stepper alone depends on shared
 * state, the PositionCount of the current Program.
 */
#include "model/track_op_fields.h"

#include <cstdio>

#include "model/number_text.h"
#include "model/program.h"

namespace {

// Out-of-range values are first pulled to the nearest bound; only a value inside moves.
int32_t Spin(int32_t value, int32_t low, int32_t high, SpinDirection direction) {
    // With a high bound of 16, a value of 20 gives 16 under either arrow, not 15 or 17.
    if (value > high) {
        return high;
    }
    if (value < low) {
        return low;
    }
    if (direction == SpinDirection::Up) {
        return value < high ? value + 1 : value;
    }
    return value > low ? value - 1 : value;
}

}  // namespace

uint8_t TrackFieldValue(std::string_view text, std::size_t maxChars) {
    return static_cast<uint8_t>(StandardDecimal(text, maxChars));
}

int16_t SignedFieldValue(std::string_view text, std::size_t maxChars) {
    return static_cast<int16_t>(StandardDecimal(text, maxChars));
}

uint8_t SpinTrack(uint8_t track, SpinDirection direction) {
    // A track of 0 stays 0 under the down arrow, but the up arrow lifts it to 1.
    if (track > MaxTracks) {
        return MaxTracks;
    }
    if (direction == SpinDirection::Up) {
        return track < MaxTracks ? static_cast<uint8_t>(track + 1) : track;
    }
    return track > 1 ? static_cast<uint8_t>(track - 1) : track;
}

int16_t SpinMoveTrack(int16_t track, SpinDirection direction) {
    return static_cast<int16_t>(Spin(track, 1, MaxTracks, direction));
}

int16_t SpinMoveShift(int16_t shift, SpinDirection direction) {
    // With 360 positions the bound is 359, so the shift runs from -359 to 359.
    const int32_t bound = int32_t{Program.PositionCount} - 1;
    return static_cast<int16_t>(Spin(shift, -bound, bound, direction));
}

std::string GridRangeText(uint16_t gridSize) {
    char text[16];
    std::snprintf(text, sizeof text, "1...%d", gridSize);
    return text;
}
