#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/areas.h"
#include "model/program.h"

// The differences between two programs: the header fields, the track descriptions and, when
// both have the same number of positions, the positions at which each track differs.

// What a comparison looks at. Two files are compared on everything the record holds; a
// controller holds less (no grid, 8 bytes of each description, the tracks of its image), and a
// program read back from one is compared on that alone.
struct CompareScope {
    unsigned tracks;               // tracks 1 to tracks, of the table and the descriptions
    std::size_t descriptionBytes;  // the bytes of each description slot that count
    bool grid;                     // ShowGrid, GridChoice and GridSize
};
inline constexpr CompareScope WholeRecordScope{MaxTracks, DescriptionSize, true};

enum class HeaderField {
    PositionCount,
    TrackCount,
    ZeroPoint,
    CodeRise,
    ShowGrid,
    GridChoice,
    GridSize
};

// A header field with the two values as the records hold them (the zero point from 0, the
// code rise as its character).
struct HeaderDifference {
    HeaderField field;
    unsigned first;
    unsigned second;

    friend bool operator==(const HeaderDifference&, const HeaderDifference&) = default;
};

// The two texts of a track's description, as bytes of the record.
struct DescriptionDifference {
    unsigned track;
    std::string first;
    std::string second;

    friend bool operator==(const DescriptionDifference&, const DescriptionDifference&) = default;
};

// Which of the two programs compared.
enum class ProgramSide { First, Second };

// A run of positions (counted from 1) at which the track is on in one program only: side.
struct DifferingRun {
    ActiveArea area;
    ProgramSide on;

    friend bool operator==(const DifferingRun&, const DifferingRun&) = default;
};

// The runs at which the track differs, in ascending order. A run on in the first program that
// adjoins one on in the second stays two runs: each says which program has the cam there.
struct TrackDifference {
    unsigned track;
    std::vector<DifferingRun> runs;

    friend bool operator==(const TrackDifference&, const TrackDifference&) = default;
};

struct ProgramComparison {
    std::vector<HeaderDifference> header;
    std::vector<DescriptionDifference> descriptions;
    // False when the position counts differ: the positions then mean different places on the
    // shaft, and tracks stays empty.
    bool tracksComparable = true;
    std::vector<TrackDifference> tracks;
    uint16_t positionCount = 0;  // of the first program: what the areas' positions count

    bool Equal() const { return header.empty() && descriptions.empty() && tracks.empty(); }
};

// Compares first with second over the scope; the table over the first PositionCount words only.
ProgramComparison ComparePrograms(const ProgramRecord& first, const ProgramRecord& second,
                                  const CompareScope& scope = WholeRecordScope);
