// Any text in the dialogs' number fields, with any position count and grid: the readers agree
// with the C library's conversions where those are defined, and the range, move and repeat
// operations built on them touch only their own track inside the program's positions.

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "model/areas.h"
#include "model/grid.h"
#include "model/number_text.h"
#include "model/program.h"
#include "model/track_op_fields.h"
#include "model/track_ops.h"

namespace {

// Compares StandardDecimal with strtoll over the first maxChars characters. With maxChars 0 the
// prefix is empty and both must give 0. An embedded NUL ends the number for strtoll, so
// StandardDecimal has to stop there too.
void CheckStandardDecimal(const std::string& text, std::size_t maxChars) {
    const std::string prefix = text.substr(0, maxChars);
    char* end = nullptr;
    const long long expected = std::strtoll(prefix.c_str(), &end, 10);
    // Past 32 bits the C conversion itself is undefined; only the sign is sure.
    if (expected > -INT32_MAX && expected < INT32_MAX) {
        FUZZ_CHECK(StandardDecimal(text, maxChars) == expected);
    } else {
        // strtoll clamps a number too long even for 64 bits to its own limit of the same sign, so
        // the sign of expected holds for any run of digits.
        FUZZ_CHECK((StandardDecimal(text, maxChars) < 0) == (expected < 0));
    }
}

// The whole field, blanks around it, one optional sign, a signed 16-bit number; else 0.
void CheckWholeFieldValue(std::string_view text) {
    std::string_view number = text;
    while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) {
        number.remove_prefix(1);
    }
    while (!number.empty() && (number.back() == ' ' || number.back() == '\t')) {
        number.remove_suffix(1);
    }
    // from_chars takes a minus but no plus, so the plus is removed here. Without the digit test
    // "+-5" would be left as "-5" and count as a number.
    if (!number.empty() && number.front() == '+') {
        number.remove_prefix(1);
        if (number.empty() || number.front() < '0' || number.front() > '9') {
            number = "x";  // a sign must be followed by a digit
        }
    }
    int16_t expected = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), expected);
    // from_chars stores 12 for "12x" and stops at the x, so success alone is not enough: it must
    // also have used up the text. "32768" fails as out of range and gives 0.
    if (error != std::errc() || end != number.data() + number.size()) {
        expected = 0;
    }
    // Negative numbers are compared in their unsigned form: "-1" is 65535.
    FUZZ_CHECK(WholeFieldValue(text) == static_cast<uint16_t>(expected));
}

// No character is refused: codes above '9' count as code - 55, the others as code - 48, and what
// exceeds 15 carries into the higher digits. "1A" gives 26, but "1a" gives 16 + 42 = 58. Codes
// below '0' wrap around in unsigned arithmetic, and the final cast keeps the low 16 bits.
void CheckHexWordValue(std::string_view text, std::size_t maxChars) {
    const std::string_view counted = text.substr(0, maxChars < 4 ? maxChars : 4);
    uint32_t expected = 0;
    for (const char c : counted) {
        const auto code = static_cast<unsigned char>(c);
        expected = expected * 16 + (code > '9' ? code - 55u : code - 48u);
    }
    FUZZ_CHECK(HexWordValue(text, maxChars) == static_cast<uint16_t>(expected));
}

void CheckSpins(int16_t value) {
    for (const SpinDirection direction : {SpinDirection::Up, SpinDirection::Down}) {
        // SpinTrack sees only the low byte, so 300 arrives as 44. Its result may be 0, while
        // SpinMoveTrack must stay at 1 or above.
        const uint8_t track = SpinTrack(static_cast<uint8_t>(value), direction);
        FUZZ_CHECK(track <= MaxTracks);
        const int16_t moveTrack = SpinMoveTrack(value, direction);
        FUZZ_CHECK(moveTrack >= 1 && moveTrack <= static_cast<int16_t>(MaxTracks));
        // With no positions, no shift could lie strictly between -0 and 0, so the check would fail
        // whatever came back. With 10 positions, -9 to 9 pass.
        if (Program.PositionCount >= 1) {
            const int16_t shift = SpinMoveShift(value, direction);
            FUZZ_CHECK(shift > -int32_t{Program.PositionCount} &&
                       shift < int32_t{Program.PositionCount});
        }
    }
}

