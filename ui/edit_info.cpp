/*
 * Turns the cells and positions of a mouse drag into info-line texts, a view range, a track mask
 * and a span of indexes. Nothing here changes the program. Positions count from 0 and may lie in
 * the second revolution; the texts reduce them modulo N and show them from 1.
 */
#include "ui/edit_info.h"

#include <algorithm>
#include <cstdio>

#include "files/record_text.h"
#include "model/grid.h"
#include "resources/ids.h"
#include "ui/text.h"

namespace {

// With no positions the value passes through, cut to 16 bits, instead of dividing by zero.
uint16_t Modulo(uint32_t value) {
    const uint16_t n = Program.PositionCount;
    return n != 0 ? static_cast<uint16_t>(value % n) : static_cast<uint16_t>(value);
}

// Callers pass 0 for the numbers their format does not use; snprintf ignores surplus arguments.
std::string Printed(const char* format, int a, int b, int c, int d) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

}  // namespace

std::string DragInfoText(Cell anchor, Cell current, EditModeValue mode) {
    if (mode == ModeView) {
        const std::string text(LoadText(StringId::ChangeViewText, 4));
        return text + Printed("  %i-%i", Modulo(static_cast<uint16_t>(anchor.position)) + 1,
                              Modulo(static_cast<uint16_t>(current.position)) + 1, 0, 0);
    }
    const std::string verb(
        LoadText(mode == ModeClear ? StringId::DeleteTrackText : StringId::SetTrackText, 4));
    const std::string position(LoadText(StringId::PositionText, 5));
    // Unsigned 16-bit arithmetic, as the positions are shown from 1.
    const auto start = static_cast<uint16_t>(GridStepFirst(static_cast<uint16_t>(anchor.position)));
    // GridStepEnd is the first index after the step, so one less is the last index included. With
    // steps of 10 from index 0, a drag from 12 to 25 gives 10 and 29, shown as 11-30.
    const auto end =
        static_cast<uint16_t>(GridStepEnd(static_cast<uint16_t>(current.position)) - 1);
    const int s = Modulo(start) + 1;
    const int z = Modulo(end) + 1;
    // A drag into the ruler strip (row -1) sets or clears the tracks up to track 1.
    const int anchorTrack = std::max<int>(anchor.row, 1);
    const int currentTrack = std::max<int>(current.row, 1);
    if (anchorTrack != currentTrack) {
        return verb + Printed(" %i-%i   ", anchorTrack, currentTrack, 0, 0) + position +
               Printed("%i-%i", s, z, 0, 0);
    }
    return verb + Printed(" %i   ", currentTrack, 0, 0, 0) + position +
           Printed("%i-%i", s, z, 0, 0);
}

std::optional<std::string> TrackInfoText(int row) {
    if (row < 1 || row > static_cast<int>(MaxTracks)) {
        return std::nullopt;
    }
    const std::string label(LoadText(StringId::TrackText, 4));
    const std::string description =
        SlotTextToUtf8(Program.TrackDescription[static_cast<std::size_t>(row - 1)]);
    char number[16];
    std::snprintf(number, sizeof number, " %i:  ", row);
    return label + number + description;
}

ViewRangeValue ViewFromDrag(int a, int e, uint16_t positionCount) {
    ViewRangeValue view;
    view.first = static_cast<uint16_t>(positionCount != 0 ? a % positionCount : a);
    if (view.first == 0) {
        view.first = 1;
    }
    // e − a, not e − a + 1: the band ends at the position released on.
    int count = e - a;
    if (count > positionCount) {
        count = positionCount;
    }
    // The minimum comes after the cap and wins over it: with 6 positions, a drag across 8 is cut
    // to 6, then raised to 10.
    if (count < 10) {
        count = 10;
    }
    view.count = static_cast<uint16_t>(count);
    return view;
}

// Track t is bit t - 1, so tracks 2 to 4 give 2 + 4 + 8 = 14. A bottom above the top, or below
// track 1, gives 0.
PositionWord TrackMask(int top, int bottom) {
    unsigned mask = 0;
    for (int t = std::max(top, 1); t <= std::min(bottom, static_cast<int>(MaxTracks)); ++t) {
        mask |= 1u << (t - 1);
    }
    return static_cast<PositionWord>(mask);
}

// Negative positions become 0 before the cast, which would otherwise turn them into huge indexes.
IndexSpan GridStepSpan(int a, int e) {
    return IndexSpan{GridStepFirst(static_cast<uint32_t>(std::max(a, 0))),
                     GridStepEnd(static_cast<uint32_t>(std::max(e, 0)))};
}
