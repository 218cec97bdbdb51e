#include "dialogs/editing/dialog_common.h"
#include "dialogs/editing/dialogs.h"
#include "dialogs/editing/refusals.h"
#include "model/track_op_fields.h"
#include "model/track_ops.h"
#include "platform/dialog.h"
#include "platform/services.h"

// "NBVERSCHIEBEN_DLG": one track rotated by a number of positions or grid steps.

namespace {

constexpr int TrackField = 104;
constexpr int TrackSpin = 103;
constexpr int ShiftField = 106;
constexpr int ShiftSpin = 105;
constexpr unsigned long HelpContext = 26;

intptr_t OnInitDialog(Window* dialog) {
    SetDlgItemInt(dialog, TrackField, 1, 1);
    SetDlgItemInt(dialog, ShiftField, 0, 1);
    ShowGridInput(dialog);
    return 1;
}

// The bound is in positions also for grid steps.
void TellRefusedShift(Window* dialog) {
    const int largest = Program.PositionCount - 1;
    TellRefusal(dialog, ShiftField, "a shift of less than one revolution, either way",
                {{-largest, largest}});
}

// MoveTrack takes the snapshot and, on success, GridInput from the checkbox.
void OnOk(Window* dialog) {
    const uint8_t track =
        TrackFieldValue(FieldText(dialog, TrackField, MoveFieldLength), MoveFieldLength);
    const int16_t shift =
        SignedFieldValue(FieldText(dialog, ShiftField, MoveFieldLength), MoveFieldLength);
    const Units units = EntryUnits(dialog);
    switch (MoveTrack(track, shift, units)) {
        case MoveTrackResult::Moved:
            EndDialog(dialog, 1);
            return;
        case MoveTrackResult::InvalidTrack:
            MessageBeep(0);
            TellRefusedTrack(dialog, TrackField);
            return;
        case MoveTrackResult::InvalidShift:
            MessageBeep(0);
            TellRefusedShift(dialog);
            return;
    }
}

intptr_t OnSpin(Window* dialog, uintptr_t code, uint16_t bar) {
    if (code != SB_LINEUP && code != SB_LINEDOWN) {
        return 0;
    }
    const SpinDirection direction = code == SB_LINEUP ? SpinDirection::Up : SpinDirection::Down;
    if (bar == WindowHandle(GetDlgItem(dialog, TrackSpin))) {
        const int16_t track =
            SignedFieldValue(FieldText(dialog, TrackField, MoveFieldLength), MoveFieldLength);
        SetDlgItemInt(dialog, TrackField, SpinMoveTrack(track, direction), 1);
        return 1;
    }
    if (bar == WindowHandle(GetDlgItem(dialog, ShiftSpin))) {
        const int16_t shift =
            SignedFieldValue(FieldText(dialog, ShiftField, MoveFieldLength), MoveFieldLength);
        SetDlgItemInt(dialog, ShiftField, SpinMoveShift(shift, direction), 1);
        return 1;
    }
    return 0;
}

constexpr OkCancelHelp Buttons{OnOk, HelpContext};

}  // namespace

intptr_t NBVERSCHIEBENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OkCancelHelpCommand(dialog, CommandId(wParam), Buttons);
        case WM_VSCROLL:
            return OnSpin(dialog, wParam, HighWord(lParam));
        default:
            return 0;
    }
}
