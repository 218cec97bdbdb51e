#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How the copy, move, invert and repeat dialogs read their fields, and what their spin arrows
// write back into them.

inline constexpr std::size_t CopyTrackFieldLength = 4;    // copy: source and target track
inline constexpr std::size_t InvertTrackFieldLength = 2;  // invert: the track, read on OK
inline constexpr std::size_t SpinTrackFieldLength = 4;    // copy and invert track under an arrow
inline constexpr std::size_t MoveFieldLength = 5;         // move: track and shift

// A track number: the standard decimal conversion, cut to its low 8 bits (260 reads as 4).
uint8_t TrackFieldValue(std::string_view text, std::size_t maxChars);

// The standard decimal conversion taken as a signed 16-bit number.
int16_t SignedFieldValue(std::string_view text, std::size_t maxChars);

enum class SpinDirection : uint8_t { Up, Down };

// A track field of the copy or invert dialog under its arrows, kept within 1..16.
uint8_t SpinTrack(uint8_t track, SpinDirection direction);
// The track field of the move dialog.
int16_t SpinMoveTrack(int16_t track, SpinDirection direction);
// The shift field of the move dialog, kept within -(PositionCount - 1)..PositionCount - 1.
int16_t SpinMoveShift(int16_t shift, SpinDirection direction);

// The hint beside the grid checkbox: the grid steps a revolution has.
std::string GridRangeText(uint16_t gridSize);
