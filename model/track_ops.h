#pragma once

#include <cstdint>

#include "model/grid.h"
#include "model/program.h"

// The whole-track operations of the Edit menu: copy, invert, move and repeat. Each one checks
// the entries of its dialog, and either names the entry that failed (the table is untouched) or
// takes the undo snapshot and changes the bits of one track over the first PositionCount words.

enum class CopyTrackResult : uint8_t { Copied, SameTrack, InvalidSource, InvalidTarget };

// Track target := track source, both 1..16. The same track twice changes nothing, not even the
// ModifiedFlag.
CopyTrackResult CopyTrack(uint8_t source, uint8_t target);

enum class InvertTrackResult : uint8_t { Inverted, InvalidTrack };

// The track the invert dialog opens with: SelectedTrack, corrected into 1..16 in the record.
uint8_t CorrectSelectedTrack();

// Turns track 1..16 on where it was off and off where it was on; it becomes the SelectedTrack.
InvertTrackResult InvertTrack(uint8_t track);

enum class MoveTrackResult : uint8_t { Moved, InvalidTrack, InvalidShift };

// Rotates track 1..16 by shift positions (or grid steps), -PositionCount < shift <
// PositionCount, cyclically. On success GridInput takes the entry mode.
MoveTrackResult MoveTrack(uint8_t track, int16_t shift, Units entry);

// The entries of the repeat dialog, positions counted from 1 (or grid steps).
struct RepeatAreaEntries {
    uint16_t track = 0;
    uint16_t first = 0;  // first position of the range
    uint16_t last = 0;   // last position of the range
    uint16_t at = 0;     // position of the first copy
    uint16_t count = 0;  // number of copies
};

// The entry that failed, in the order the entries are tested.
enum class RepeatAreaResult : uint8_t {
    Repeated,
    InvalidTrack,
    InvalidFirst,
    InvalidLast,
    InvalidAt,
    InvalidCount
};

// Copies the range first..last of the track count times in a row from position at on, wrapping
// past the last position, and never over the range's first position. On success GridInput takes
// the entry mode.
RepeatAreaResult RepeatArea(const RepeatAreaEntries& entries, Units entry);
