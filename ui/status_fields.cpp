/*
 * Turns the loaded program and the current view into the texts of the status panel, and works out
 * what a scroll code makes of that view. The texts read Program, GridMap and ViewRange at the time
 * of the call, so they hold no state that could go stale. Positions count from 0 inside and from 1
 * in the texts. The two scroll functions take the view as an argument and only return the new
 * value; storing it and redrawing is left to the caller.
 */
#include "ui/status_fields.h"

#include <algorithm>
#include <cstdio>

#include "model/grid.h"
#include "platform/messages.h"
#include "resources/ids.h"
#include "ui/diagram_geometry.h"
#include "ui/text.h"

namespace {

std::string Format(const char* format, int number, double angle) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, number, angle);
    return buffer;
}

// An index of a later revolution shows as the same index of the first.
uint16_t Reduced(uint16_t p) {
    // With no positions the remainder would divide by zero, so index 0 is given instead.
    const uint16_t n = Program.PositionCount;
    return n != 0 ? static_cast<uint16_t>(p % n) : 0;
}

}  // namespace

std::string AbsolutePositionText(uint16_t p) {
    if (p == NoPosition || Program.PositionCount == 0) {
        return "--";
    }
    const uint16_t i = Reduced(p);
    // The angle is kept as a 32-bit float before it is printed.
    const float angle = static_cast<float>(i) / static_cast<float>(Program.PositionCount) * 360.0f;
    // The number counts from 1 but the angle belongs to the index from 0: index 5 of 360 positions
    // gives "6 - 5.00°". The two escaped bytes are the degree sign in UTF-8.
    return Format("%d - %.2f\xC2\xB0", i + 1, angle);
}

std::string GridPositionText(uint16_t p) {
    if (p == NoPosition || Program.PositionCount == 0 || Program.GridSize == 0) {
        return "--";
    }
    // GridMap holds steps counted from 1, hence the g - 1 for the angle: step 3 of 24 starts at 2
    // / 24 * 360 = 30.00 degrees.
    const uint16_t g = GridMap[Reduced(p)];
    const float angle = static_cast<float>(g - 1) / static_cast<float>(Program.GridSize) * 360.0f;
    return Format("%d - %.2f\xC2\xB0", g, angle);
}

std::string TrackStatesText(uint16_t p) {
    // Bit 0 is track 1, so a word of 5 over 8 tracks reads " 1010 0000". NoPosition shows as zeros
    // in the usual groups, not as "--".
    const PositionWord word = p == NoPosition ? 0 : Program.TrackTable[Reduced(p)];
    std::string text;
    for (unsigned i = 0; i < DiagramTrackCount(Program.TrackCount); ++i) {
        if (i % 4 == 0) {
            text += ' ';
        }
        text += ((word >> i) & 1u) != 0 ? '1' : '0';
    }
    return text;
}

std::string TrackNumbersText(uint16_t trackCount) {
    std::string text;
    for (unsigned i = 0; i < DiagramTrackCount(trackCount); ++i) {
        if (i % 4 == 0) {
            text += ' ';
        }
        // Only the last digit is kept, so that each number stands over one state: track 10 gives
        // 0, track 11 gives 1.
        text += static_cast<char>('0' + (i + 1) % 10);
    }
    return text;
}

std::string ZeroPointText() {
    return std::to_string(Program.ZeroPoint + 1);
}

std::string CodeRiseText() {
    // The code rise is compared with the characters '1' and '2', not with the numbers; another
    // value leaves the field empty.
    switch (Program.CodeRise) {
        case '2':
            return std::string(LoadText(StringId::ClockwiseText, 3));
        case '1':
            return std::string(LoadText(StringId::CounterClockwiseText, 3));
        default:
            return "";
    }
}

std::string WidthText() {
    return std::to_string(ViewRange.count);
}

std::string RangeText() {
    const uint32_t n = Program.PositionCount;
    // Summed in 32 bits, so that it cannot wrap. For 360 positions, first 350 and count 20 the end
    // is 370, past the revolution, and the text reads "351 - 10"; first 0 and count 360 end
    // exactly at 360 and read "1 - 360".
    const uint32_t end = static_cast<uint32_t>(ViewRange.first) + ViewRange.count;
    const uint32_t first = n != 0 ? ViewRange.first % n + 1 : ViewRange.first + 1u;
    return std::to_string(first) + " - " + std::to_string(end > n ? end - n : end);
}

std::optional<uint16_t> ScrolledFirst(uintptr_t code, uint16_t thumb, ViewRangeValue view,
                                      uint16_t positionCount) {
    const uint16_t first = view.first, count = view.count;
    const uint32_t twoN = 2u * positionCount;
    const uint16_t last = LastViewFirst(count, positionCount);
    switch (code) {
        case SB_LINELEFT:
            return first > 0 ? static_cast<uint16_t>(first - 1) : 0;
        case SB_LINERIGHT:
            return first < last ? static_cast<uint16_t>(first + 1) : first;
        case SB_PAGELEFT:
            // A page back that would leave the view at index 1 or below goes to 0: with a count of
            // 10, first 12 becomes 2 but first 11 becomes 0.
            return static_cast<int>(first) > static_cast<int>(count) + 1
                       ? static_cast<uint16_t>(first - count)
                       : 0;
        case SB_PAGERIGHT:
            // The test is on the end of the view after the page, which must stay within two
            // revolutions. For 360 positions and a count of 100, first 500 moves to 600 (end 700),
            // while first 530 would end at 730 and takes the last allowed place.
            return static_cast<uint32_t>(first) + 2u * count > twoN
                       ? last
                       : static_cast<uint16_t>(first + count);
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            return thumb;
        default:
            return std::nullopt;
    }
}

std::optional<uint16_t> ScrolledCount(uintptr_t code, uint16_t thumb, ViewRangeValue view,
                                      uint16_t positionCount) {
    const uint16_t count = view.count;
    switch (code) {
        case SB_LINELEFT:
            // The width never shrinks below 10 by an arrow or a page: 11 gives 10 and 10 stays. A
            // page takes 100 off from 110 on, so 110 gives 10 and 109 does too.
            return count >= 11 ? static_cast<uint16_t>(count - 1) : 10;
        case SB_LINERIGHT:
            return std::min<uint16_t>(static_cast<uint16_t>(count + 1), positionCount);
        case SB_PAGELEFT:
            return count >= 110 ? static_cast<uint16_t>(count - 100) : 10;
        case SB_PAGERIGHT:
            return static_cast<uint16_t>(
                std::min<uint32_t>(static_cast<uint32_t>(count) + 100u, positionCount));
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            return thumb;
        default:
            return std::nullopt;
    }
}
