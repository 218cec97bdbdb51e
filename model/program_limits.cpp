#include "model/program_limits.h"

#include <string_view>

#include "model/grid.h"

namespace {

std::string OutOfRange(std::string_view what, unsigned value, unsigned largest) {
    return "The " + std::string(what) + " " + std::to_string(value) + " lies outside 1 to " +
           std::to_string(largest) + ".";
}

// The grid map counts its steps in 16 bits and the dialogs offer at most one step per position
// of the largest table, so a grid above 4096 steps has no meaning here.
std::string Refusal(const ProgramRecord& record) {
    if (std::string refusal = PositionCountRefusal(record.PositionCount); !refusal.empty()) {
        return refusal;
    }
    if (!IsTrackNumber(record.TrackCount)) {
        return OutOfRange("track count", record.TrackCount, MaxTracks);
    }
    if (record.GridSize < 1 || record.GridSize > MaxGridSize) {
        return OutOfRange("grid size", record.GridSize, MaxGridSize);
    }
    return {};
}

}  // namespace

std::string PositionCountRefusal(uint16_t positionCount) {
    if (positionCount >= 1 && positionCount <= MaxPositions) {
        return {};
    }
    return OutOfRange("position count", positionCount, MaxPositions);
}

ProgramLimits ApplyProgramLimits(ProgramRecord& record) {
    ProgramLimits limits{Refusal(record), {}};
    if (!limits.ok() || record.ZeroPoint < record.PositionCount) {
        return limits;
    }
    // Zero points are told counted from 1, as the dialogs show them.
    const auto reduced = static_cast<uint16_t>(record.ZeroPoint % record.PositionCount);
    limits.note = "The zero point " + std::to_string(record.ZeroPoint + 1u) +
                  " lies beyond the position count " + std::to_string(record.PositionCount) +
                  "; it is taken as " + std::to_string(reduced + 1u) +
                  ", the same place on the shaft.";
    record.ZeroPoint = reduced;
    return limits;
}
