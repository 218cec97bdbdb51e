#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/grid.h"
#include "model/program.h"

// The active areas of one track: maximal runs of positions over which its bit is set. They are
// derived from the track table every time and never stored.

struct ActiveArea {
    uint16_t first = 0;  // positions counted from 1, inclusive
    uint16_t last = 0;

    friend bool operator==(const ActiveArea&, const ActiveArea&) = default;
};

// The indexes (from 0) of area that lie inside the table, as a half-open range; empty when
// first lies above last.
struct IndexRange {
    std::size_t begin;
    std::size_t end;
};
IndexRange TableIndexes(ActiveArea area);

// Characters read from each of the Start and End fields.
inline constexpr std::size_t RangeFieldLength = 4;

// The areas of track (1..16) over the first positionCount words, in ascending order. A run that
// ends at the last position and one that starts at the first are two areas.
std::vector<ActiveArea> ListAreas(unsigned track, const TrackWords& table = Program.TrackTable,
                                  uint16_t positionCount = Program.PositionCount);

// The cams of track as the machine has them: its areas, but a run that ends at the last position
// and one that starts at the first are one cam across the end of the revolution, given as
// {first of the late run, last of the early run} (first above last) and listed last.
std::vector<ActiveArea> ListCams(unsigned track, const TrackWords& table = Program.TrackTable,
                                 uint16_t positionCount = Program.PositionCount);

// The angle, in degrees, of the edge before position index edge: 0 at the start of the
// revolution, 360 after its last position.
double EdgeDegrees(std::size_t edge, uint16_t positionCount);

// Set or clear track's bit from area.first to area.last. A range with first above last changes
// nothing; positions beyond the table are left alone.
void SetArea(unsigned track, ActiveArea area, TrackWords& table = Program.TrackTable);
void ClearArea(unsigned track, ActiveArea area, TrackWords& table = Program.TrackTable);

// The list line of an area, in positions or in the grid steps of its first and last position.
std::string AreaLineText(ActiveArea area, Units units);

// The range typed into Start and End, checked against PositionCount and, for grid steps,
// widened to whole steps. Nothing when the numbers are out of range. A grid range may come
// back with first above last (steps that carry no position); setting or clearing it then
// changes nothing.
std::optional<ActiveArea> ReadRange(std::string_view startText, std::string_view endText,
                                    Units units);

// What selecting an area's line puts into Start and End.
struct RangeFields {
    std::string start;
    std::string end;

    friend bool operator==(const RangeFields&, const RangeFields&) = default;
};
RangeFields AreaSelectionFields(ActiveArea area, Units units);
