/*
 * Turns the values a field accepts into text and shows them in a tip at that field. Lists of runs
 * pass through AcceptedText first, ready-made texts skip it, and both kinds meet in RuleText
 * before ShowDlgItemTip. Beeping, moving the focus and keeping the dialog open are left to the
 * caller.
 */
#include "dialogs/editing/refusals.h"

#include "model/areas.h"
#include "model/number_text.h"
#include "model/program.h"
#include "platform/services.h"

std::string AcceptedText(std::initializer_list<ValueRun> runs) {
    std::string text;
    for (const ValueRun& run : runs) {
        if (run.lowest > run.highest) {
            continue;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(run.lowest);
        if (run.highest != run.lowest) {
            text += "..." + std::to_string(run.highest);
        }
    }
    return text.empty() ? "none" : text;
}

std::string RuleText(std::string_view rule, std::string_view accepted) {
    return std::string(rule) + ": " + std::string(accepted);
}

void TellRefusal(Window* dialog, int field, std::string_view rule, std::string_view accepted) {
    ShowDlgItemTip(dialog, field, RuleText(rule, accepted));
}

void TellRefusal(Window* dialog, int field, std::string_view rule,
                 std::initializer_list<ValueRun> runs) {
    TellRefusal(dialog, field, rule, AcceptedText(runs));
}

void TellRefusedTrack(Window* dialog, int field) {
    TellRefusal(dialog, field, "a track number", {{1, static_cast<int>(MaxTracks)}});
}

// The bounds are positions also for grid steps: the range is checked before any conversion.
void TellRefusedRange(Window* dialog, int startField, int endField, std::string_view startText,
                      std::string_view endText) {
    const int positions = Program.PositionCount;
    const auto first = static_cast<uint16_t>(StandardDecimal(startText, RangeFieldLength));
    const auto last = static_cast<uint16_t>(StandardDecimal(endText, RangeFieldLength));
    // With 96 positions, Start 50 and End 20 pass this test, and End is told 50...96; a Start read
    // as 0 with End 20 is told 1...20. When the program has no positions, this branch is taken for
    // whatever Start holds, and the empty run 1...0 makes the tip say "none".
    if (first == 0 || first > positions) {
        const bool lastFits = last != 0 && last <= positions;
        TellRefusal(dialog, startField,
                    lastFits ? "Start is a position, not after End" : "Start is a position",
                    {{1, lastFits ? last : positions}});
        return;
    }
    TellRefusal(dialog, endField, "End is a position, not before Start", {{first, positions}});
}
