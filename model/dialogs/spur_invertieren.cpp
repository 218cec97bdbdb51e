/*
 * Lets the user pick one track and invert it. The number lives only in the edit field: it is
 * filled in on opening, rewritten by the spin arrows and read again on OK, so nothing is kept
 * between messages. The dialog ends with 1 after an inversion and 0 after Cancel.
 */
#include "model/dialogs/dialog_common.h"
#include "model/dialogs/dialogs.h"
#include "model/track_op_fields.h"
#include "model/track_ops.h"
#include "platform/dialog.h"
#include "platform/services.h"

// "DLG_SPURINVERTIEREN": a track on where it was off and off where it was on.

namespace {

constexpr int TrackField = 101;
constexpr int TrackSpin = 102;
constexpr unsigned long HelpContext = 24;

intptr_t OnInitDialog(Window* dialog) {
    SetDlgItemInt(dialog, TrackField, CorrectSelectedTrack(), 0);
    return 1;
}

void OnOk(Window* dialog) {
    const uint8_t track = TrackFieldValue(FieldText(dialog, TrackField, InvertTrackFieldLength),
                                          InvertTrackFieldLength);
    // InvertTrack itself judges the number; a refused one beeps and leaves the dialog open for
    // another try.
    if (InvertTrack(track) == InvertTrackResult::InvalidTrack) {
        MessageBeep(0);
        return;
    }
    EndDialog(dialog, 1);
}

intptr_t OnSpin(Window* dialog, uintptr_t code, uint16_t bar) {
    // Other scroll codes must stop here, since the choice below takes whatever is not SB_LINEUP as
    // a step down; SB_ENDSCROLL would move the number again.
    if (bar != WindowHandle(GetDlgItem(dialog, TrackSpin)) ||
        (code != SB_LINEUP && code != SB_LINEDOWN)) {
        return 0;
    }
    // Stepping starts from the field's current text, so a number typed by hand counts.
    const uint8_t track =
        TrackFieldValue(FieldText(dialog, TrackField, SpinTrackFieldLength), SpinTrackFieldLength);
    SetDlgItemInt(dialog, TrackField,
                  SpinTrack(track, code == SB_LINEUP ? SpinDirection::Up : SpinDirection::Down), 0);
    return 1;
}

intptr_t OnCommand(Window* dialog, int id) {
    switch (id) {
        case IDOK:
            OnOk(dialog);
            return 1;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return 1;
        case HelpButtonId:
            ShowHelp(GetParent(dialog), HelpContext);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

intptr_t SPURINVERTIERENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam,
                                intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OnCommand(dialog, CommandId(wParam));
        case WM_VSCROLL:
            return OnSpin(dialog, wParam, HighWord(lParam));
        default:
            return 0;
    }
}
