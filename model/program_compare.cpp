/*
 * Lists how two program records differ, in three independent passes over header fields,
 * descriptions and tracks, each appending to its own list of the result. The scope narrows what
 * the passes look at, so that a source holding less is not reported as different for what it
 * lacks. The track pass reduces both tables to two masks of one-sided bits and lets ListAreas turn
 * those into runs.
 */
#include "model/program_compare.h"

#include <algorithm>

namespace {

// Both values are widened to unsigned, so that 8-bit and 16-bit fields can share one comparison
// loop.
struct FieldValues {
    HeaderField field;
    unsigned first;
    unsigned second;
};

void CompareHeader(const ProgramRecord& a, const ProgramRecord& b, const CompareScope& scope,
                   std::vector<HeaderDifference>& differences) {
    const auto codeRise = [](const ProgramRecord& r) {
        // Through unsigned char first: where char is signed, a code above 127 would otherwise be
        // extended to a huge unsigned value.
        return static_cast<unsigned>(static_cast<unsigned char>(r.CodeRise));
    };
    // The order of this list is the order in which header differences are reported.
    std::vector<FieldValues> fields = {
        {HeaderField::PositionCount, a.PositionCount, b.PositionCount},
        {HeaderField::TrackCount, a.TrackCount, b.TrackCount},
        {HeaderField::ZeroPoint, a.ZeroPoint, b.ZeroPoint},
        {HeaderField::CodeRise, codeRise(a), codeRise(b)},
    };
    if (scope.grid) {
        fields.push_back({HeaderField::ShowGrid, a.ShowGrid, b.ShowGrid});
        fields.push_back({HeaderField::GridChoice, a.GridChoice, b.GridChoice});
        fields.push_back({HeaderField::GridSize, a.GridSize, b.GridSize});
    }
    for (const FieldValues& f : fields) {
        if (f.first != f.second) {
            differences.push_back({f.field, f.first, f.second});
        }
    }
}

// The text of a slot up to its first zero, within the bytes that count.
std::string DescriptionText(const TrackDescriptionSlot& slot, std::size_t bytes) {
    // With 8 bytes counting, a difference in the ninth or tenth is not seen, nor is one behind the
    // terminator. A slot without a zero in that range gives all its counted bytes.
    const auto end = slot.begin() + static_cast<std::ptrdiff_t>(std::min(bytes, slot.size()));
    return std::string(slot.begin(), std::find(slot.begin(), end, '\0'));
}

unsigned ScopeTracks(const CompareScope& scope) {
    // Keeps the track number within the 16 description slots and the 16 bits of a word, even if
    // the scope asks for more.
    return std::min<unsigned>(scope.tracks, MaxTracks);
}

void CompareDescriptions(const ProgramRecord& a, const ProgramRecord& b, const CompareScope& scope,
                         std::vector<DescriptionDifference>& differences) {
    for (unsigned n = 1; n <= ScopeTracks(scope); ++n) {
        std::string first = DescriptionText(a.TrackDescription[n - 1], scope.descriptionBytes);
        std::string second = DescriptionText(b.TrackDescription[n - 1], scope.descriptionBytes);
        if (first != second) {
            differences.push_back({n, std::move(first), std::move(second)});
        }
    }
}

// A track differs where the bit of one word is set and that of the other is not: the areas of
// each side's bits that the other lacks, taken in order of their positions.
void CompareTracks(const ProgramRecord& a, const ProgramRecord& b, const CompareScope& scope,
                   std::vector<TrackDifference>& differences) {
    TrackWords onlyInA{};
    TrackWords onlyInB{};
    // The caller has made sure that both counts are equal, so a's count serves for both tables.
    // Words beyond it stay zero in the masks.
    const std::size_t count = ProgramPositions(a.PositionCount);
    for (std::size_t i = 0; i < count; ++i) {
        // With the words 0110 in a and 0011 in b, onlyInA gets 0100 (track 3) and onlyInB 0001
        // (track 1); track 2, on in both, appears in neither.
        onlyInA[i] = static_cast<PositionWord>(a.TrackTable[i] & ~b.TrackTable[i]);
        onlyInB[i] = static_cast<PositionWord>(b.TrackTable[i] & ~a.TrackTable[i]);
    }
    for (unsigned n = 1; n <= ScopeTracks(scope); ++n) {
        std::vector<DifferingRun> runs;
        for (const ActiveArea& area : ListAreas(n, onlyInA, a.PositionCount)) {
            runs.push_back({area, ProgramSide::First});
        }
        for (const ActiveArea& area : ListAreas(n, onlyInB, a.PositionCount)) {
            runs.push_back({area, ProgramSide::Second});
        }
        if (!runs.empty()) {
            // The runs of the first program were all added before those of the second, so they
            // need merging by position. A position's bit is set in one mask at most, so no two
            // runs from different sides start at the same place.
            std::sort(runs.begin(), runs.end(), [](const DifferingRun& x, const DifferingRun& y) {
                return x.area.first < y.area.first;
            });
            differences.push_back({n, std::move(runs)});
        }
    }
}

}  // namespace

ProgramComparison ComparePrograms(const ProgramRecord& first, const ProgramRecord& second,
                                  const CompareScope& scope) {
    ProgramComparison comparison;
    CompareHeader(first, second, scope, comparison.header);
    CompareDescriptions(first, second, scope, comparison.descriptions);
    comparison.positionCount = first.PositionCount;
    // When the counts differ, the track list stays empty, yet Equal still returns false: the
    // header pass compares PositionCount under every scope and has recorded the difference.
    comparison.tracksComparable = first.PositionCount == second.PositionCount;
    if (comparison.tracksComparable) {
        CompareTracks(first, second, scope, comparison.tracks);
    }
    return comparison;
}
