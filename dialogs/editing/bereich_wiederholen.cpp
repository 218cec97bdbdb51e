/*
 * Copies a range of one track several times in a row, from five numbers typed by the user. The
 * dialog only collects the entries; RepeatArea checks them and does the copying, and its result
 * decides what follows. Success closes the dialog, and each refusal leads to a tip at the field
 * concerned, with the values that it accepts.
 */
#include <algorithm>

#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/editing/refusals.h"
#include "model/number_text.h"
#include "model/program.h"
#include "model/track_ops.h"
#include "platform/dialog.h"

// "DLG_BEREICHWIEDERHOLEN": a range of one track copied several times in a row.

namespace {

constexpr int TrackField = 1021;
constexpr int FirstField = 1022;
constexpr int LastField = 1023;
constexpr int AtField = 1025;
constexpr int CountField = 1026;
constexpr unsigned long HelpContext = 27;

intptr_t OnInitDialog(Window* dialog) {
    ShowGridInput(dialog);
    return 1;
}

// The fields are read as whole numbers without a range check, so a number out of range gets as far
// as RepeatArea and is refused there.
uint16_t WholeNumberIn(Window* dialog, int field) {
    return WholeFieldValue(FieldText(dialog, field));
}

// The bounds are positions also for grid steps; the fields before the refused one have passed.
void TellRefused(Window* dialog, RepeatAreaResult result, const RepeatAreaEntries& entries) {
    const int positions = Program.PositionCount;
    switch (result) {
        case RepeatAreaResult::InvalidTrack:
            // The upper bound is the smaller of the program's track count and MaxTracks, so the
            // tip names no track beyond the fixed limit.
            TellRefusal(dialog, TrackField, "a track of the program",
                        {{1, std::min<int>(Program.TrackCount, static_cast<int>(MaxTracks))}});
            return;
        case RepeatAreaResult::InvalidFirst:
            TellRefusal(dialog, FirstField, "First is a position", {{1, positions}});
            return;
        case RepeatAreaResult::InvalidLast:
            // The lower bound is the First just entered, which has already been accepted at this
            // point: with 360 positions and First 50, the tip offers 50 to 360.
            TellRefusal(dialog, LastField, "Last is a position, not before First",
                        {{entries.first, positions}});
            return;
        case RepeatAreaResult::InvalidAt:
            TellRefusal(dialog, AtField, "the copies start at a position", {{1, positions}});
            return;
        case RepeatAreaResult::InvalidCount:
            TellRefusal(dialog, CountField, "at least one copy, at most one per position",
                        {{1, positions}});
            return;
        // OnOk closes the dialog on this result and does not come here with it; the case completes
        // the switch over the results.
        case RepeatAreaResult::Repeated:
            return;
    }
}

// Invalid entries keep the dialog open without a sound, told by the tip at the field. RepeatArea
// takes the snapshot and, on success, GridInput from the checkbox.
void OnOk(Window* dialog) {
    RepeatAreaEntries entries;
    entries.track = WholeNumberIn(dialog, TrackField);
    entries.first = WholeNumberIn(dialog, FirstField);
    entries.last = WholeNumberIn(dialog, LastField);
    entries.at = WholeNumberIn(dialog, AtField);
    entries.count = WholeNumberIn(dialog, CountField);
    // The entries go in as typed, together with the unit chosen in the dialog, so positions and
    // grid steps are not converted here.
    const RepeatAreaResult result = RepeatArea(entries, EntryUnits(dialog));
    if (result == RepeatAreaResult::Repeated) {
        EndDialog(dialog, 1);
        return;
    }
    // The same entries are passed on, because the tip for Last depends on First. The dialog stays
    // open with the fields as typed.
    TellRefused(dialog, result, entries);
}

constexpr OkCancelHelp Buttons{OnOk, HelpContext};

}  // namespace

intptr_t BEREICHWIEDERHOLENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam,
                                   intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OkCancelHelpCommand(dialog, CommandId(wParam), Buttons);
        default:
            return 0;
    }
}
