#include "model/areas.h"

#include <cstdio>

#include "model/grid.h"
#include "model/number_text.h"

namespace {

// The grid step of position p (from 1); 0 when p lies outside the map.
uint16_t StepOfPosition(uint16_t p) {
    return p >= 1 && p <= GridMapSize ? GridMap[p - 1u] : 0;
}

uint16_t UnitValue(uint16_t position, Units units) {
    return units == Units::GridSteps ? StepOfPosition(position) : position;
}

bool IsValidRange(uint16_t first, uint16_t last) {
    return first != 0 && last != 0 && first <= Program.PositionCount && last >= first &&
           last <= Program.PositionCount;
}

// The typed step range as the positions from the first of its first step to the last of its
// last step; the last step of a revolution always ends at the last position.
ActiveArea StepsToPositions(uint16_t firstStep, uint16_t lastStep) {
    const uint16_t last =
        lastStep == Program.GridSize ? Program.PositionCount : LastPositionOfStep(lastStep);
    return {FirstPositionOfStep(firstStep), last};
}

}  // namespace

IndexRange TableIndexes(ActiveArea area) {
    const std::size_t begin = area.first == 0 ? 0 : area.first - 1u;
    const std::size_t end = area.last < MaxPositions ? area.last : MaxPositions;
    return {begin, end < begin ? begin : end};
}

std::vector<ActiveArea> ListAreas(unsigned track, const TrackWords& table, uint16_t positionCount) {
    std::vector<ActiveArea> areas;
    if (!IsTrackNumber(track)) {
        return areas;
    }
    const std::size_t count = ProgramPositions(positionCount);
    std::size_t i = 0;
    while (i < count) {
        const std::size_t start = i;
        const bool on = TrackIsOn(table, start, track);
        while (i < count && TrackIsOn(table, i, track) == on) {
            ++i;
        }
        if (on) {
            areas.push_back({static_cast<uint16_t>(start + 1), static_cast<uint16_t>(i)});
        }
    }
    return areas;
}

std::vector<ActiveArea> ListCams(unsigned track, const TrackWords& table, uint16_t positionCount) {
    std::vector<ActiveArea> cams = ListAreas(track, table, positionCount);
    const std::size_t count = ProgramPositions(positionCount);
    if (cams.size() >= 2 && cams.front().first == 1 && cams.back().last == count) {
        const ActiveArea across{cams.back().first, cams.front().last};
        cams.erase(cams.begin());
        cams.back() = across;
    }
    return cams;
}

double EdgeDegrees(std::size_t edge, uint16_t positionCount) {
    return 360.0 * static_cast<double>(edge) / positionCount;
}

void SetArea(unsigned track, ActiveArea area, TrackWords& table) {
    if (!IsTrackNumber(track)) {
        return;
    }
    const IndexRange indexes = TableIndexes(area);
    for (std::size_t i = indexes.begin; i < indexes.end; ++i) {
        SetTrackBit(table, i, track);
    }
}

void ClearArea(unsigned track, ActiveArea area, TrackWords& table) {
    if (!IsTrackNumber(track)) {
        return;
    }
    const IndexRange indexes = TableIndexes(area);
    for (std::size_t i = indexes.begin; i < indexes.end; ++i) {
        ClearTrackBit(table, i, track);
    }
}

std::string AreaLineText(ActiveArea area, Units units) {
    char line[32];
    std::snprintf(line, sizeof line, "  %.4i   -   %.4i", UnitValue(area.first, units),
                  UnitValue(area.last, units));
    return line;
}

std::optional<ActiveArea> ReadRange(std::string_view startText, std::string_view endText,
                                    Units units) {
    // Taken as unsigned 16-bit on purpose: a negative entry becomes a large, rejected value.
    const auto first = static_cast<uint16_t>(StandardDecimal(startText, RangeFieldLength));
    const auto last = static_cast<uint16_t>(StandardDecimal(endText, RangeFieldLength));
    // The bounds hold for grid steps too: they are checked before the conversion.
    if (!IsValidRange(first, last)) {
        return std::nullopt;
    }
    if (units == Units::GridSteps) {
        return StepsToPositions(first, last);
    }
    return ActiveArea{first, last};
}

RangeFields AreaSelectionFields(ActiveArea area, Units units) {
    return {std::to_string(UnitValue(area.first, units)),
            std::to_string(UnitValue(area.last, units))};
}
