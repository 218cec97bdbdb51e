#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/program.h"

// The status panel's value texts and its scroll bars' arithmetic, without any window.

inline constexpr uint16_t NoPosition = 65535;  // no position reported yet

// "%d - %.2f°" of position index p (from 0) and its angle; "--" for NoPosition.
std::string AbsolutePositionText(uint16_t p);
// The grid step of p with the angle of the step's start; "--" for NoPosition.
std::string GridPositionText(uint16_t p);
// A blank before every group of four tracks, then '1' or '0' per track, track 1 first.
std::string TrackStatesText(uint16_t p);
// The track numbers over those states, in the same groups, one digit per track (the last one
// from track 10 on): " 1234 5678" for 8 tracks, " 1234 5678 9012 3456" for 16.
std::string TrackNumbersText(uint16_t trackCount);
std::string ZeroPointText();
std::string CodeRiseText();
std::string WidthText();
// "first - last" counted from 1, the last one in the second revolution counted from 1 again.
std::string RangeText();

// The view after a scroll code of the bar of the first position (1235) or of the width (1236);
// nullopt for a code the bar does not handle.
std::optional<uint16_t> ScrolledFirst(uintptr_t code, uint16_t thumb, ViewRangeValue view,
                                      uint16_t positionCount);
std::optional<uint16_t> ScrolledCount(uintptr_t code, uint16_t thumb, ViewRangeValue view,
                                      uint16_t positionCount);
