/*
 * Finds the runs of equal words in a track table, writes a word over a range, and converts a run
 * to a list line and back into dialog fields. Selecting a line reads its text, not the ValueArea
 * it came from, so ValueAreaLineText and the offsets below must change together.
 */
#include "model/value_areas.h"

#include <cstdio>

#include "model/grid.h"
#include "model/number_text.h"

namespace {

// Where the numbers stand in a line made by ValueAreaLineText (indexes from 0).
inline constexpr std::size_t LineFirstOffset = 1;
// In " 0001  -  0090 :    00FF" the first number starts at index 1, the last at 10 and the value
// at 20.
inline constexpr std::size_t LineLastOffset = 10;
inline constexpr std::size_t LineNumberLength = 4;
inline constexpr std::size_t LineValueOffset = 20;

void WriteRange(ActiveArea range, PositionWord value, TrackWords& table) {
    const IndexRange indexes = TableIndexes(range);
    for (std::size_t i = indexes.begin; i < indexes.end; ++i) {
        table[i] = value;
    }
}

std::string_view Part(std::string_view line, std::size_t offset, std::size_t length) {
    // substr throws when the offset lies beyond the end, so a line too short for this part gives
    // an empty one.
    return offset < line.size() ? line.substr(offset, length) : std::string_view{};
}

// A position number of the line as the field shows it: as it stands, or as its grid step.
std::string PositionField(std::string_view digits, Units units) {
    if (units == Units::Positions) {
        return std::string(digits);
    }
    const int32_t position = StandardDecimal(digits, LineNumberLength);
    // A number that GridMap has no entry for is shown unconverted instead of being looked up
    // outside the map.
    if (position < 1 || static_cast<std::size_t>(position) > GridMapSize) {
        return std::string(digits);
    }
    return std::to_string(static_cast<int16_t>(GridMap[position - 1]));
}

}  // namespace

std::vector<ValueArea> ListValueAreas(const TrackWords& table, uint16_t positionCount) {
    std::vector<ValueArea> areas;
    const std::size_t count = ProgramPositions(positionCount);
    std::size_t i = 0;
    while (i < count) {
        const std::size_t start = i;
        const PositionWord word = table[start];
        // The run's own first word always matches, so i moves on at least once and the outer loop
        // ends.
        while (i < count && table[i] == word) {
            ++i;
        }
        if (word != 0) {
            // i is already one past the run, which equals its last position counted from 1: words
            // 5, 5, 0 give start 0 and i 2, hence positions 1 to 2.
            areas.push_back({static_cast<uint16_t>(start + 1), static_cast<uint16_t>(i), word});
        }
    }
    return areas;
}

void FillRange(ActiveArea range, PositionWord value, TrackWords& table) {
    WriteRange(range, value, table);
}

void ClearRange(ActiveArea range, TrackWords& table) {
    WriteRange(range, 0, table);
}

std::string ValueAreaLineText(const ValueArea& area) {
    // The digit count is a minimum: tracks above 8 still show in the S variant.
    constexpr const char* format =
        IsSVariant ? " %.4i  -  %.4i :    %.2X" : " %.4i  -  %.4i :    %.4X";
    char line[40];
    std::snprintf(line, sizeof line, format, area.first, area.last, unsigned{area.word});
    return line;
}

PositionWord ReadValueField(std::string_view text) {
    return HexWordValue(text, ValueFieldLength);
}

bool ValueFieldIsHex(std::string_view text) {
    for (const char c : text.substr(0, ValueFieldLength)) {
        // The field turns typed letters into upper case.
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!digit) {
            return false;
        }
    }
    return true;
}

ValueAreaFields ValueLineFields(std::string_view line, Units units) {
    return {PositionField(Part(line, LineFirstOffset, LineNumberLength), units),
            PositionField(Part(line, LineLastOffset, LineNumberLength), units),
            std::string(Part(line, LineValueOffset, std::string_view::npos))};
}