// Only track's bits inside the program's positions may differ.
void CheckOnlyTrackChanged(const TrackWords& before, const TrackWords& after, unsigned track) {
    // Track 3 gives the mask 0x0004. A track outside 1 to MaxTracks gives 0, so then no bit at all
    // may differ.
    const auto mask =
        static_cast<PositionWord>(track >= 1 && track <= MaxTracks ? 1u << (track - 1) : 0u);
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        const PositionWord changed = before[i] ^ after[i];
        FUZZ_CHECK((changed & ~mask) == 0);
        FUZZ_CHECK(changed == 0 || i < ProgramPositions());
    }
}

void CheckRange(const std::string& startText, const std::string& endText, Units units,
                unsigned track) {
    const std::optional<ActiveArea> area = ReadRange(startText, endText, units);
    if (!area) {
        return;
    }
    FUZZ_CHECK(area->first >= 1 && area->last <= Program.PositionCount);
    // The order of the two ends is required only in positions; in grid steps a first beyond last
    // is accepted.
    if (units == Units::Positions) {
        FUZZ_CHECK(area->first <= area->last);
    }
    // Works on a copy, so the program's table stays as the reference for both checks and unchanged
    // for the move that follows.
    TrackWords table = Program.TrackTable;
    SetArea(track, *area, table);
    CheckOnlyTrackChanged(Program.TrackTable, table, track);
    ClearArea(track, *area, table);
    CheckOnlyTrackChanged(Program.TrackTable, table, track);
}

// The caller must pass a track from 1 to MaxTracks.
int TrackBitsOn(unsigned track) {
    int count = 0;
    for (std::size_t i = 0; i < ProgramPositions(); ++i) {
        count += TrackIsOn(Program.TrackTable, i, track) ? 1 : 0;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    InitialiseProgram();
    // Any 16-bit count is tried, including 0 and counts above MaxPositions.
    Program.PositionCount = input.ConsumeIntegral<uint16_t>();
    Program.GridSize = input.ConsumeIntegral<uint16_t>();
    Program.TrackCount = input.ConsumeIntegralInRange<uint16_t>(0, 17);
    RebuildGridMap();
    const Units units = input.ConsumeBool() ? Units::GridSteps : Units::Positions;
    const auto pattern = input.ConsumeIntegral<uint32_t>();
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        // Neighbouring words differ through the rotation and the index: pattern 1 gives 1, 3, 6
        // for the first three. Bits moved to a wrong position are thus likely to show.
        Program.TrackTable[i] = static_cast<PositionWord>(std::rotl(pattern, int(i % 32)) ^ i);
    }
    const auto maxChars = input.ConsumeIntegralInRange<std::size_t>(0, 8);
    std::string fields[5];
    for (std::string& field : fields) {
        field = input.ConsumeRandomLengthString(12);
    }

    for (const std::string& field : fields) {
        CheckStandardDecimal(field, maxChars);
        CheckWholeFieldValue(field);
        CheckHexWordValue(field, maxChars);
        CheckSpins(SignedFieldValue(field, MoveFieldLength));
    }
    const uint8_t track = TrackFieldValue(fields[0], MoveFieldLength);
    CheckRange(fields[1], fields[2], units, track);

    // The move rotates the track's bits: as many stay on as were on.
    TrackWords before = Program.TrackTable;
    // Counted before MoveTrack changes the table. A track out of range has no bits to count.
    const int onBefore = track >= 1 && track <= MaxTracks ? TrackBitsOn(track) : 0;
    if (MoveTrack(track, SignedFieldValue(fields[1], MoveFieldLength), units) ==
        MoveTrackResult::Moved) {
        CheckOnlyTrackChanged(before, Program.TrackTable, track);
        FUZZ_CHECK(TrackBitsOn(track) == onBefore);
        FUZZ_CHECK(UndoCopy == before);
    } else {
        FUZZ_CHECK(Program.TrackTable == before);
    }

    // Taken again because the move may have changed the table, and its bits would otherwise be
    // blamed on the repeat.
    before = Program.TrackTable;
    // Text that is no number enters as 0 and "-1" as 65535, so RepeatArea also meets entries far
    // out of range.
    const RepeatAreaEntries entries{WholeFieldValue(fields[0]), WholeFieldValue(fields[1]),
                                    WholeFieldValue(fields[2]), WholeFieldValue(fields[3]),
                                    WholeFieldValue(fields[4])};
    if (RepeatArea(entries, units) == RepeatAreaResult::Repeated) {
        CheckOnlyTrackChanged(before, Program.TrackTable, entries.track);
        FUZZ_CHECK(UndoCopy == before);
    } else {
        FUZZ_CHECK(Program.TrackTable == before);
    }
    return 0;
}
