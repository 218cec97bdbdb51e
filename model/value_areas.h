#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/areas.h"
#include "model/program.h"
#include "model/variant.h"

// Areas of whole track words: maximal runs of positions that carry the same nonzero word, across
// all tracks at once. Derived from the track table, never stored.

struct ValueArea {
    uint16_t first = 0;  // positions counted from 1, inclusive
    uint16_t last = 0;
    PositionWord word = 0;

    friend bool operator==(const ValueArea&, const ValueArea&) = default;
};

// Hexadecimal digits read from the value field: tracks 1..8 in the S variant, 1..16 otherwise.
inline constexpr std::size_t ValueFieldLength = IsSVariant ? 2 : 4;

// The runs of equal nonzero words over the first positionCount words, in ascending order. Runs
// of different words are separate areas even where they share tracks; nothing wraps.
std::vector<ValueArea> ListValueAreas(const TrackWords& table = Program.TrackTable,
                                      uint16_t positionCount = Program.PositionCount);

// Write value (or 0) into every word of range, all tracks at once. A range with first above
// last changes nothing; positions beyond the table are left alone.
void FillRange(ActiveArea range, PositionWord value, TrackWords& table = Program.TrackTable);
void ClearRange(ActiveArea range, TrackWords& table = Program.TrackTable);

// The list line of a value area; its positions are always absolute.
std::string ValueAreaLineText(const ValueArea& area);

// The word typed into the value field; any text gives a value, an empty one 0.
PositionWord ReadValueField(std::string_view text);
// Whether the characters of the value field that count are hexadecimal digits 0-9 and A-F (an
// empty field is 0). Anything else would turn into arbitrary track bits.
bool ValueFieldIsHex(std::string_view text);

// What selecting a list line puts into Start, End and Value, read back from the line's text.
struct ValueAreaFields {
    std::string start;
    std::string end;
    std::string value;

    friend bool operator==(const ValueAreaFields&, const ValueAreaFields&) = default;
};
ValueAreaFields ValueLineFields(std::string_view line, Units units);
